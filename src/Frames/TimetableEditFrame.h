#pragma once
// The timetable as a two-column sheet: captions and values, of which only the start time, the
// round gaps and the breaks can be typed. Every accepted entry is stored and the timetable
// recalculated at once; a refused one brings the stored values back.
#include <QWidget>
#include <string>
#include <vector>

class Timetable;
class TKVTStringGrid;

class TTimetableEditScr : public QWidget
{
    Q_OBJECT

public:
    explicit TTimetableEditScr(QWidget* owner);

    // Builds the rows for the meeting's rounds and shows the values; the timetable is not owned.
    void SetTimetable(Timetable* timetable);
    void ShowValues();
    // Stores the value cell of the grid row when its text differs from what the sheet showed,
    // then recalculates; raises the refusal after showing the stored values again.
    void CommitEdit(int gridRow);
    TKVTStringGrid* Grid() const { return m_grid; }
    // The table row shown in the grid row, -1 for none.
    int TableRow(int gridRow) const;

private:
    bool IsEditableValueCell(int col, int gridRow) const;
    bool TimetableGridKeyPress(class QKeyEvent* event);

    TKVTStringGrid* m_grid;
    Timetable* m_pTimetable = nullptr;
    std::vector<int> m_rows;
    // What each value cell showed after the last refresh: leaving it unchanged stores nothing.
    std::vector<std::string> m_shown;
};
