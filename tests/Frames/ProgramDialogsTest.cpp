// The program's dialogs: made once after the main window, in the program's order, owned by the
// window; the screens open those objects, and their globals go with the window.
#include "Frames/RecordScreensFixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "Championship/ChampTable.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/ArchiveDialogs.h"
#include "Forms/ChampSelectForm.h"
#include "Forms/ClassOrderForm.h"
#include "Forms/ClassSelectForm.h"
#include "Forms/CombineClassesForm.h"
#include "Forms/DriverPrintFieldSelectForm.h"
#include "Forms/FinalSequenceEditForm.h"
#include "Forms/FinalTieBreakForm.h"
#include "Forms/LiveTransponderAssignForm.h"
#include "Forms/LoanTransponderForm.h"
#include "Forms/MemberFindForm.h"
#include "Forms/MemberSelectForm.h"
#include "Forms/MergePersonalBestForm.h"
#include "Forms/PracticeResultsPrintForm.h"
#include "Forms/PrintChampTablesForm.h"
#include "Forms/RaceControlForms.h"
#include "Forms/RaceReorderForm.h"
#include "Forms/RaceSortForm.h"
#include "Forms/RegionChangeForm.h"
#include "Forms/ResultOutputNotesForm.h"
#include "Forms/ResultsModifyForm.h"
#include "Forms/SelectMemberTypesForm.h"
#include "Forms/TestAMBForm.h"
#include "Forms/TimetableEditForm.h"
#include "Forms/TransponderSelectForm.h"
#include "Forms/VantorQueueProgressForm.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/DriversFrame.h"
#include "Frames/MeetingFrame.h"
#include "Frames/PersonalBestFrame.h"
#include "Frames/PracticeFrame.h"
#include "ResultsOutput/VantorLibrary.h"
#include "ResultsOutput/VantorRequestQueue.h"

namespace {
// Pairs a dialog's object name with a way to read its global pointer. The global is read through a
// function at the moment of the call, because it changes during a test: a copied pointer would
// still look valid after the window is gone. The function also turns each dialog's own type into a
// plain QDialog pointer.
struct EntryDialog
{
    const char* name;
    std::function<QDialog*()> global;
};

// In the order the program makes them; the queue progress dialog only with a broadcast queue.
std::vector<EntryDialog> EntryDialogs(bool withBroadcast)
{
    // The order is part of the check, as the list is compared entry by entry with the window's
    // children. A new dialog belongs at the place where the program creates it, not simply at the
    // end.
    std::vector<EntryDialog> dialogs = {
        {"RaceSortDlg", [] { return RaceSortDlg; }},
        {"TestAMBDlg", [] { return TestAMBDlg; }},
        {"RaceSelectDlg", [] { return RaceSelectDlg; }},
        {"ChampSelectDlg", [] { return ChampSelectDlg; }},
        {"MemberSelectDlg", [] { return MemberSelectDlg; }},
        {"TransponderSelectDlg", [] { return TransponderSelectDlg; }},
        {"PrintChampTablesDlg", [] { return PrintChampTablesDlg; }},
        {"RaceReorderDlg", [] { return RaceReorderDlg; }},
        {"MemberFindDlg", [] { return MemberFindDlg; }},
        {"ArchivePrintDlg", [] { return ArchivePrintDlg; }},
        {"SelectMemberTypesDlg", [] { return SelectMemberTypesDlg; }},
        {"CombineClassesDlg", [] { return CombineClassesDlg; }},
        {"ClassOrderDlg", [] { return ClassOrderDlg; }},
        {"FinalTieBreakDlg", [] { return FinalTieBreakDlg; }},
        {"PracticeResultsPrintDlg", [] { return PracticeResultsPrintDlg; }},
        {"RegionChangeDlg", [] { return RegionChangeDlg; }},
        {"DriverPrintFieldSelectDlg", [] { return DriverPrintFieldSelectDlg; }},
        {"ResultsModifyDlg", [] { return ResultsModifyDlg; }},
        {"TransponderToCarMapDlg", [] { return TransponderToCarMapDlg; }},
        {"MergePersonalBestClassDlg", [] { return MergePersonalBestClassDlg; }},
        {"MergePersonalBestDriversDlg", [] { return MergePersonalBestDriversDlg; }},
        {"LoanTransponderMapDlg", [] { return LoanTransponderMapDlg; }},
        {"ArchiveFieldClearDlg", [] { return ArchiveFieldClearDlg; }},
        {"ClassSelectDlg", [] { return ClassSelectDlg; }},
        {"LiveTransponderAssignDlg", [] { return LiveTransponderAssignDlg; }},
        {"CountdownTimeEntryDlg", [] { return CountdownTimeEntryDlg; }},
        {"ResultOutputNotesDlg", [] { return ResultOutputNotesDlg; }},
        {"TimetableEditDlg", [] { return TimetableEditDlg; }},
        {"ArchiveClassOrderDlg", [] { return ArchiveClassOrderDlg; }},
        {"FinalSequenceEditDlg", [] { return FinalSequenceEditDlg; }},
    };
    // Position 25 lies between LiveTransponderAssignDlg (24) and CountdownTimeEntryDlg (25 until
    // the insert). Adding or removing an entry above that point means changing this number too.
    if (withBroadcast)
        dialogs.insert(dialogs.begin() + 25, {"VantorQueueProgressDlg", [] { return VantorQueueProgressDlg; }});
    return dialogs;
}

// Gives the names in list order, in the same form as DialogChildren, so that a mismatch prints
// both lists.
std::vector<std::string> Names(const std::vector<EntryDialog>& dialogs)
{
    std::vector<std::string> names;
    for (const EntryDialog& dialog : dialogs)
        names.push_back(dialog.name);
    return names;
}

// Looks at direct children only, so dialogs nested deeper in a screen are left out. Qt keeps
// children in the order they were added, which makes this the order of creation.
std::vector<std::string> DialogChildren(QWidget* owner)
{
    std::vector<std::string> names;
    for (QDialog* dialog : owner->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        names.push_back(dialog->objectName().toStdString());
    return names;
}

using ProgramDialogsTest = RecordScreensTest;
} // namespace

TEST_F(ProgramDialogsTest, EachIsMadeOnceInOrderOwnedByTheWindowAndItsGlobalGoesWithIt)
{
    const std::vector<EntryDialog> dialogs = EntryDialogs(false);
    // One comparison catches a missing dialog, an extra one, a second copy and a wrong order.
    EXPECT_EQ(DialogChildren(m_main.get()), Names(dialogs));
    for (const EntryDialog& dialog : dialogs) {
        QDialog* made = dialog.global();
        // Fatal on purpose, since the next lines use the pointer.
        ASSERT_NE(made, nullptr) << dialog.name;
        EXPECT_EQ(made->objectName(), dialog.name);
        EXPECT_EQ(made->parent(), m_main.get()) << dialog.name;
    }
    EXPECT_EQ(VantorQueueProgressDlg, nullptr) << "no broadcast, no queue dialog";

    // Lets waiting events run while the window still exists, as TearDown does before it destroys
    // the window.
    Drain();
    // Destroying the window deletes the dialogs it owns, after which each global must read as
    // null. TearDown resets the same pointer again, which does nothing when it is already empty.
    m_main.reset();
    for (const EntryDialog& dialog : dialogs)
        EXPECT_EQ(dialog.global(), nullptr) << dialog.name;
}

TEST_F(ProgramDialogsTest, WithTheBroadcastRunningTheQueueDialogWatchesItsQueue)
{
    // Declared outside the block so that it outlives the dialog that refers to it.
    VantorRequestQueue queue{VantorLibrary{}};
    {
        // A plain widget owns a second set of dialogs beside the main window's. Its children are
        // then exactly what the call below made, and the end of the block deletes them while the
        // main window stays.
        QWidget owner;
        ApplicationDialogDependencies deps;
        deps.hardware = m_main->Hardware();
        deps.broadcastQueue = &queue;
        CreateApplicationDialogs(&owner, deps);
        const std::vector<EntryDialog> dialogs = EntryDialogs(true);
        EXPECT_EQ(DialogChildren(&owner), Names(dialogs));
        ASSERT_NE(VantorQueueProgressDlg, nullptr);
        // Compares addresses: the dialog has to watch this very queue and not a copy.
        EXPECT_EQ(&VantorQueueProgressDlg->Queue(), &queue);
    }
    EXPECT_EQ(VantorQueueProgressDlg, nullptr);
}

TEST_F(ProgramDialogsTest, ScreensOpenTheProgramsDialogs)
{
    NewMeetingAndArchive();
    // A dialog's name, its global, and a screen command that should open it.
    struct Case
    {
        const char* name;
        std::function<QDialog*()> global;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"ChampSelectDlg", [] { return ChampSelectDlg; }, [] { ChampScr->AddPoints(); }},
        {"CombineClassesDlg", [] { return CombineClassesDlg; }, [] { DriversScr->EditCombinedClasses(); }},
        {"ArchiveFieldClearDlg", [] { return ArchiveFieldClearDlg; }, [] { ArchiveScr->ClearMemberFields(); }},
        {"MergePersonalBestClassDlg", [] { return MergePersonalBestClassDlg; },
         [] { PersonalBestScr->MergeClassesBtnClick(); }},
        {"PracticeResultsPrintDlg", [] { return PracticeResultsPrintDlg; }, [] { PracticeScr->PrintBtnClick(); }},
        {"TimetableEditDlg", [] { return TimetableEditDlg; }, [] { DriversScr->EditTimetableBtnClick(); }},
    };
    for (const Case& c : cases) {
        // Lives for one pass only and is captured by reference, so the script has to run inside
        // the command below. It does, because the command shows its dialog modally before it
        // returns.
        QDialog* shown = nullptr;
        m_dialogs.SetScript(c.name, [&](QDialog& dialog) {
            shown = &dialog;
            // Closes the dialog as cancelled, so the command returns without carrying out its
            // work.
            dialog.done(mrCancel);
        });
        c.command();
        // Tested for null by itself, so that a command which opened nothing is told apart from one
        // that opened some other object.
        EXPECT_NE(shown, nullptr) << c.name;
        EXPECT_EQ(shown, c.global()) << c.name;
    }
}

TEST_F(ProgramDialogsTest, TheFindDialogIsOneForItsCallersAndFindsThroughTheSelectDialog)
{
    NewMeetingAndArchive();
    // Both names contain "ann", so the search below cannot settle on one member and has to offer
    // the list.
    AddMember(1, "Ann Able", 0);
    AddMember(2, "Ann Baker", 0);
    GetArchive().Save(m_folder.File("club.kar").c_str());
    m_main->ChampScreenBtnClick();
    ChampScr->NewChampionship();
    Drain();
    Find<QToolButton>(ChampScr, "PointsBtn")->click();

    // The championship screen: a name that matches two members goes through the select list.
    std::vector<QDialog*> finds;
    QDialog* select = nullptr;
    m_dialogs.SetScript("MemberFindDlg", [&](QDialog& dialog) {
        finds.push_back(&dialog);
        dialog.findChild<QLineEdit*>("SearchEdit")->setText("ann");
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    // Both scripts must be in place before InsertMember, which goes through both dialogs before it
    // returns. This one presses OK without choosing, which takes the entry already selected,
    // member 1.
    m_dialogs.SetScript("MemberSelectDlg", [&](QDialog& dialog) {
        select = &dialog;
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    ChampScr->InsertMember();
    EXPECT_EQ(select, MemberSelectDlg);
    EXPECT_TRUE(GetChampionship().GetClassTable(0).HasMember(1));
    // The pick from the list is handed back through the find dialog. Member 1 is still stored
    // there when the dialog is next opened.
    EXPECT_EQ(MemberFindDlg->GetMemberNo(), 1);

    // The result-modify dialog opens the same find dialog, which a new show starts afresh.
    int memberNoAtShow = 0;
    m_dialogs.SetScript("MemberFindDlg", [&](QDialog& dialog) {
        finds.push_back(&dialog);
        memberNoAtShow = static_cast<TMemberFindDlg&>(dialog).GetMemberNo();
        dialog.done(mrCancel);
    });
    ResultsModifyDlg->SelectDriverBtnClick();
    // Two showings, one from the championship screen and one from the result dialog, and the same
    // object both times.
    EXPECT_EQ(finds, (std::vector<QDialog*>{MemberFindDlg, MemberFindDlg}));
    EXPECT_EQ(memberNoAtShow, -1);
    EXPECT_TRUE(Boxes().empty());
}
