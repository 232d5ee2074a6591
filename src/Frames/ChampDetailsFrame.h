#pragma once
// The Championship screen's details frame: the championship's rules, written to the one
// Championship as each field is left or changed, and the points for the winner of every class
// and formula table.
#include "Frames/KVTBaseScr.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TKVTStringGrid;

class TChampDetailsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TChampDetailsScr(QWidget* owner);
    ~TChampDetailsScr() override;

    void ActivateScreen() override;
    void EnableDetails();
    void DisableDetails();
    void SetRegionTexts();
    void ShowDetails();
    void ShowArchiveFile();
    void LoadClassRows();
    void ShowMemberTypes();
    void ApplyTableCell(int row, int col);
    void SelectArchiveBtnClick();
    void SelectMemberTypesBtnClick();

private:
    void ShowRoundsToCount();
    void RoundsEditExit();
    void CountRoundsEditExit();
    void Restore(QLineEdit* edit, int value);

    QLineEdit* m_descriptionEdit = nullptr;
    QLabel* m_archiveFileEdit = nullptr;
    QPushButton* m_selectArchiveBtn = nullptr;
    QLineEdit* m_roundsEdit = nullptr;
    QLineEdit* m_countRoundsEdit = nullptr;
    QComboBox* m_pointsForBox = nullptr;
    QCheckBox* m_tqPointCheck = nullptr;
    QCheckBox* m_aFinalWinPointCheck = nullptr;
    QComboBox* m_tieBreakBox = nullptr;
    QLabel* m_pointsForMembersEdit = nullptr;
    QPushButton* m_selectMemberTypesBtn = nullptr;
    TKVTStringGrid* m_tablesGrid = nullptr;
    std::vector<QLabel*> m_labels;
};
