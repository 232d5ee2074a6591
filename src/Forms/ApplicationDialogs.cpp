/*
 * Creates the program's dialogs as children of one owner window and sets the global pointer
 * through which each is reached. Publish stores the pointer and ties it to the dialog's destroyed
 * signal, so the owner's destruction clears the globals without a teardown call. The main-window
 * overload collects the controller and queue from the window and forwards to the general one.
 */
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
#include "Forms/MainForm.h"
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

namespace {
// Points the global at the dialog until the dialog is destroyed, whoever destroys it.
template <typename Dialog> void Publish(Dialog*& global, Dialog* dialog)
{
    // The global is taken by reference because both this assignment and the later slot write to
    // the caller's variable. The lambda keeps that reference after Publish returns, so the
    // variable must outlive the dialog, as a namespace-scope global does.
    global = dialog;
    QObject::connect(dialog, &QObject::destroyed, [&global, dialog] {
        // Compares addresses without touching the dialog, which is already inside its QObject
        // destructor at this point. If a second set of dialogs is created before the first is
        // destroyed, the global holds the newer pointer and the older dialog's end leaves it
        // alone.
        if (global == dialog)
            global = nullptr;
    });
}
} // namespace

void CreateApplicationDialogs(QWidget* owner, const ApplicationDialogDependencies& deps)
{
    Publish(RaceSortDlg, new TRaceSortDlg(owner));
    Publish(TestAMBDlg, new TTestAMBDlg(owner, deps.hardware));
    Publish(RaceSelectDlg, new TRaceSelectDlg(owner, deps.meeting, deps.timer));
    Publish(ChampSelectDlg, new TChampSelectDlg(owner));
    Publish(MemberSelectDlg, new TMemberSelectDlg(owner));
    Publish(TransponderSelectDlg, new TTransponderSelectDlg(owner));
    Publish(PrintChampTablesDlg, new TPrintChampTablesDlg(owner));
    Publish(RaceReorderDlg, new TRaceReorderDlg(owner));
    Publish(MemberFindDlg, new TMemberFindDlg(owner));
    Publish(ArchivePrintDlg, new TArchivePrintDlg(owner));
    Publish(SelectMemberTypesDlg, new TSelectMemberTypesDlg(owner));
    Publish(CombineClassesDlg, new TCombineClassesDlg(owner));
    Publish(ClassOrderDlg, new TClassOrderDlg(owner));
    Publish(FinalTieBreakDlg, new TFinalTieBreakDlg(owner));
    Publish(PracticeResultsPrintDlg, new TPracticeResultsPrintDlg(owner));
    Publish(RegionChangeDlg, new TRegionChangeDlg(owner));
    Publish(DriverPrintFieldSelectDlg, new TDriverPrintFieldSelectDlg(owner));
    Publish(ResultsModifyDlg, new TResultsModifyDlg(owner));
    Publish(TransponderToCarMapDlg, new TTransponderToCarMapDlg(owner));
    Publish(MergePersonalBestClassDlg, new TMergePersonalBestClassDlg(owner));
    Publish(MergePersonalBestDriversDlg, new TMergePersonalBestDriversDlg(owner));
    Publish(LoanTransponderMapDlg, new TLoanTransponderMapDlg(owner));
    Publish(ArchiveFieldClearDlg, new TArchiveFieldClearDlg(owner));
    Publish(ClassSelectDlg, new TClassSelectDlg(owner));
    Publish(LiveTransponderAssignDlg, new TLiveTransponderAssignDlg(owner));
    // The constructor takes the queue by reference, so a null pointer has to be stopped before it
    // is dereferenced. Without a queue the global is not touched and keeps the value it had.
    if (deps.broadcastQueue)
        Publish(VantorQueueProgressDlg, new TVantorQueueProgressDlg(*deps.broadcastQueue, owner));
    Publish(CountdownTimeEntryDlg, new TCountdownTimeEntryDlg(owner));
    Publish(ResultOutputNotesDlg, new TResultOutputNotesDlg(owner));
    Publish(TimetableEditDlg, new TTimetableEditDlg(owner));
    Publish(ArchiveClassOrderDlg, new TArchiveClassOrderDlg(owner));
    Publish(FinalSequenceEditDlg, new TFinalSequenceEditDlg(owner));
}

void CreateApplicationDialogs(TMainDlg& main)
{
    ApplicationDialogDependencies deps;
    deps.hardware = main.Hardware();
    deps.broadcastQueue = main.BroadcastQueue();
    // Passing a pointer selects the QWidget overload, so this does not call itself.
    CreateApplicationDialogs(&main, deps);
}
