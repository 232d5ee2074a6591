#pragma once
// The Championship screen's points frame: one points table at a time as standings, chosen by
// class and formula. Points are edited per round while ordered by round; the standings are
// sorted again once the official leaves the edited row.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <string>
#include <vector>

class ChampTable;
class DriversPoints;
class QComboBox;
class QLabel;
class QRadioButton;
class TKVTStringGrid;
struct OutputDestination;

class TChampPointsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TChampPointsScr(QWidget* owner);
    ~TChampPointsScr() override;

    void ActivateScreen() override;
    void EnableFrame();
    void DisableFrame();
    void LoadTables();
    // Null when no class is chosen.
    ChampTable* GetSelectedTable();
    void OnTableSelect();
    void Fill(ChampTable* table);
    void InsertMember(uint16_t number);
    void RemoveSelectedMember();
    void Output(const OutputDestination& destination);
    // Typed into a points cell (each change of its text).
    void PointsGridSetEditText(int col, int row, const std::string& text);
    bool IsBestToWorst() const;

private:
    void FillRow(int row, int position, DriversPoints& driver, uint8_t roundsToCount, uint16_t maxPerRound);
    void RefreshHeadings();
    void PointsGridSelectCell(int row);
    void ForwardEditorText();

    QLabel* m_classLabel = nullptr;
    QComboBox* m_classBox = nullptr;
    QLabel* m_formulaLabel = nullptr;
    QComboBox* m_formulaBox = nullptr;
    QRadioButton* m_orderByRoundCheck = nullptr;
    QRadioButton* m_orderByPointsCheck = nullptr;
    TKVTStringGrid* m_pointsGrid = nullptr;
    bool m_edited = false;
    int m_lastRow = -1;
    // The last text handed on for a cell: the editor's close hands the same text on again.
    int m_lastEditCol = -1;
    int m_lastEditRow = -1;
    std::string m_lastEditText;
};
