// The race preparation dialogs, each run through the scripted modal runner and message boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/ClassOrderForm.h"
#include "Forms/CombineClassesForm.h"
#include "Forms/DriverPrintFieldSelectForm.h"
#include "Forms/FinalSequenceEditForm.h"
#include "Forms/RaceReorderForm.h"
#include "Forms/RaceSortForm.h"
#include "Forms/ResultOutputNotesForm.h"
#include "Forms/ResultsModifyForm.h"
#include "Frames/FinalSequenceEditFrame.h"
#include "Model/ResultType.h"
#include "support/FreshMeeting.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"

namespace {
// A missing widget is reported by name, but the null is still returned and callers dereference it
// at once. findChild matches on type as well as object name, so T must be the widget's class or a
// base of it.
template <typename T> T* Child(QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// The lookup is by QAbstractButton, so push buttons, radio buttons and check boxes all work.
// click() toggles a check box and does nothing on a disabled button, so such a click shows up as a
// missing effect.
void Click(QWidget& parent, const char* name)
{
    Child<QAbstractButton>(parent, name)->click();
}

// Opens the cell's editor as a keystroke would and types into it.
void TypeInto(TKVTStringGrid* grid, int col, int row, const char* keys)
{
    grid->setFocus();
    grid->SetCurrentCell(col, row);
    // Qt hides a closed cell editor and deletes it later, so a stale QLineEdit can still sit under
    // the viewport; the visibility test skips it.
    auto openEditor = [grid] {
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>()) {
            if (open->isVisible())
                return open;
        }
        return static_cast<QLineEdit*>(nullptr);
    };
    // Moving to the cell may already have opened an editor, so edit() is called just when none is
    // visible.
    if (!openEditor())
        grid->edit(grid->IndexOf(col, row));
    QLineEdit* editor = openEditor();
    // This ASSERT leaves TypeInto alone; the calling script carries on with the failure recorded.
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the first accepted key replaces it: "6" turns 10 into 6, a
    // backspace empties the cell, and a refused letter leaves 10 as it was.
    editor->selectAll();
    QTest::keyClicks(editor, keys);
}

// Fixture for scripts that run inside ExecModal or Execute: m_dialogs finds the script by the
// dialog's name and runs it while the dialog is open, and m_boxes records the message boxes.
// Scripts leave their findings in captured locals, which the test compares once the modal call has
// returned.
class DriversDialogsTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        // Taken after the base set-up, so reports raised there are not charged to the test.
        m_reports = GetAssertionReportCount();
    }
    void TearDown() override
    {
        // A test's hook may capture locals of the test body by reference, and those are gone by
        // now, so it is removed before the base tear-down runs.
        Meeting::SetRebroadcastHook(nullptr);
        FreshMeetingTest::TearDown();
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }

    // count members of a class, numbered from first, booked without a race.
    void BookClass(uint16_t first, int count, uint8_t classIndex)
    {
        // Numbers run on from first: BookClass(10, 2, 1) gives members 10 and 11 in class 1. Calls
        // within one test need ranges that do not overlap.
        for (int i = 0; i < count; ++i) {
            auto number = static_cast<uint16_t>(first + i);
            AddMember(number, ("Driver " + std::to_string(number)).c_str(), classIndex);
            Book(number);
        }
    }

    // One race per class group 0..groups-1, each holding that group's first member, as finals.
    void MakeFinalRaces(int groups)
    {
        // For groups = 3 this makes members 100, 101 and 102 in classes 0 to 2, each alone in slot
        // 0 of races 0 to 2. Tests rely on these numbers.
        for (int g = 0; g < groups; ++g) {
            auto number = static_cast<uint16_t>(100 + g);
            AddMember(number, "Finalist", static_cast<uint8_t>(g));
            Book(number, static_cast<uint8_t>(g), 0);
            meeting.GetRaceEntry(static_cast<uint8_t>(g)).SetClassGroup(static_cast<uint8_t>(g));
            // Rank 0 is shown as A. Each race has its own class group, so the sequence grid can
            // list both Race 1 A and Race 2 A.
            meeting.GetRaceEntry(static_cast<uint8_t>(g)).SetFinalRank(0);
        }
    }

    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    int m_reports = 0;
};
} // namespace

// ---- Race sort -------------------------------------------------------------------------------

TEST_F(DriversDialogsTest, RaceSortPreviewsRacesPerKeystrokeAndWritesTheChoiceOnOk)
{
    meeting.SetQualifyingRounds(1);
    // Eleven drivers do not fill races of the starting size 10 exactly, so even and uneven sizes
    // give different previews: 6 + 5 or 10 + 1.
    BookClass(1, 11, 0);
    TRaceSortDlg dialog;
    dialog.SetupSortHeats();
    std::vector<std::string> seen;
    m_dialogs.SetScript("RaceSortDlg", [&](QDialog& d) {
        auto* grid = Child<TKVTStringGrid>(d, "ClassesGrid");
        EXPECT_EQ(d.windowTitle(), "Sort Heats");
        EXPECT_FALSE(Child<QRadioButton>(d, "PracticeResultsCheck")->isEnabled());
        EXPECT_TRUE(Child<QRadioButton>(d, "QualResultsCheck")->isEnabled());
        EXPECT_FALSE(Child<QCheckBox>(d, "IncludeDriversWithNoResultsCheck")->isEnabled());
        // Reads the cells afresh at each call: drivers, races and the size of the smallest race.
        // Row 0 holds the headings.
        auto row = [&] { return grid->Cell(1, 1) + "/" + grid->Cell(2, 1) + "/" + grid->Cell(3, 1); };
        seen.push_back(grid->Cell(0, 1) + " " + row() + " " + grid->Cell(4, 1));
        // Even sizes start ticked, so the smaller of the 2 races has 5 drivers. Unticked, the
        // first race fills to 10 and leaves 1.
        Click(d, "EvenHeatsCheck");
        seen.push_back(row());
        Click(d, "EvenHeatsCheck");
        TypeInto(grid, 4, 1, "6");
        // The editor is still open here, so the preview has to come from the keystroke itself.
        // Size 6 also gives 2 races, with 6 and 5 drivers.
        seen.push_back(row());
        EXPECT_EQ(Child<QLabel>(d, "RaceTotalLabel")->text(), "2");
        Click(d, "OKBtn");
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    EXPECT_TRUE(dialog.IsAccepted());
    EXPECT_EQ(seen, (std::vector<std::string>{"Class0 11/2/5 10", "11/2/1", "11/2/5"}));
    const RaceSortInfo& info = meeting.GetRaceSortInfo();
    EXPECT_EQ(info.GetRaceSize(0), 6);
    EXPECT_EQ(info.GetSortType(), eResultTypeAbility);
    EXPECT_EQ(info.GetRoundType(), eQualifyingRound);
    EXPECT_EQ(info.GetConsistentRaceSizes(), 1);
}

TEST_F(DriversDialogsTest, RaceSortEmptySizeShowsNoRacesAndIsRefusedOnOk)
{
    meeting.SetQualifyingRounds(1);
    BookClass(1, 4, 0);
    TRaceSortDlg dialog;
    dialog.SetupSortPractice();
    m_dialogs.SetScript("RaceSortDlg", [&](QDialog& d) {
        auto* grid = Child<TKVTStringGrid>(d, "ClassesGrid");
        EXPECT_FALSE(Child<QRadioButton>(d, "QualResultsCheck")->isEnabled());
        TypeInto(grid, 4, 1, "x");
        EXPECT_EQ(grid->Cell(4, 1), "10") << "a letter is not typed";
        // Backspace on the selected 10 leaves no size. The driver count stays at 4, but there is
        // nothing to divide it by, so the race cells go blank.
        TypeInto(grid, 4, 1, "\b");
        EXPECT_EQ(grid->Cell(1, 1), "4");
        EXPECT_EQ(grid->Cell(2, 1), "");
        EXPECT_EQ(grid->Cell(3, 1), "");
        Click(d, "OKBtn");
    });
    // OK was refused, so the script ends with the dialog still open; the runner lists it in
    // StayedOpen and the call gives mrCancel.
    EXPECT_EQ(ExecModal(dialog), mrCancel);
    EXPECT_EQ(m_dialogs.StayedOpen(), std::vector<std::string>{"RaceSortDlg"});
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_NE(m_boxes.Shown()[0].text.find("race size"), std::string::npos) << m_boxes.Shown()[0].text;
}

// ---- Class dialogs ---------------------------------------------------------------------------

TEST_F(DriversDialogsTest, GroupingNeedsTwoClassesAndANamedGroupBeforeTheDialogCloses)
{
    BookClass(1, 2, 0);
    BookClass(10, 2, 1);
    BookClass(20, 1, 2);
    TCombineClassesDlg dialog;
    m_dialogs.SetScript("CombineClassesDlg", [&](QDialog& d) {
        auto* tree = Child<QTreeWidget>(d, "ClassTree");
        ASSERT_EQ(tree->topLevelItemCount(), 3) << "class 3 has no drivers";
        EXPECT_FALSE(Child<QLineEdit>(d, "GroupNameEdit")->isEnabled());
        tree->topLevelItem(0)->setSelected(true);
        // One class is not enough: this click gives the first message box and keeps the selection,
        // so the next line adds to it.
        Click(d, "GroupBtn");
        tree->topLevelItem(1)->setSelected(true);
        Click(d, "GroupBtn");
        ASSERT_EQ(tree->topLevelItemCount(), 2);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Class Group");
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
        EXPECT_TRUE(Child<QLineEdit>(d, "GroupNameEdit")->isEnabled());
        d.reject(); // Esc: the default name is refused and the dialog stays
        EXPECT_TRUE(d.isVisible());
        QTest::keyClicks(Child<QLineEdit>(d, "GroupNameEdit"), "Buggies");
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Buggies") << "the node follows the typing";
        d.reject(); // no times-from class yet
        EXPECT_TRUE(d.isVisible());
        Child<QComboBox>(d, "ClassBox")->setCurrentIndex(1);
        // Name and times-from class are both set now, so the call that was refused twice closes
        // the dialog.
        d.reject();
    });
    ExecModal(dialog);
    EXPECT_TRUE(m_dialogs.StayedOpen().empty());
    std::vector<MessageBoxRequest> boxes = m_boxes.Shown();
    // One box for each refused step, in script order: grouping a single class, the missing name,
    // the missing times-from class.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Select classes first (by holding down Ctrl and clicking the classes).");
    EXPECT_EQ(boxes[0].icon, MessageBoxIcon::None);
    EXPECT_EQ(boxes[1].text, "Please enter a name for the class group, e.g. 'Buggies'.");
    EXPECT_EQ(boxes[2].text, "Select a class to take times from (for race length, min lap etc)");
    const ClassGroup& group = meeting.GetClassGroup(0);
    EXPECT_STREQ(group.GetName(), "Buggies");
    EXPECT_TRUE(group.ContainsClass(0) && group.ContainsClass(1));
    EXPECT_EQ(group.GetTimesFromClass(), 1);
    // Class 1 moved into group 0, so its own group is left without classes.
    EXPECT_EQ(meeting.GetClassGroup(1).GetClassCount(), 0);
}

TEST_F(DriversDialogsTest, UngroupingAGroupWhoseOwnClassHasNoDriversSelectsNothingQuietly)
{
    BookClass(1, 1, 0);
    BookClass(10, 1, 1);
    TCombineClassesDlg dialog;
    m_dialogs.SetScript("CombineClassesDlg", [&](QDialog& d) {
        auto* tree = Child<QTreeWidget>(d, "ClassTree");
        // Class1 first: its group is the one that takes the other.
        tree->topLevelItem(1)->setSelected(true);
        tree->topLevelItem(0)->setSelected(true);
        Click(d, "GroupBtn");
        Child<QLineEdit>(d, "GroupNameEdit")->setText("Pair");
        Child<QComboBox>(d, "ClassBox")->setCurrentIndex(0);
        // Removing class 1's sole driver after the grouping leaves a group whose own class is
        // empty. Once ungrouped, class 1 gets no node, so there is nothing to select.
        meeting.RemoveDriver(10);
        tree->topLevelItem(0)->child(0)->setSelected(true);
        Click(d, "UngroupBtn"); // two nodes selected
        tree->clearSelection();
        tree->topLevelItem(0)->child(0)->setSelected(true);
        Click(d, "UngroupBtn"); // a class, not a group
        tree->clearSelection();
        tree->topLevelItem(0)->setSelected(true);
        Click(d, "UngroupBtn");
        EXPECT_TRUE(tree->selectedItems().isEmpty());
        EXPECT_EQ(tree->topLevelItemCount(), 1);
        Click(d, "OkBtn");
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    std::vector<MessageBoxRequest> boxes = m_boxes.Shown();
    // Three ungroup clicks but two boxes: the last one succeeds and must stay silent.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Select a single group of classes to ungroup.");
    EXPECT_EQ(boxes[1].text, "Select a group of classes to ungroup.");
    EXPECT_EQ(boxes[1].icon, MessageBoxIcon::None);
    // Ungrouping gives group 1 its default name back in place of Pair, while class 0 returns to
    // group 0 and takes times from itself.
    EXPECT_STREQ(meeting.GetClassGroup(1).GetName(), "Class Group");
    EXPECT_TRUE(meeting.GetClassGroup(0).ContainsClass(0));
    EXPECT_EQ(meeting.GetClassGroup(0).GetTimesFromClass(), 0);
}

TEST_F(DriversDialogsTest, ClassOrderListsGroupsWithDriversAndPutsTheOthersAfterThem)
{
    BookClass(1, 1, 0);
    BookClass(10, 1, 1);
    BookClass(20, 1, 2);
    TClassOrderDlg dialog;
    m_dialogs.SetScript("ClassOrderDlg", [&](QDialog& d) {
        auto* list = Child<QListWidget>(d, "ClassOrderList");
        ASSERT_EQ(list->count(), 3);
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(list->currentRow(), 2);
        // The key and the button each move the row up by one: 0,1,2 becomes 0,2,1 and then 2,0,1.
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        Click(d, "MoveClassUpBtn");
        EXPECT_EQ(list->item(0)->text(), "Class2");
        Click(d, "OKBtn");
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    uint8_t order[Meeting::cMaxClassGroups];
    meeting.GetClassGroupsInRunningOrder(order);
    EXPECT_EQ(order[0], 2);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 1);
    // Group 3 has no drivers and was not in the list, so it follows the listed ones.
    EXPECT_EQ(order[3], 3);
}

// ---- Race reorder ----------------------------------------------------------------------------

TEST_F(DriversDialogsTest, ReorderMovesAnEmptiedRaceToTheEndAndTheMeetingDropsIt)
{
    MakeFinalRaces(3);
    meeting.ClearCarSlot(1, 0);
    TRaceReorderDlg dialog;
    m_dialogs.SetScript("RaceReorderDlg", [&](QDialog& d) {
        auto* list = Child<QListWidget>(d, "RaceOrderList");
        ASSERT_EQ(list->count(), 3);
        EXPECT_EQ(Child<QListWidget>(d, "RaceNumberList")->item(2)->text(), "Race 3:");
        EXPECT_GE(list->height(), 10 * 13 + 5);
        list->setCurrentRow(0);
        Click(d, "DeleteRaceBtn");
        list->setCurrentRow(1);
        // The empty race goes to the last row but keeps its place in the list; it is dropped when
        // the meeting applies the order.
        Click(d, "DeleteRaceBtn");
        EXPECT_EQ(list->item(2)->text(), "!! Empty race - will be deleted !!");
        Click(d, "OKBtn");
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Only empty races can be deleted");
    EXPECT_EQ(m_boxes.Shown()[0].icon, MessageBoxIcon::Error);
    uint8_t order[20];
    // 255 marks entries that GetRaceOrder did not write; with three races, order[3] must still
    // hold it.
    std::fill(std::begin(order), std::end(order), 255);
    dialog.GetRaceOrder(order);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 1);
    EXPECT_EQ(order[3], 255);
    // Each position names the old race that goes there: 0, 2, then the empty 1. The empty race is
    // last and is dropped, and member 102 moves from race index 2 to 1.
    meeting.ReorderRaces(order);
    EXPECT_EQ(meeting.GetNoOfRaces(), 2);
    EXPECT_EQ(meeting.GetDriver(102).GetRace(), 1);
}

// ---- Final sequence --------------------------------------------------------------------------

TEST_F(DriversDialogsTest, ResetToAllFinalsListsEachLegInItsColourAndOkHandsItBack)
{
    meeting.SetFinalRounds(3);
    MakeFinalRaces(2);
    RaceSequenceConfig config;
    TFinalSequenceEditDlg dialog;
    std::vector<std::string> rows;
    std::vector<TColor> colours;
    m_dialogs.SetScript("FinalSequenceEditDlg", [&](QDialog& d) {
        EXPECT_FALSE(Child<QPushButton>(d, "ResetToAllRacesBtn")->isEnabled());
        // isHidden reads the label's own hidden flag, so the answer does not depend on whether its
        // parent is on screen.
        EXPECT_TRUE(Child<QLabel>(d, "ReadOnlyHintLabel")->isHidden());
        Click(d, "UseFinalSequenceCheckBox");
        Click(d, "ResetToAllRacesBtn");
        auto* grid = Child<TKVTStringGrid>(d, "SequenceGrid");
        for (int row = 1; row < grid->RowCount(); ++row) {
            rows.push_back(grid->Cell(0, row) + " " + grid->Cell(2, row));
            colours.push_back(grid->GetBackColor(0, row));
        }
        Click(d, "OkBtn");
    });
    EXPECT_EQ(dialog.Execute(&config), mrOk);
    // Both races run a leg before the next leg begins, so three legs of two races give six rows.
    EXPECT_EQ(rows, (std::vector<std::string>{"Race 1 A - Leg 1", "Race 2 A - Leg 1", "Race 1 A - Leg 2",
                                              "Race 2 A - Leg 2", "Race 1 A - Leg 3", "Race 2 A - Leg 3"}));
    EXPECT_EQ(colours, (std::vector<TColor>{0xFFFFFF, 0xFFFFFF, 0xDAEFE2, 0xDAEFE2, 0xF7EBDD, 0xF7EBDD}));
    EXPECT_EQ(config.GetSequencerType(), 1);
    EXPECT_EQ(config.GetSequence().GetCount(), 6u);
}

TEST_F(DriversDialogsTest, ARaceMarshallingItselfIsRefusedAndUntickingEmptiesTheSequence)
{
    meeting.SetFinalRounds(2);
    MakeFinalRaces(2);
    RaceSequenceConfig config;
    config.SetSequencerType(1);
    config.GetSequence().SetToAllFinals(meeting);
    TFinalSequenceEditDlg dialog;
    m_dialogs.SetScript("FinalSequenceEditDlg", [&](QDialog& d) {
        auto* grid = Child<TKVTStringGrid>(d, "SequenceGrid");
        // Row 4 is race 2's second leg; race 2 marshalling it is still itself.
        grid->SelectComboItemWithItemData(3, 4, 1);
        Click(d, "OkBtn");
    });
    // The refused OK leaves the dialog open at the end of the script, hence mrCancel and an
    // unchanged config.
    EXPECT_EQ(dialog.Execute(&config), mrCancel);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Race is marshalling itself: Race 2");
    EXPECT_EQ(config.GetSequence().GetCount(), 4u) << "nothing reached the caller";

    m_dialogs.SetScript("FinalSequenceEditDlg", [&](QDialog& d) {
        // Item data is a zero-based race index, so 0 makes race 1 the marshal of race 2's leg and
        // the clash is gone.
        Child<TKVTStringGrid>(d, "SequenceGrid")->SelectComboItemWithItemData(3, 4, 0);
        Click(d, "UseFinalSequenceCheckBox");
        EXPECT_FALSE(Child<QPushButton>(d, "MoveUpBtn")->isEnabled());
        Click(d, "OkBtn");
    });
    EXPECT_EQ(dialog.Execute(&config), mrOk);
    EXPECT_EQ(config.GetSequencerType(), 0);
    EXPECT_EQ(config.GetSequence().GetCount(), 0u);
}

TEST_F(DriversDialogsTest, TheSequenceIsReadOnlyWhileAFinalRuns)
{
    meeting.SetFinalRounds(1);
    MakeFinalRaces(1);
    meeting.SetCurrentRoundTypeOnly(eFinalRound);
    meeting.LockCurrentRace();
    RaceSequenceConfig config;
    config.SetSequencerType(1);
    TFinalSequenceEditDlg dialog;
    m_dialogs.SetScript("FinalSequenceEditDlg", [&](QDialog& d) {
        EXPECT_FALSE(Child<QPushButton>(d, "OkBtn")->isEnabled());
        EXPECT_FALSE(Child<QLabel>(d, "ReadOnlyHintLabel")->isHidden());
        EXPECT_FALSE(Child<QCheckBox>(d, "UseFinalSequenceCheckBox")->isEnabled());
        EXPECT_FALSE(Child<QPushButton>(d, "RemoveBtn")->isEnabled());
        EXPECT_EQ(Child<TKVTStringGrid>(d, "SequenceGrid")->RowCount(), 2) << "one empty row";
        // With OK disabled, Cancel has to stay usable or the dialog could not be left by a button.
        Click(d, "CancelBtn");
    });
    EXPECT_EQ(dialog.Execute(&config), mrCancel);
}

// ---- Print fields ----------------------------------------------------------------------------

TEST_F(DriversDialogsTest, RaceAndCarFieldsOnlyWhenTheMeetingHasRaces)
{
    TDriverPrintFieldSelectDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Select fields to print");
    m_dialogs.SetScript("DriverPrintFieldSelectDlg", [](QDialog& d) { Click(d, "OkBtn"); });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    EXPECT_TRUE(dialog.IsAccepted());
    EXPECT_EQ(dialog.GetPrintFields().GetCount(), 0);
    // The same dialog object runs again with the same script, so the available fields have to be
    // worked out at each run, not once in the constructor.
    MakeFinalRaces(1);
    EXPECT_EQ(ExecModal(dialog), mrOk);
    PrintFieldList fields = dialog.GetPrintFields();
    EXPECT_TRUE(fields.IsSet(43) && fields.IsSet(2));
    m_dialogs.SetScript("DriverPrintFieldSelectDlg", [](QDialog& d) { Click(d, "CancelBtn"); });
    EXPECT_EQ(ExecModal(dialog), mrCancel);
    // Two accepted runs came before, so the cancelled one has to clear the flag.
    EXPECT_FALSE(dialog.IsAccepted());
}

// ---- Result modify ---------------------------------------------------------------------------

TEST_F(DriversDialogsTest, EachCorrectionIsSentAgainOnceAndRestoreFollowsTheModifiedMark)
{
    meeting.SetQualifyingRounds(2);
    AddMember(5, "Pat Ward", 0);
    Driver& driver = Book(5, 0, 0);
    // Times are in hundredths of a second: 30000 is 300.00. The result goes into round index 1,
    // shown as Round 2.
    driver.GetRaceResult(1).Set(30000, 10, 2900, {});
    std::vector<int> sent;
    Meeting::SetRebroadcastHook([&](uint8_t round, uint8_t race) { sent.push_back(round * 100 + race); });
    TResultsModifyDlg dialog;
    m_dialogs.SetScript("ResultsModifyDlg", [&](QDialog& d) {
        EXPECT_EQ(Child<QLabel>(d, "DriverNamePanel")->text(), "Pat Ward");
        auto* rounds = Child<QComboBox>(d, "RaceSelectBox");
        ASSERT_EQ(rounds->count(), 2);
        EXPECT_EQ(rounds->itemText(1), "Round 2");
        rounds->setCurrentIndex(1);
        // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the
        // script emits it to load the round.
        emit rounds->activated(1);
        auto* restore = Child<QPushButton>(d, "RestoreOriginalResultBtn");
        EXPECT_FALSE(restore->isEnabled());
        // Ten seconds are 1000 hundredths, so 30000 becomes 31000, shown as 310.00. This is the
        // first change sent.
        Click(d, "TenSecPenaltyBtn");
        EXPECT_EQ(Child<QLineEdit>(d, "TimeEditBox")->text(), "310.00");
        EXPECT_TRUE(restore->isEnabled());
        Click(d, "RestoreOriginalResultBtn");
        EXPECT_FALSE(restore->isEnabled());
        auto* laps = Child<QLineEdit>(d, "LapsEditBox");
        laps->setText("10"); // unchanged: nothing is sent
        TriggerOnExit(laps);
        Child<QLineEdit>(d, "FastestLapEditBox")->setText("61.5");
        TriggerOnExit(Child<QLineEdit>(d, "FastestLapEditBox"));
        d.reject(); // Esc is OK
    });
    EXPECT_EQ(dialog.Execute(&driver), mrOk);
    EXPECT_EQ(driver.GetRaceResult(1).GetFastestLap(), 6150u);
    // Penalty, restore and fastest lap are each sent once for round 1, race 0, which the hook
    // packs as 100.
    EXPECT_EQ(sent, (std::vector<int>{100, 100, 100}));
}

// ---- Listing notes ---------------------------------------------------------------------------

TEST_F(DriversDialogsTest, NotesGridFollowsTheBoxesAndEmptyRowsAreDroppedOnOk)
{
    std::vector<ResultOutputNote> practice(1);
    practice[0].SetTitle("Fuel");
    practice[0].SetText("Pit lane only");
    std::vector<ResultOutputNote> notes;
    TResultOutputNotesDlg dialog;
    m_dialogs.SetScript("ResultOutputNotesDlg", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Qualifying Listing Notes");
        auto* copy = Child<QPushButton>(d, "CopyNotesFromBtn");
        EXPECT_FALSE(copy->isHidden());
        EXPECT_EQ(copy->text(), "Copy from Practice");
        auto* grid = Child<TKVTStringGrid>(d, "NotesGrid");
        EXPECT_EQ(grid->RowCount(), 2);
        QTest::keyClicks(Child<QLineEdit>(d, "NoteTitleEdit"), "Start");
        EXPECT_EQ(grid->Cell(0, 1), "Start");
        Click(d, "AddNoteBtn"); // an empty row, dropped on OK
        // Copying replaces the rows, so Start is gone and Fuel takes row 1.
        Click(d, "CopyNotesFromBtn");
        EXPECT_EQ(grid->Cell(0, 1), "Fuel");
        Click(d, "AddNoteBtn");
        // This note gets a body and no title; the body is enough for it to be kept on OK.
        Child<QPlainTextEdit>(d, "NoteTextEdit")->setPlainText("Line 1\nLine 2");
        Click(d, "AddNoteBtn");
        Click(d, "OkBtn");
    });
    EXPECT_EQ(dialog.Execute("Qualifying Listing Notes", "Copy from Practice", practice, notes), mrOk);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_STREQ(notes[0].GetTitle(), "Fuel");
    EXPECT_STREQ(notes[1].GetTitle(), "");
    // The text box was given a bare line feed; the stored note has carriage return and line feed.
    EXPECT_STREQ(notes[1].GetText(), "Line 1\r\nLine 2");

    m_dialogs.SetScript("ResultOutputNotesDlg", [&](QDialog& d) {
        EXPECT_TRUE(Child<QPushButton>(d, "CopyNotesFromBtn")->isHidden());
        Click(d, "DeleteAllNotesBtn");
        EXPECT_EQ(Child<TKVTStringGrid>(d, "NotesGrid")->RowCount(), 2);
        EXPECT_TRUE(Child<QLineEdit>(d, "NoteTitleEdit")->text().isEmpty());
        Click(d, "CancelBtn");
    });
    EXPECT_EQ(dialog.Execute("Practice Listing Notes", "", {}, notes), mrCancel);
    EXPECT_EQ(notes.size(), 2u) << "Cancel keeps the notes";
}

TEST_F(DriversDialogsTest, ChangeDriverTakesABookedMemberAndRefusesOneNotBookedIn)
{
    meeting.SetQualifyingRounds(1);
    AddMember(5, "Pat Ward", 0);
    AddMember(6, "Sam Holt", 0);
    AddMember(7, "Not Booked", 0);
    // This reference is used after the next booking, so it relies on Book leaving the stored
    // drivers in place.
    Driver& first = Book(5, 0, 0);
    Book(6, 0, 1).GetRaceResult(0).Set(20000, 7, 2800, {});
    // The program's dialogs: this one opens the program's find dialog.
    QWidget owner;
    CreateApplicationDialogs(&owner);
    TResultsModifyDlg& dialog = *ResultsModifyDlg;
    const char* search = "7";
    // Runs nested, while the ResultsModifyDlg script waits in its click. search is captured by
    // reference, so this one script looks for 7 first and for 6 later.
    m_dialogs.SetScript("MemberFindDlg", [&](QDialog& d) {
        Child<QLineEdit>(d, "SearchEdit")->setText(search);
        Click(d, "OKBtn");
    });
    std::vector<std::string> names;
    m_dialogs.SetScript("ResultsModifyDlg", [&](QDialog& d) {
        Click(d, "SelectDriverBtn");
        names.push_back(Child<QLabel>(d, "DriverNamePanel")->text().toStdString());
        search = "6";
        Click(d, "SelectDriverBtn");
        names.push_back(Child<QLabel>(d, "DriverNamePanel")->text().toStdString());
        // The laps box has to follow the new driver: the 7 expected here is Sam Holt's lap count,
        // not the member number searched for.
        names.push_back(Child<QLineEdit>(d, "LapsEditBox")->text().toStdString());
        Click(d, "OkBtn");
    });
    EXPECT_EQ(dialog.Execute(&first), mrOk);
    EXPECT_EQ(names, (std::vector<std::string>{"Pat Ward", "Sam Holt", "7"}));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Driver is not booked in.");
}
