#pragma once
// The signal-strength cell of the race and practice screens' grids: a bar in the colour of the
// strength, its length the percent (GetStrengthGauge).
class KvtGridData;
class TKVTStringGrid;

void SetStrengthGauge(TKVTStringGrid& grid, int col, int row, int percent);
// Into the grid's data only, for a screen that fills many cells and redraws the grid once.
void SetStrengthGauge(KvtGridData& data, int col, int row, int percent);
