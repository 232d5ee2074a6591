#pragma once
// The Personal Best screen: adds the loaded meeting's results to the personal-best store, shows
// the best result of every driver for a track and class and every result of one driver, and
// deletes, merges, prints, saves as HTML or broadcasts the store. Each change is saved to the
// store's file at once. The lists hold copies of the texts and the records' ids, so results
// another thread adds meanwhile show at the next refresh.
#include "Frames/KVTBaseScr.h"

#include <functional>
#include <string>

class QComboBox;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
class TKVTStringGrid;

class TPersonalBestScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TPersonalBestScr(QWidget* owner);

    void ActivateScreen() override;
    void DeactivateScreen() override;
    void Refresh();
    void FillBestResults();
    void FillDriverResults(int row);

    void AddResultsBtnClick();
    void PrintBtnClick();
    void BroadcastBtnClick();
    void SaveAsHtmlBtnClick();
    void DeleteResultBtnClick();
    void DeleteDriverBtnClick();
    void MergeDriversBtnClick();
    void DeleteClassBtnClick();
    void MergeClassesBtnClick();
    void DeleteMeetingBtnClick();

private:
    void SaveStore();
    // Saves, runs the grid update whatever the save did, then raises the save's failure.
    void SaveStoreThen(const std::function<void()>& update);
    bool AskSure(const std::string& text);
    // Removes the current row of a results grid, or empties it when it is the only one.
    void RemoveCurrentRow(TKVTStringGrid* grid);
    bool TrackAndClassChosen() const;

    QWidget* m_toolBar = nullptr;
    QTabWidget* m_pages = nullptr;
    QComboBox* m_trackCombo = nullptr;
    QComboBox* m_classCombo = nullptr;
    TKVTStringGrid* m_bestResultGrid = nullptr;
    TKVTStringGrid* m_driverResultGrid = nullptr;
    TKVTStringGrid* m_classGrid = nullptr;
    TKVTStringGrid* m_meetingGrid = nullptr;
};

extern TPersonalBestScr* PersonalBestScr;
