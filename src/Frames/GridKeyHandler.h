#pragma once
// Key presses typed into a grid, whether the grid itself or the cell editor it opened has the
// focus (the first key of a new edit reaches the grid, the rest reach the editor).
#include <QObject>
#include <functional>

class QKeyEvent;
class TKVTStringGrid;

// The handler answers true to swallow the key. Replaces an earlier handler of the grid.
void SetGridKeyHandler(TKVTStringGrid* grid, std::function<bool(QKeyEvent*)> handler);

// The key filter of the class and timetable grids: digits, Backspace, Escape, Return, any key
// with Ctrl or Alt held, keys that type nothing, and the characters in `extra` pass.
bool IsGridNumericKey(const QKeyEvent* event, const char* extra);
