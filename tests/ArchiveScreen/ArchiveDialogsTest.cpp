/*
 * These tests drive the class order dialog and the transponder dialog as a user would and check
 * what reaches the archive and the meeting. Each test registers a script under a dialog's name
 * before triggering the button that opens it; the script works the widgets, copies what it saw
 * into locals captured by reference, and closes the dialog or leaves it open. The assertions after
 * the click therefore rely on the script having already run. The transponder tests share one
 * prepared meeting, and later steps within a test build on the state left by earlier ones.
 */
#include "ArchiveScreen/ArchiveScreenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "Forms/ArchiveDialogs.h"
#include "Forms/TransponderSelectForm.h"
#include "Frames/ArchiveDetailsFrame.h"
#include "Model/Driver.h"
#include "Model/UnknownResult.h"

namespace {
// Reads the texts in row order, so two calls around a key press show whether a row moved.
QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}
} // namespace

TEST_F(ArchiveScreenTest, ClassOrderPutsEmptiedClassesLastAndChangesNothingUntilOk)
{
    PrepareArchive();
    Archive& archive = GetArchive();
    // The grid empties Class1's name: it drops out of the list and goes after the named ones.
    ArchiveScr->Details()->ClassesGridSetEditText(1, "");
    EXPECT_STREQ(archive.GetClass(1).GetName(), "");
    QStringList shown;
    bool firstStays = false;
    m_dialogs.SetScript("ArchiveClassOrderDlg", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Class Order");
        auto* list = dialog.findChild<QListWidget*>("ClassOrderList");
        shown = Items(list);
        EXPECT_EQ(list->selectedItems().size(), 0);
        // The first row has nowhere to go, so Ctrl+Up must leave the list as it was.
        list->setCurrentRow(0);
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        firstStays = Items(list) == shown;
        // Row 2 is Class3. Two presses take it past Class2 and then Class0, giving Class3, Class0,
        // Class2; the second press works only if the current row follows the moved item.
        list->setCurrentRow(2);
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(list, Qt::Key_Up, Qt::ControlModifier);
        // The last row cannot go lower, so this must not disturb the order just made.
        list->setCurrentRow(list->count() - 1);
        QTest::keyClick(list, Qt::Key_Down, Qt::ControlModifier);
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Find<QPushButton>("EditClassOrderBtn")->click();
    EXPECT_EQ(shown, (QStringList{"Class0", "Class2", "Class3"}));
    EXPECT_TRUE(firstStays);
    // Holds class indexes by position, and is kept because both later stages compare against it.
    std::vector<uint8_t> order;
    archive.GetClassOrder(order);
    // The three listed classes come first as 3, 0, 2, then the unnamed class 1. Only these four
    // positions are compared.
    EXPECT_EQ(std::vector<uint8_t>(order.begin(), order.begin() + 4), (std::vector<uint8_t>{3, 0, 2, 1}));
    // Running order counts from 0, so the class after three named ones gets 3.
    EXPECT_EQ(archive.GetClass(1).GetRunningOrder(), 3);

    // Cancel changes nothing.
    m_dialogs.SetScript("ArchiveClassOrderDlg", [](QDialog& dialog) {
        // Moving row 1 up would swap the first two classes if Cancel stored anything.
        auto* list = dialog.findChild<QListWidget*>("ClassOrderList");
        list->setCurrentRow(1);
        dialog.findChild<QToolButton*>("MoveClassUpBtn")->click();
        dialog.findChild<QPushButton*>("CancelBtn")->click();
    });
    ArchiveScr->Details()->EditClassOrderBtnClick();
    std::vector<uint8_t> after;
    archive.GetClassOrder(after);
    EXPECT_EQ(after, order);

    // With no class named the list is empty and OK numbers every slot in its current order.
    for (uint8_t c = 0; c < 20; ++c)
        archive.GetClass(c).SetName("");
    // Starts at -1 so that a script that never ran cannot pass for an empty list.
    int count = -1;
    m_dialogs.SetScript("ArchiveClassOrderDlg", [&](QDialog& dialog) {
        count = dialog.findChild<QListWidget*>("ClassOrderList")->count();
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    ArchiveScr->Details()->EditClassOrderBtnClick();
    EXPECT_EQ(count, 0);
    for (uint8_t i = 0; i < 20; ++i)
        EXPECT_EQ(archive.GetClass(order[i]).GetRunningOrder(), i);
}

// Adds a meeting to the archive fixture, with unknown results chosen so that some belong in Ann's
// list and others must be left out.
class TransponderSelectTest : public ArchiveScreenTest
{
protected:
    // A meeting with one practice and two qualifying rounds; Ann is booked into race 0.
    void PrepareMeeting()
    {
        Meeting& meeting = GetMeeting();
        // Must come before PrepareArchive, because starting a new meeting empties the archive.
        meeting.NewMeeting(false);
        PrepareArchive();
        meeting.SetPracticeRounds(1);
        meeting.SetQualifyingRounds(2);
        meeting.AddDriver(Driver(1, false, 0, 0, 0));
        // This driver already holds loan 7777777, which must therefore be missing from Ann's
        // choices.
        meeting.AddDriver(Driver(4, false, 0, 1, 7777777));
        // The arguments are transponder, race and round, with round 0 as the practice. A time of
        // 30000 with 9 laps is shown as " 9 / 300.00", so times are in hundredths of a second.
        meeting.GetUnknownResult(2000009, 0, 1).Set(30000, 9, 3000, LapTimeList{});
        // Transponder 0 identifies nobody, so this result must not get a row.
        meeting.GetUnknownResult(0, 0, 1).Set(30000, 5, 3000, LapTimeList{});
        meeting.GetUnknownResult(2000009, 0, 2).Set(30150, 10, 2900, LapTimeList{});
        meeting.GetUnknownResult(2000010, 0, 2).Set(31000, 8, 3100, LapTimeList{});
        // Belongs to race 1, so it must not show for Ann, who is in race 0.
        meeting.GetUnknownResult(2500000, 1, 2).Set(31000, 8, 3100, LapTimeList{});
        // Deliberately not in sorted order, so the test can see how the dialog sorts them.
        Settings::Get().SetLoanTransponders({{9, 255}, {10045, 255}, {7777777, 255}, {5555555, 255}});
        ArchiveScr->OnMemberChosen(1);
    }
};

TEST_F(TransponderSelectTest, TheRaceUnknownTranspondersAreListedByRound)
{
    PrepareMeeting();
    std::vector<std::vector<std::string>> rows;
    bool secondSlotOffered = false;
    m_dialogs.SetScript("TransponderSelectDlg", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select Transponder");
        auto* grid = dialog.findChild<TKVTStringGrid*>("TrGrid");
        for (int row = 0; row < grid->RowCount(); ++row) {
            std::vector<std::string> cells;
            for (int col = 0; col < grid->ColCount(); ++col)
                cells.push_back(grid->Cell(col, row));
            rows.push_back(cells);
        }
        secondSlotOffered = dialog.findChild<QCheckBox*>("AssignToPt2CheckBox")->isChecked();
        // Column 0, row 1: the first row below the headings, transponder 2000009.
        grid->SetCurrentCell(0, 1);
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    Find<QPushButton>("SelectTrBtn")->click();
    // Stops the test here if the count is wrong, since the rows are indexed below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Tr No", "Practice 1", "Round 1", "Round 2"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"2000009", "", " 9 / 300.00", "10 / 301.50"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"2000010", "", "", " 8 / 310.00"}));
    // Ann has a first transponder and no second one: the second slot is offered.
    EXPECT_TRUE(secondSlotOffered);
    // Both results and the transponder went to Ann.
    const Driver& ann = GetMeeting().GetDriver(1);
    EXPECT_EQ(ann.GetRaceResult(1).GetLaps(), 9);
    EXPECT_EQ(GetArchive().GetMember(1).GetTransponder2(), 2000009u);
    EXPECT_EQ(Edit("Tr2Edit")->text(), "2000009");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(TransponderSelectTest, ResultsOnlyAndLoanChoices)
{
    PrepareMeeting();
    bool secondDisabled = false;
    m_dialogs.SetScript("TransponderSelectDlg", [&](QDialog& dialog) {
        auto* resultsOnly = dialog.findChild<QCheckBox*>("ResultsOnlyCheckBox");
        resultsOnly->click();
        auto* second = dialog.findChild<QCheckBox*>("AssignToPt2CheckBox");
        // The box must be cleared as well as disabled, since it would otherwise start ticked for
        // Ann.
        secondDisabled = !second->isEnabled() && !second->isChecked();
        // Row 2 is 2000010, whose only result is the 8 laps in round 2.
        dialog.findChild<TKVTStringGrid*>("TrGrid")->SetCurrentCell(0, 2);
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    Find<QPushButton>("SelectTrBtn")->click();
    EXPECT_TRUE(secondDisabled);
    EXPECT_EQ(GetMeeting().GetDriver(1).GetRaceResult(2).GetLaps(), 8);
    // With results only, the laps move to Ann but both of her archive transponder slots stay as
    // they were.
    EXPECT_EQ(GetArchive().GetMember(1).GetTransponder1(), 1000001u);
    EXPECT_EQ(GetArchive().GetMember(1).GetTransponder2(), 0u);

    // The loan page: another driver's loan is not offered; the chosen one is meeting-only.
    QStringList loans;
    QString preselected;
    m_dialogs.SetScript("TransponderSelectDlg", [&](QDialog& dialog) {
        dialog.findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
        auto* combo = dialog.findChild<QComboBox*>("LoanTransponderCombo");
        loans = Items(combo);
        preselected = combo->currentText();
        combo->setCurrentIndex(combo->findText("10045"));
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    Find<QPushButton>("SelectTrBtn")->click();
    // The numbers sort as text, so 9 comes after 5555555.
    EXPECT_EQ(loans, (QStringList{"<None>", "10045", "5555555", "9"}));
    EXPECT_EQ(preselected, "<None>");
    EXPECT_EQ(GetMeeting().GetDriver(1).GetMeetingTransponder(), 10045u);
    // The brackets mark a number that holds for this meeting only; the archive keeps 1000001.
    EXPECT_EQ(Edit("TrEdit")->text(), "(10045)");
    EXPECT_EQ(GetArchive().GetMember(1).GetTransponder1(), 1000001u);

    // Its own loan is preselected; "<None>" gives the personal transponder back.
    m_dialogs.SetScript("TransponderSelectDlg", [&](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("LoanTransponderCombo");
        preselected = combo->currentText();
        combo->setCurrentIndex(0);
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    Find<QPushButton>("SelectTrBtn")->click();
    EXPECT_EQ(preselected, "10045");
    EXPECT_EQ(GetMeeting().GetDriver(1).GetMeetingTransponder(), 0u);
    EXPECT_EQ(Edit("TrEdit")->text(), "1000001");
    EXPECT_TRUE(Edit("TrEdit")->isEnabled());
}

TEST_F(TransponderSelectTest, OkWithoutARowStaysOpenAndCancelChangesNothing)
{
    PrepareMeeting();
    ArchiveScr->OnMemberChosen(2); // not booked: no race, no rows
    m_dialogs.SetScript("TransponderSelectDlg", [](QDialog& dialog) {
        dialog.findChild<QTabWidget*>("PageControl")->setCurrentIndex(0);
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    Find<QPushButton>("SelectTrBtn")->click();
    // OK was refused, so the dialog was still open when the script ended.
    EXPECT_EQ(m_dialogs.StayedOpen(), (std::vector<std::string>{"TransponderSelectDlg"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Please select a transponder to assign");
    EXPECT_EQ(Boxes()[0].icon, MessageBoxIcon::Error);

    ArchiveScr->OnMemberChosen(1);
    m_dialogs.SetScript("TransponderSelectDlg",
                        [](QDialog& dialog) { dialog.findChild<QPushButton*>("CancelBtn")->click(); });
    Find<QPushButton>("SelectTrBtn")->click();
    // All five results from PrepareMeeting are still unassigned, after both the refused OK and the
    // Cancel.
    EXPECT_EQ(GetMeeting().GetUnknownResultCount(), 5u);
    EXPECT_EQ(GetArchive().GetMember(1).GetTransponder2(), 0u);
}
