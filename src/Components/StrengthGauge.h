#pragma once
// The signal-strength cell of the race and practice screens' grids: a bar in the colour of the
// strength, its length the percent (GetStrengthGauge).
class TKVTStringGrid;

void SetStrengthGauge(TKVTStringGrid& grid, int col, int row, int percent);
