#pragma once
// The Drivers screen: books archive members into the meeting and removes them, shows the entered
// drivers as a list or as the race table, and starts every preparation action that works on
// drivers and races (sorting, reordering, combining classes, sequencing finals, the timetable,
// listing notes, penalties, race lists). It holds no meeting data: each action calls the meeting,
// the archive or a dialog, then refreshes what it shows.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <functional>
#include <vector>

class ArchiveMember;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TToolListButton;
class TArchiveSubScr;
class TDriversSubScr;
class TRaceTableScr;
class TTimesScr;
class TEntriesScr;

class TDriversScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TDriversScr(QWidget* owner);
    ~TDriversScr() override;

    void ActivateScreen() override;
    void DeactivateScreen() override;
    void MemberDetailsChanged() override;

    void ShowMember(uint16_t memberNo);
    void GetMembers(int kind, std::vector<ArchiveMember*>& members);
    void BookDriver();
    void UnbookDriver();
    void NewMember();
    void SortRaces();
    void ReorderRaces();
    void EditCombinedClasses();
    void EditFinalSequence();
    void OutputRaceListings(uint8_t outputType);

    // Handlers
    void Cancel1Click();
    void ListButtonClick();
    void RaceTableBtnClick();
    void ModifyResultsBtnClick();
    void EditTimetableBtnClick();
    void RaceListingNotesBtnClick();
    void PrintScrutineeringList1Click();
    void PrintDriverList1Click();
    void SaveAllBtnClick();

    TArchiveSubScr* MemberEditor() const { return m_editor; }
    TDriversSubScr* DriversList() const { return m_list; }
    TRaceTableScr* RaceTable() const { return m_raceTable; }
    TTimesScr* Times() const { return m_times; }
    TEntriesScr* Entries() const { return m_entries; }

private:
    void BuildToolBar(class QVBoxLayout* layout);
    void SetMemberButtons(bool shown, bool booked);
    void FocusEditor();
    bool ListIsCurrent() const;
    bool EditorPaid() const;
    QLineEdit* EditorSearchBox() const;

    QWidget* m_toolBar = nullptr;
    QToolButton* m_saveAllBtn = nullptr;
    QToolButton* m_bookBtn = nullptr;
    TToolListButton* m_unbookBtn = nullptr;
    QToolButton* m_newBtn = nullptr;
    QToolButton* m_copyBtn = nullptr;
    QToolButton* m_listBtn = nullptr;
    QToolButton* m_tableBtn = nullptr;
    QToolButton* m_sortBtn = nullptr;
    QToolButton* m_penaltyBtn = nullptr;
    QToolButton* m_printBtn = nullptr;
    QMenu* m_sortMenu = nullptr;
    QMenu* m_printMenu = nullptr;

    TArchiveSubScr* m_editor = nullptr;
    TDriversSubScr* m_list = nullptr;
    TRaceTableScr* m_raceTable = nullptr;
    TTimesScr* m_times = nullptr;
    TEntriesScr* m_entries = nullptr;
};

extern TDriversScr* DriversScr;
