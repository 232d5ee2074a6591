#pragma once
// The selected driver's laps and total time in every round of the meeting; a typed value is
// stored in that round's result at every keystroke and the results are sent again.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <string>

class QLabel;
class TKVTStringGrid;

class TTimesScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TTimesScr(QWidget* owner);
    ~TTimesScr() override;

    // 0, or a member who is not booked in, clears the table.
    void ShowDriver(int16_t memberNo);
    void TimesGridSetEditText(int col, int row, const std::string& text);
    int16_t ShownMember() const { return m_memberNo; }
    TKVTStringGrid* TimesGrid() const { return m_grid; }

private:
    void BuildRows();

    QLabel* m_label;
    TKVTStringGrid* m_grid;
    int16_t m_memberNo = 0;
};
