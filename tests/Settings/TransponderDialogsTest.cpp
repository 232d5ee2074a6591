/*
 * Runs the loan transponder, transponder mapping and transponder test dialogs and checks what they
 * show, store and refuse. The two grid dialogs run modally: a script registered under the dialog's
 * name acts on it inside ExecModal, and the test then reads Settings to see what was kept. The
 * test dialog is shown without a modal loop and is fed passings from a second thread or from a
 * simulated decoder. Those passings reach its cells when m_gui is pumped, so pumping has to come
 * before checking. The fixtures share the global Settings and pVisualThread, which are set up
 * afresh for each test.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <thread>

#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Debugging/AssertCheck.h"
#include "Forms/LoanTransponderForm.h"
#include "Forms/TestAMBForm.h"
#include "Foundation/Fibre.h"
#include "Model/Settings.h"
#include "Platform/PlatformTime.h"
#include "support/ControllerRig.h"
#include "support/LayoutFitChecker.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestGuiRunner.h"

namespace {
constexpr uint8_t cRace = TimingHardwareControllerClient_Race;
constexpr uint8_t cTest = TimingHardwareControllerClient_TestDialog;

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings::Get().SetDefaults();
        // Takes the thread running the test as the GUI thread, so it must be in place before a
        // dialog or callback hands work over.
        pVisualThread = new VisualThread();
        pVisualThread->SetGuiThreadId(GetCurrentThreadId());
        m_reports = GetAssertionReportCount();
    }
    void TearDown() override
    {
        // Runs work still queued for the GUI thread while pVisualThread exists; the delete has to
        // come after it.
        m_gui.Pump(1000, std::chrono::milliseconds(100));
        delete pVisualThread;
        pVisualThread = nullptr;
        // Compares with the count taken in SetUp, so an assertion reported during the test or the
        // final pump fails it even when the other expectations hold.
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : m_boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    TestGuiRunner m_gui;
    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    int m_reports = 0;
};

// ---- Loan transponders and transponder mappings ----

using LoanDialogTest = DialogTest;

// Reads the first two columns of the rows from 1 on. Row 0 is skipped, so a RowCount of 2 gives
// one pair. Cell and SetCell take the column first, then the row.
std::vector<std::pair<std::string, std::string>> Rows(TKVTStringGrid* grid)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int row = 1; row < grid->RowCount(); ++row)
        rows.emplace_back(grid->Cell(0, row), grid->Cell(1, row));
    return rows;
}

TEST_F(LoanDialogTest, ListsByCarAndOkStoresTheRowsAndResetsTheCarTable)
{
    Settings& settings = Settings::Get();
    // Stored out of order on purpose: the grid is expected sorted by car index. Index 0 shows as
    // "1", index 2 as "3", and 255, meaning no car, comes last as an empty cell.
    settings.SetLoanTransponders({{5002, 255}, {5001, 2}, {5003, 0}});
    uint8_t table[100];
    // A constant fill differs from the identity table expected after OK, so the reset can be told
    // from a table left alone.
    std::fill(std::begin(table), std::end(table), 7);
    settings.SetCarNumberTable(table);
    TLoanTransponderMapDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Loan Transponders");
    std::vector<std::pair<std::string, std::string>> shown;
    m_dialogs.SetScript("LoanTransponderMapDlg", [&](QDialog&) {
        shown = Rows(dialog.Grid());
        // Row 2 holds 5001 with car index 2. Only its transponder changes, so 6001 must come back
        // with index 2.
        dialog.Grid()->SetCell(0, 2, "6001");
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    using Row = std::pair<std::string, std::string>;
    EXPECT_EQ(shown, (std::vector<Row>{{"5003", "1"}, {"5001", "3"}, {"5002", ""}}));
    std::vector<TrMap> stored;
    settings.GetLoanTransponders(stored);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].transponder, 5003u);
    EXPECT_EQ(stored[0].carIndex, 0);
    EXPECT_EQ(stored[1].transponder, 6001u);
    EXPECT_EQ(stored[1].carIndex, 2);
    EXPECT_EQ(stored[2].carIndex, 255);
    settings.GetCarNumberTable(table);
    // OK has replaced the sevens with the identity mapping, entry i holding i.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(table[i], i);
}

TEST_F(LoanDialogTest, EmptyTableShowsOneRowAndDeleteOnTheOnlyRowEmptiesIt)
{
    Settings::Get().SetLoanTransponders({{42, 1}});
    TLoanTransponderMapDlg dialog;
    m_dialogs.SetScript("LoanTransponderMapDlg", [&](QDialog&) {
        ASSERT_EQ(dialog.Grid()->RowCount(), 2);
        dialog.Grid()->SetCurrentCell(0, 1);
        // Deleting the only row clears its cells instead of removing it, so the grid keeps one
        // editable row. OK then skips the empty row and stores an empty table.
        dialog.DeleteRowBtnClick();
        EXPECT_EQ(dialog.Grid()->RowCount(), 2);
        EXPECT_EQ(Rows(dialog.Grid()), (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
        dialog.OkBtnClick();
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    std::vector<TrMap> stored;
    Settings::Get().GetLoanTransponders(stored);
    EXPECT_TRUE(stored.empty());

    // Reopened on the empty table: one empty row; Add and Delete then work on rows.
    m_dialogs.SetScript("LoanTransponderMapDlg", [&](QDialog&) {
        EXPECT_EQ(Rows(dialog.Grid()), (std::vector<std::pair<std::string, std::string>>{{"", ""}}));
        dialog.AddRowBtnClick();
        dialog.AddRowBtnClick();
        // The opening row plus two added ones are rows 1 to 3, giving a RowCount of 4. Deleting
        // row 1 brings it to 3, and Cancel must then discard the 77.
        dialog.Grid()->SetCell(0, 3, "77");
        dialog.Grid()->SetCurrentCell(0, 1);
        dialog.DeleteRowBtnClick();
        EXPECT_EQ(dialog.Grid()->RowCount(), 3);
        dialog.CancelBtnClick();
    });
    EXPECT_EQ(ExecModal(dialog), mrCancel);
    Settings::Get().GetLoanTransponders(stored);
    EXPECT_TRUE(stored.empty());
}

TEST_F(LoanDialogTest, MoreThanAHundredRowsAreRefusedAndTheFirstHundredKept)
{
    uint8_t table[100];
    std::fill(std::begin(table), std::end(table), 9);
    Settings::Get().SetCarNumberTable(table);
    TLoanTransponderMapDlg dialog;
    m_dialogs.SetScript("LoanTransponderMapDlg", [&](QDialog&) {
        // An empty table opens with one row, so 100 additions make 101, one more than can be
        // stored. The rows are filled with 1001 to 1101.
        for (int i = 0; i < 100; ++i)
            dialog.AddRowBtnClick();
        for (int row = 1; row <= 101; ++row)
            dialog.Grid()->SetCell(0, row, std::to_string(1000 + row));
        dialog.OkBtnClick();
    });
    // OK does not close the dialog when a row is refused. The runner notes it as still open and
    // the modal run ends with mrCancel.
    EXPECT_EQ(ExecModal(dialog), mrCancel);
    EXPECT_EQ(m_dialogs.StayedOpen(), std::vector<std::string>{"LoanTransponderMapDlg"});
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "Could not store all the transponders.\nPlease 'Clear' and try again.");
    std::vector<TrMap> stored;
    Settings::Get().GetLoanTransponders(stored);
    ASSERT_EQ(stored.size(), 100u);
    // The first hundred rows are stored despite the refusal: index 99 comes from row 100, which
    // held 1100.
    EXPECT_EQ(stored[99].transponder, 1100u);
    Settings::Get().GetCarNumberTable(table);
    // The car table is reset only when storing succeeds, so the nines remain.
    EXPECT_EQ(table[50], 9);
}

TEST_F(LoanDialogTest, MappingsShowNumbersPlusOneAndAnEmptyCarStoresNoCar)
{
    uint8_t table[100];
    for (int i = 0; i < 100; ++i)
        table[i] = static_cast<uint8_t>(i);
    // Both grid columns show numbers one higher than stored, so index 3 is row 4. Its 255, meaning
    // no car, shows as "0".
    table[3] = 255;
    Settings::Get().SetCarNumberTable(table);
    TTransponderToCarMapDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "Transponder Mappings");
    m_dialogs.SetScript("TransponderToCarMapDlg", [&](QDialog&) {
        TKVTStringGrid* grid = dialog.Grid();
        ASSERT_EQ(grid->RowCount(), 101);
        EXPECT_EQ(grid->Cell(0, 1), "1");
        EXPECT_EQ(grid->Cell(0, 100), "100");
        EXPECT_EQ(grid->Cell(1, 1), "1");
        EXPECT_EQ(grid->Cell(1, 4), "0");
        // Row 10 is index 9, and an empty cell is stored as 255. Row 11 is index 10, where "20" is
        // stored as 19.
        grid->SetCell(1, 10, "");
        grid->SetCell(1, 11, "20");
        dialog.OkBtnClick();
    });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    Settings::Get().GetCarNumberTable(table);
    EXPECT_EQ(table[9], 255);
    EXPECT_EQ(table[10], 19);
    // The untouched "0" in row 4 goes back to 255, so showing and storing no car is a round trip.
    EXPECT_EQ(table[3], 255);
    m_dialogs.SetScript("TransponderToCarMapDlg", [&](QDialog&) {
        EXPECT_EQ(dialog.Grid()->Cell(1, 10), "0");
        dialog.CancelBtnClick();
    });
    EXPECT_EQ(ExecModal(dialog), mrCancel);
}

// ---- Transponder test ----

class TestDialogTest : public DialogTest
{
protected:
    TestDialogTest() : rig(decsim::SerialProtocol::Vostok) { rig.controller->SelectHardware(eDecoderVostok, 1); }
    void SetUp() override
    {
        // The base part comes first, so default settings and pVisualThread exist before the dialog
        // is built.
        DialogTest::SetUp();
        dialog = std::make_unique<TTestAMBDlg>(nullptr, rig.controller.get(),
                                               [this](uint8_t kind) { sounds.push_back(kind); });
        dialog->show();
    }
    void TearDown() override
    {
        // The dialog goes first, while pVisualThread, the controller it points to and the sounds
        // vector its callback writes to still exist. Left to member destruction, sounds would go
        // before the dialog.
        dialog.reset();
        DialogTest::TearDown();
    }
    // A passing handed over as the port thread does, then run on the "GUI thread".
    void Hit(int32_t transponder, uint8_t strength = 50, uint8_t battery = 0)
    {
        std::thread port([=] {
            // Strength sits in the low byte and battery in the high byte: strength 60 with battery
            // 1 is 60 + 256 = 316.
            TTestAMBDlg::TestHitCallback(1, transponder, 1234, static_cast<uint16_t>(strength | (battery << 8)));
        });
        port.join();
        // The join above ensures the passing is already queued, so exactly one call must run here.
        EXPECT_EQ(m_gui.Pump(1), 1);
    }
    TTransponderFrame* Cell(size_t column, int row) { return dialog->Columns().at(column).at(row); }
    QString Text(TTransponderFrame* cell, const char* name) { return cell->findChild<QLabel*>(name)->text(); }
    bool Enabled(TTransponderFrame* cell, const char* name) { return cell->findChild<QWidget*>(name)->isEnabled(); }

    ControllerRig rig;
    std::unique_ptr<TTestAMBDlg> dialog;
    std::vector<uint8_t> sounds;
};

TEST_F(TestDialogTest, ShownStoppedWithOneEmptyColumn)
{
    EXPECT_EQ(dialog->windowTitle(), "Test Transponders");
    EXPECT_EQ(dialog->findChild<QLabel*>("StatusLabel")->text(), "Click 'Start' To Begin");
    EXPECT_TRUE(dialog->findChild<QPushButton*>("StartBtn")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("StopBtn")->isEnabled());
    ASSERT_EQ(dialog->Columns().size(), 1u);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(Text(Cell(0, row), "TrNoValue"), QString::number(row + 1));
        EXPECT_FALSE(Enabled(Cell(0, row), "TrStrengthBar"));
        // Cells stack with a 2 pixel margin and a 2 pixel gap, so row 1 starts at 2 + height + 2.
        EXPECT_EQ(Cell(0, row)->pos(), QPoint(2, 2 + (Cell(0, 0)->height() + 2) * row));
    }
}

TEST_F(TestDialogTest, PassingsTakeTheirRowAndNewColumns)
{
    dialog->StartBtnClick();
    ASSERT_TRUE(dialog->IsStarted());
    EXPECT_EQ(rig.controller->GetClient(), cTest);
    EXPECT_EQ(dialog->findChild<QLabel*>("StatusLabel")->text(), "Swipe Transponders Now");
    Hit(31);
    // The row follows the last digit: 31 and 41 both belong in row 0. That cell is taken by 31, so
    // 41 opens a second column.
    Hit(41, 60, 1);
    ASSERT_EQ(dialog->Columns().size(), 2u);
    EXPECT_EQ(Text(Cell(0, 0), "TrNoValue"), "31");
    EXPECT_EQ(Text(Cell(1, 0), "TrNoValue"), "41");
    EXPECT_EQ(Cell(1, 0)->pos(), QPoint(2 + Cell(0, 0)->width() + 2, 2));
    EXPECT_EQ(Text(Cell(1, 0), "BatteryValue"), "Low");
    EXPECT_EQ(Text(Cell(0, 0), "BatteryValue"), "Okay");
    // A further passing of 31 updates its own cell.
    Hit(31, 80);
    EXPECT_EQ(dialog->Columns().size(), 2u);
    EXPECT_EQ(Cell(0, 0)->findChild<QProgressBar*>("TrStrengthBar")->value(), 80);

    Hit(100, 130, 2);
    TTransponderFrame* tenth = Cell(0, 9);
    EXPECT_EQ(Text(tenth, "TrNoValue"), "100");
    auto* gauge = tenth->findChild<QProgressBar*>("TrStrengthBar");
    EXPECT_EQ(gauge->maximum(), 100);
    EXPECT_EQ(gauge->value(), 100);
    EXPECT_EQ(Text(tenth, "BatteryValue"), "???");
    EXPECT_FALSE(Enabled(tenth, "BatteryValue"));
    EXPECT_FALSE(Enabled(tenth, "BatteryLabel"));
    EXPECT_TRUE(Enabled(tenth, "TrNoValue"));
    // Four hits, four sounds of kind 7: the repeated 31 sounds too, though it adds no cell.
    EXPECT_EQ(sounds, std::vector<uint8_t>(4, 7));

    dialog->StopBtnClick();
    EXPECT_FALSE(dialog->IsStarted());
    EXPECT_EQ(dialog->findChild<QLabel*>("StatusLabel")->text(), "\nDone\n");
    EXPECT_TRUE(rig.controller->IsFree());
}

// Running, with a second column and then a third, every text shows whole and the dialog widens
// to show the new columns (within the screen; past it the cells scroll).
TEST_F(TestDialogTest, TheRunningDialogShowsItsTextsAndGrowsWithItsColumns)
{
    // Laid out, not painted: Qt paints with a thread pool of its own, which ThreadSanitizer
    // cannot follow.
    dialog->setUpdatesEnabled(false);
    dialog->StartBtnClick();
    ASSERT_TRUE(dialog->IsStarted());
    auto* cells = dialog->findChild<QScrollArea*>("TrScrollBox");
    ASSERT_NE(cells, nullptr);
    for (int32_t transponder : {31, 41, 51}) {
        Hit(transponder);
        // Lets pending layout and resize events run, so the widths measured below include the new
        // column.
        QCoreApplication::processEvents();
        const int columns = static_cast<int>(dialog->Columns().size());
        // Each transponder ends in 1 and needs its own column: 31 gives 1, 41 gives 2 and 51 gives
        // 3.
        EXPECT_EQ(columns, (transponder - 21) / 10);
        EXPECT_GE(cells->viewport()->width(), 2 + columns * (Cell(0, 0)->width() + 2)) << columns << " columns";
        layoutfit::FitChecker checker;
        checker.Check(dialog.get());
        EXPECT_EQ(checker.Failures(), "") << columns << " columns";
    }
    dialog->StopBtnClick();
    layoutfit::FitChecker stopped;
    stopped.Check(dialog.get());
    EXPECT_EQ(stopped.Failures(), "");
}

TEST_F(TestDialogTest, PassingsFromTheDecoderReachTheDialog)
{
    dialog->StartBtnClick();
    ASSERT_TRUE(dialog->IsStarted());
    // Takes the whole path from simulated decoder through controller to dialog, unlike Hit, which
    // calls the callback directly. 3000004 ends in 4, so it lands in row index 3.
    rig.simulator->SendPassing({3000004, 100, 40, 3});
    ASSERT_EQ(m_gui.Pump(1), 1) << testing::PrintToString(rig.LogTexts());
    EXPECT_EQ(Text(Cell(0, 3), "TrNoValue"), "3000004");
}

TEST_F(TestDialogTest, ABurstShowsTheLastPassingStored)
{
    dialog->StartBtnClick();
    std::thread port([] {
        for (int32_t transponder : {31, 41, 51})
            TTestAMBDlg::TestHitCallback(1, transponder, 1, 50);
    });
    // Joining before pumping means all three passings are stored before the GUI thread handles
    // one. Each of the three queued calls then finds 51, so one cell is filled but three sounds
    // are made.
    port.join();
    EXPECT_EQ(m_gui.Pump(3), 3);
    ASSERT_EQ(dialog->Columns().size(), 1u);
    EXPECT_EQ(Text(Cell(0, 0), "TrNoValue"), "51");
    EXPECT_EQ(sounds.size(), 3u);
}

TEST_F(TestDialogTest, StartWhileARaceHoldsTheHardwareIsRefused)
{
    // The race client takes the hardware first, so Start must show the message, leave the buttons
    // as they were and not displace the race.
    rig.controller->Connect(cRace, [](uint8_t, int32_t, uint32_t, uint16_t) {});
    dialog->findChild<QPushButton*>("StartBtn")->click();
    EXPECT_FALSE(dialog->IsStarted());
    EXPECT_TRUE(dialog->findChild<QPushButton*>("StartBtn")->isEnabled());
    EXPECT_FALSE(dialog->findChild<QPushButton*>("StopBtn")->isEnabled());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Timing hardware is already in use."});
    EXPECT_EQ(rig.controller->GetClient(), cRace);
    rig.controller->Disconnect(cRace);
}

TEST_F(TestDialogTest, ClearWhileStartedLeavesOneEmptyColumnAndTestingGoesOn)
{
    dialog->StartBtnClick();
    Hit(31);
    Hit(41);
    dialog->findChild<QPushButton*>("ClearBtn")->click();
    ASSERT_EQ(dialog->Columns().size(), 1u);
    for (int row = 0; row < 10; ++row)
        EXPECT_FALSE(Cell(0, row)->IsUsed());
    EXPECT_TRUE(dialog->IsStarted());
    // With 31 cleared, row 0 of the first column is free again, so 41 lands there instead of in a
    // second column.
    Hit(41);
    EXPECT_EQ(Text(Cell(0, 0), "TrNoValue"), "41");
}

TEST_F(TestDialogTest, ClosingWhileStartedReleasesTheHardware)
{
    dialog->StartBtnClick();
    ASSERT_FALSE(rig.controller->IsFree());
    // Closing does the work of Stop as well: the controller is released and no message box
    // appears.
    dialog->reject();
    EXPECT_FALSE(dialog->IsStarted());
    EXPECT_TRUE(rig.controller->IsFree());
    EXPECT_TRUE(m_boxes.Shown().empty());
}
} // namespace
