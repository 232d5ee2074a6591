#pragma once
// The modal race sort dialog: how the drivers of the next stage go into races (what they are
// sorted on, cars per race of each class group, two options), with a preview of the drivers and
// races each class group gets. OK writes the choice into the meeting's race sort settings; the
// caller then sorts.
#include "Frames/DriversScreenRules.h"

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;
class QRadioButton;
class TKVTStringGrid;

class TRaceSortDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TRaceSortDlg(QWidget* owner = nullptr);

    void SetupSortPractice();
    void SetupSortHeats();
    void SetupSortFinals();
    bool IsAccepted() const { return m_accepted; }

    void FormShow();
    void FillClasses(bool firstFill);
    void ClassesGridSetEditText(int col, int row, const std::string& text);
    void OnChangeSortType();
    void ClassOrderBtnClick();
    void CombineClassesBtnClick();
    void OKBtnClick();
    // The sort type code of the checked button; -1 (and an internal check) with none.
    int GetSortType() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Setup(SortMode mode);

    TKVTStringGrid* m_grid;
    QLabel* m_driverTotal;
    QLabel* m_raceTotal;
    QRadioButton* m_ability;
    QRadioButton* m_formula;
    QRadioButton* m_random;
    QRadioButton* m_practice;
    QRadioButton* m_qualifying;
    QCheckBox* m_even;
    QCheckBox* m_include;
    SortMode m_mode = SortMode::Practice;
    uint8_t m_raceSizes[20];
    uint8_t m_roundType = 0;
    bool m_accepted = false;
};

extern TRaceSortDlg* RaceSortDlg;
