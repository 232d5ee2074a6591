/*
 * Turns a strength percent into a barchart cell, on a grid or in its data alone. Both overloads
 * ask GetStrengthGauge, so one percent looks the same either way; the bar's length is the gauge's
 * percent, not the argument.
 */
#include "Components/StrengthGauge.h"

#include "Components/KVTStringGrid.h"
#include "Components/KvtGridData.h"
#include "DisplayOutput/DisplayGrid.h"

void SetStrengthGauge(TKVTStringGrid& grid, int col, int row, int percent)
{
    StrengthGauge gauge = GetStrengthGauge(percent);
    grid.SetBarchart(col, row, static_cast<TColor>(gauge.colour), gauge.percent);
}

void SetStrengthGauge(KvtGridData& data, int col, int row, int percent)
{
    StrengthGauge gauge = GetStrengthGauge(percent);
    data.SetBarchart(col, row, static_cast<TColor>(gauge.colour), gauge.percent);
}
