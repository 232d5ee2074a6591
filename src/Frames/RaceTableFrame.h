#pragma once
// The Drivers screen's race table: the current stage's 20 races by 100 car slots, holding
// archive numbers. The official places, moves and removes drivers by typing numbers, dragging
// them and inserting or deleting a space in a race; the side list shows the selected race's
// drivers. The meeting's race table is the truth: every refused change rewrites the cell from it.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QLabel;
class Driver;
class TKVTStringGrid;

class TRaceTableScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TRaceTableScr(QWidget* owner);
    ~TRaceTableScr() override;

    void SetCallback(std::function<void(uint16_t memberNo)> memberChosen) { m_memberChosen = std::move(memberChosen); }
    void ActivateScreen() override;
    void DeactivateScreen() override;

    void FillTable();
    void ShowRace(uint8_t race);
    void ShowDriverRow(uint16_t memberNo, bool bestRun);
    void ShowRaceLabel(uint8_t race);
    void ShowCell(int col, int row);
    void MoveToNextCell();
    // Commits what was typed into a cell (called when the cell's editor closes).
    void CommitEdit(int col, int row);
    bool PlaceDriver(uint16_t memberNo, uint8_t race, uint8_t slot);
    void InsertSpace(uint8_t race, uint8_t slot);
    void InsertSpace1Click();
    void DeleteSpace1Click();
    // A dragged member dropped on a cell.
    void DropDriver(uint16_t memberNo, int col, int row);

    // 255 when the table is not shown or nothing is selected.
    uint8_t GetSelectedRace() const;
    uint8_t GetSelectedCarSlot() const;
    void AddDriverCell(const Driver& driver);
    void ClearCell(uint8_t race, uint8_t slot);

    TKVTStringGrid* RaceGrid() const { return m_raceGrid; }
    TKVTStringGrid* InfoGrid() const { return m_infoGrid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCellNumber(int col, int row, uint16_t memberNo);
    uint16_t CellNumber(int col, int row) const;
    void RestoreCell(uint8_t race, uint8_t slot);

    QLabel* m_raceLabel;
    TKVTStringGrid* m_raceGrid;
    TKVTStringGrid* m_infoGrid;
    std::function<void(uint16_t)> m_memberChosen;
    bool m_editPending = false;
    int m_editCol = -1;
    int m_editRow = -1;
    uint16_t m_dragMember = 0;
    QPoint m_dragStart;
    bool m_syncingScroll = false;
};
