/*
 * Drives the practice screen from simulated passings and button actions to the texts, colours,
 * message boxes and printouts that result. The first tests check the plain rules for laying out
 * laps and reading times; the rest share a fixture that joins a real practice timer and display
 * manager to a screen in its own window. A passing enters through the timer, becomes a display
 * request on the display manager and ends as a redraw run on the test thread. Grid contents may
 * therefore be read only after the fixture has drained both queues, which its passing helper does
 * itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <memory>
#include <mutex>

#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Components/KvtGridData.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/ThreadDatabase.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/PracticeResultsPrintForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/FontInfo.h"
#include "Frames/PracticeFrame.h"
#include "Frames/PracticeScreenRules.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "Platform/PlatformTime.h"
#include "Timing/DisplayManager.h"
#include "Timing/PracticeTimer.h"
#include "support/ControllerRig.h"
#include "support/FreshMeeting.h"
#include "support/ManualClock.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestGuiRunner.h"

namespace {

using Strings = std::vector<std::string>;

// ---- Rules ----

TEST(PracticeScreenRulesTest, LapsStandInColumnPairsOfAtLeastTheVisibleRows)
{
    // Rows grow only when seven column pairs no longer hold the laps: 70 laps fill 7 x 10, while
    // 71 need 11 rows. Fewer laps, or none, still give the visible count.
    EXPECT_EQ(PracticeLapRows(15, 10), 10);
    EXPECT_EQ(PracticeLapRows(70, 10), 10);
    EXPECT_EQ(PracticeLapRows(71, 10), 11);
    EXPECT_EQ(PracticeLapRows(0, 10), 10);
    struct Case
    {
        int lap, rows, lapCol, row;
    };
    // A pair takes three grid columns and laps run down before they run across. Lap 71 in 11 rows
    // has index 70: 70 / 11 = 6 gives column 18, and the remainder 4 gives row 5, as row 0 holds
    // the titles.
    for (const Case& c :
         {Case{1, 10, 0, 1}, Case{10, 10, 0, 10}, Case{11, 10, 3, 1}, Case{15, 10, 3, 5}, Case{71, 11, 18, 5}}) {
        SCOPED_TRACE(c.lap);
        PracticeLapCell cell = GetPracticeLapCell(c.lap, c.rows);
        EXPECT_EQ(cell.lapCol, c.lapCol);
        EXPECT_EQ(cell.row, c.row);
    }
}

// A bare number has no fixed unit: "5" is five seconds as a minimum lap but five minutes as a run
// gap, and a best run of "2", "10" or "300" is read as hours, minutes or seconds. Units that are
// written out decide for themselves, so "1h2m3s" is 3600 + 120 + 3 = 3723. Text that cannot be
// read, such as the wrongly ordered "2s1m", gives 0.
TEST(PracticeScreenRulesTest, ABareNumberIsReadByTheBoxLimits)
{
    struct Case
    {
        PracticeRuleBox box;
        const char* text;
        int seconds;
    };
    for (const Case& c : {Case{PracticeRuleBox::MinLap, "5", 5}, Case{PracticeRuleBox::MinLap, "1h", 3600},
                          Case{PracticeRuleBox::BestRun, "2", 7200}, Case{PracticeRuleBox::BestRun, "10", 600},
                          Case{PracticeRuleBox::BestRun, "300", 300}, Case{PracticeRuleBox::BestRun, "1h2m3s", 3723},
                          Case{PracticeRuleBox::RunGap, "0", 0}, Case{PracticeRuleBox::RunGap, "5", 300},
                          Case{PracticeRuleBox::RunGap, "45", 45}, Case{PracticeRuleBox::RunGap, "2s1m", 0},
                          Case{PracticeRuleBox::RunGap, "", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParsePracticeRule(c.box, c.text), c.seconds);
    }
}

// ---- The screen ----

class RecordingPracticeOutput : public IPracticeResultsOutput
{
public:
    // Notes what would be printed and reports success, so a test can compare the order and kind of
    // the printouts without a printer.
    bool OutputPracticeSession(const OutputDestination&, const std::vector<DriverPracticeData>& drivers) override
    {
        printed.push_back("summary of " + std::to_string(drivers.size()));
        return true;
    }
    bool OutputPracticeDriver(const OutputDestination&, const DriverPracticeData& driver) override
    {
        printed.push_back("laps of " + std::to_string(driver.GetTransponder()));
        return true;
    }
    Strings printed;
};

// Keeps only the start and stop calls; passings and drawing are ignored so that the list stays the
// same however many redraws a test causes. The lock is needed because the display manager calls
// the sink from its own thread while the test reads the list.
class RecordingPracticeDisplay : public IPracticeDisplaySink
{
public:
    void Start() override { Add("start"); }
    void DriverPassed(uint32_t) override {}
    void Draw() override {}
    void Clear() override {}
    void Stop() override { Add("stop"); }
    // Returns a copy made under the lock, so the caller can compare it while further calls come
    // in.
    Strings Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }

private:
    void Add(const char* call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }
    std::mutex m_lock;
    Strings m_calls;
};

// The screen shown in a window of its own, on a practice timer and a display manager of its own,
// with a Vostok decoder simulated on COM1; the test thread plays the GUI thread.
class PracticeScreenTest : public FreshMeetingTest
{
protected:
    // Builds from the bottom up: defaults first, then hardware and GUI thread, then the timer that
    // uses them, and last the screen that reads the timer. LoadSettings runs after SetDefaults, so
    // the timer starts from the default rules whatever an earlier test stored.
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        ThreadDatabase::GetOrCreate()->ClearForTesting();
        Settings::Get().SetDefaults();
        rig.settings.SetDefaults();
        rig.controller->SelectHardware(eDecoderVostok, 1);
        pVisualThread = new VisualThread();
        // Redraws are posted to the thread named here, and only this thread pumps them in Drain.
        pVisualThread->SetGuiThreadId(GetCurrentThreadId());
        // Remembered so that TearDown can tell whether this test caused any assertion report.
        m_reports = GetAssertionReportCount();
        SetPracticeResultsOutput(output);
        displays.SetPracticeDisplaySink(display);

        PracticeTimer::Dependencies dependencies;
        dependencies.controller = rig.controller.get();
        dependencies.settings = &Settings::Get();
        dependencies.displayManager = &displays;
        dependencies.playSound = [](uint8_t) {};
        timer = std::make_unique<PracticeTimer>(dependencies);
        timer->LoadSettings();
        window = std::make_unique<QWidget>();
        // The height matters: tests that read the second or third lap from the first column pair
        // need at least that many visible lap rows.
        window->resize(900, 640);
        // The window is the Qt parent and deletes the screen, so the raw pointer must not be used
        // after the window is reset.
        screen = new TPracticeScr(window.get(), {timer.get(), &displays, &Settings::Get()});
        ApplicationDialogDependencies dialogDeps;
        dialogDeps.hardware = rig.controller.get();
        CreateApplicationDialogs(window.get(), dialogDeps);
        screen->resize(900, 640);
        // Shown, but no events are processed: Qt paints with threads of its own that ThreadSanitizer
        // cannot follow, so keys and focus changes are played through the screen's actions and exit
        // handlers.
        window->show();
        screen->ShowScreen();
    }
    // The order follows who uses whom. The timer stops and pending redraws run while the screen
    // still exists; the window then goes before the timer it points to, and the GUI queue goes
    // after a second drain. The recording output is taken out of its global place so that it does
    // not reach the next test.
    void TearDown() override
    {
        if (timer->IsRunning())
            timer->Stop();
        Drain();
        window.reset();
        Drain();
        timer.reset();
        delete pVisualThread;
        pVisualThread = nullptr;
        SetPracticeResultsOutput(nullptr);
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
        FreshMeetingTest::TearDown();
    }

    // Runs every display request posted so far and every redraw it posted to the GUI thread.
    void Drain()
    {
        // The display manager goes first because its requests post the redraws; in the other order
        // the GUI queue could look empty too early.
        ASSERT_TRUE(displays.WaitUntilIdle(5000));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The test thread is the one that runs the redraws, so it polls with a zero wait and pumps
        // in between; a blocking wait here would hold up the very work it waits for. The deadline
        // turns a hang into an end after five seconds.
        while (!pVisualThread->WaitUntilIdle(0) && std::chrono::steady_clock::now() < deadline)
            m_gui.Pump(1, std::chrono::milliseconds(10));
    }
    // A passing as the decoder's port thread hands it over, run through to the screen; practice
    // is started first, so the screen's lap hook is in place.
    void Pass(uint32_t transponder, uint32_t time, uint8_t strength = 70)
    {
        if (!timer->IsRunning())
            Go();
        // Times are in hundredths of a second: passings at 1000 and 4125 make a lap of 31.25. The
        // default strength of 70 lies in the green range of the gauge.
        timer->OnPassing(cHitSourceDecoder, transponder, time, strength, 0);
        Drain();
    }
    void Go()
    {
        screen->StartBtnClick();
        ASSERT_TRUE(timer->IsRunning());
    }
    template <typename T> T* Find(const char* name)
    {
        // Widgets are found by object name, so the names are part of what is tested. A missing one
        // is reported with its name and null is returned, because EXPECT does not end the test.
        T* widget = screen->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // "name|laps|fastest" of the data rows that hold a driver.
    Strings Rows()
    {
        Strings rows;
        TKVTStringGrid* grid = screen->CarsGrid();
        // Starts below the title row. Empty rows carry a position number too, so the object stored
        // in column 0, not the text, tells whether a row holds a driver.
        for (int row = 1; row < grid->RowCount(); ++row)
            if (grid->Data().Object(0, row) != 0)
                rows.push_back(grid->Cell(1, row) + "|" + grid->Cell(2, row) + "|" + grid->Cell(9, row));
        return rows;
    }
    // Leaves a rule box with a text typed in.
    void Type(QLineEdit* box, const char* text)
    {
        // The focus moves to the grid before the exit handler is called by hand, so a test can see
        // whether a refusal brings it back to the box.
        box->setFocus();
        box->setText(text);
        screen->CarsGrid()->setFocus();
        TriggerOnExit(box);
    }
    // A key of the screen's own menu.
    void Key(const char* menuItem) { Find<QAction>(menuItem)->trigger(); }
    Strings BoxTexts()
    {
        Strings texts;
        // The list grows through the whole test unless Clear is called, so later checks in a test
        // include earlier boxes.
        for (const MessageBoxRequest& box : boxes.Shown())
            texts.push_back(box.caption + ": " + box.text);
        return texts;
    }
    void Select(int row) { screen->CarsGrid()->SetCurrentCell(0, row); }

    ManualClock clock;
    ControllerRig rig{decsim::SerialProtocol::Vostok};
    // Declared before the timer and the window, which hold pointers to it, so it is destroyed
    // after them.
    DisplayManager displays;
    std::shared_ptr<RecordingPracticeOutput> output = std::make_shared<RecordingPracticeOutput>();
    std::shared_ptr<RecordingPracticeDisplay> display = std::make_shared<RecordingPracticeDisplay>();
    std::unique_ptr<PracticeTimer> timer;
    std::unique_ptr<QWidget> window;
    TPracticeScr* screen = nullptr;
    TestGuiRunner m_gui;
    ScriptedMessageBox boxes;
    ScriptedModalRunner dialogs;
    int m_reports = 0;
};

TEST_F(PracticeScreenTest, ControlsCarryTheirNamesCaptionsAndHints)
{
    struct Button
    {
        const char* name;
        const char* caption;
        const char* hint;
        bool enabled;
    };
    for (const Button& b :
         {Button{"StopBtn", "S&top", "Stops timing practice", false},
          Button{"StartBtn", "&Go", "Starts timing practice", true},
          Button{"DockDriverFastestLapBtn", "Dock Best Lap", "Dock best lap for selected driver", true},
          Button{"ClearResultsBtn", "C&lear All", "Clears all practice results", true},
          Button{"PrintBtn", "&Print", "Prints practice results", true}}) {
        SCOPED_TRACE(b.name);
        QToolButton* button = Find<QToolButton>(b.name);
        ASSERT_NE(button, nullptr);
        // The caption is read from the action behind the button, with its "&" shortcut mark; the
        // hint and the enabled state are read from the button itself.
        EXPECT_EQ(button->defaultAction()->text().toStdString(), b.caption);
        EXPECT_EQ(button->toolTip().toStdString(), b.hint);
        EXPECT_EQ(button->isEnabled(), b.enabled);
    }
    Strings keys;
    for (const char* item : {"StopMenuItem", "GoMenuItem", "PrintMenuItem", "ClearMenuItem"})
        keys.push_back(Find<QAction>(item)->text().toStdString() + " " +
                       Find<QAction>(item)->shortcut().toString().toStdString());
    EXPECT_EQ(keys, (Strings{"S&top Ctrl+T", "&Go Ctrl+G", "&Print Ctrl+P", "C&lear Ctrl+L"}));
    TKVTStringGrid* cars = screen->CarsGrid();
    Strings titles;
    std::vector<int> widths;
    for (int col = 0; col < cars->ColCount(); ++col) {
        titles.push_back(cars->Cell(col, 0));
        widths.push_back(cars->ColWidth(col));
    }
    // The number in "Best10" is the count of laps averaged and follows the settings, as the
    // sorting test shows with 3.
    EXPECT_EQ(titles, (Strings{"Pos", "Driver", "Laps", "Last", "Last Run", "Best10", "Best", "Best Run", "Best10",
                               "Best", "Tr"}));
    EXPECT_EQ(widths, (std::vector<int>{25, 120, 30, 45, 75, 45, 45, 75, 45, 45, 25}));
    // One title row and ten rows, numbered although no driver is present.
    EXPECT_EQ(cars->RowCount(), 11);
    EXPECT_EQ(cars->Cell(0, 10), "10");
    EXPECT_EQ(cars->Data().ColData(4)->backColour, 0xE3F9DB);
    EXPECT_EQ(cars->Data().ColData(7)->backColour, 0xCEE7FF);
    TKVTStringGrid* laps = screen->DriverLapsGrid();
    // Seven pairs of lap and time with a spacer between neighbours: 7 x 2 + 6 = 20. Column 2 is
    // such a spacer, so it adds nothing to the joined titles below.
    EXPECT_EQ(laps->ColCount(), 20);
    EXPECT_EQ(laps->Cell(0, 0) + laps->Cell(1, 0) + laps->Cell(2, 0) + laps->Cell(19, 0), "LapTimeTime");
    QComboBox* sortBy = Find<QComboBox>("SortByCombo");
    ASSERT_EQ(sortBy->count(), 2);
    EXPECT_EQ(sortBy->itemText(0), "Best Lap");
    EXPECT_EQ(sortBy->itemText(1), "Best 10 Laps");
    EXPECT_EQ(sortBy->currentText(), "Best Lap");
    // The defaults are shown in their largest whole unit, 300 seconds as "5m" and 120 as "2m".
    EXPECT_EQ(Find<QLineEdit>("MinLapBox")->text(), "5s");
    EXPECT_EQ(Find<QLineEdit>("BestRunBox")->text(), "5m");
    EXPECT_EQ(Find<QLineEdit>("MinRunGapEdit")->text(), "2m");
    EXPECT_FALSE(Find<QCheckBox>("LapBeepsCheck")->isChecked()) << "off by default";
    EXPECT_EQ(Find<QGroupBox>("SettingsGroup")->title(), "Settings");
    EXPECT_EQ(Find<QMenu>("DriversLapsGridPopupMenu")->actions().at(0)->text(), "Copy to Clipboard");

    TPracticeResultsPrintDlg* print = PracticeResultsPrintDlg;
    EXPECT_EQ(print->windowTitle(), "Select Results");
    EXPECT_TRUE(print->findChild<QRadioButton*>("ResultsSummaryRadio")->isChecked());
    EXPECT_EQ(print->findChild<QRadioButton*>("DetailedResultsRadio")->text(), "Lap times for selected driver");
    screen->HideScreen();
    EXPECT_FALSE(Find<QWidget>("ToolBar1")->isEnabled());
}

TEST_F(PracticeScreenTest, PassingsFillTheGridAndThePassingDriverIsBlueAndMarked)
{
    AddMember(1, "Ann Archer", 0, 50, 2000001);
    Go();
    // The first passing only starts the clock and counts no lap; the one at 4125 completes the
    // first.
    Pass(2000001, 1000);
    Pass(2000002, 1100, 7);
    Pass(2000001, 4125);
    // The arrows mark the last car to pass. A transponder without a member is shown by its number,
    // and a car without a lap stands below one that has a lap.
    EXPECT_EQ(Rows(), (Strings{"Ann Archer <<<<<<|1|31.25", "Tr: 2000002|0|0.00"}));
    TKVTStringGrid* grid = screen->CarsGrid();
    // A TColor holds blue in its high byte, so 0xFF0000 is blue and not red.
    EXPECT_EQ(grid->GetFontColor(1, 1), 0xFF0000);
    EXPECT_EQ(grid->GetFontColor(1, 2), clWindowText);
    // The last run is shown as its laps and its total time, here one lap of 31.25.
    EXPECT_EQ(grid->Cell(4, 1), " 1 / 31.25");
    // The strength gauge of the race screen: green from 60, red below 30 with 1-14 shown as 15.
    ASSERT_TRUE(grid->Data().CellData(10, 1)->barShown);
    EXPECT_EQ(grid->Data().CellData(10, 1)->barColour, static_cast<TColor>(RGBColour(0, 128, 0)));
    EXPECT_EQ(grid->Data().CellData(10, 1)->barPercent, 70);
    ASSERT_TRUE(grid->Data().CellData(10, 2)->barShown);
    EXPECT_EQ(grid->Data().CellData(10, 2)->barColour, static_cast<TColor>(RGBColour(255, 0, 0)));
    EXPECT_EQ(grid->Data().CellData(10, 2)->barPercent, 15);
    // 4200 - 1100 gives 31.00, which beats 31.25, so this car moves to the top and takes the
    // arrows. Ann drops to row 2 and must lose the blue there.
    Pass(2000002, 4200);
    EXPECT_EQ(Rows(), (Strings{"Tr: 2000002 <<<<<<|1|31.00", "Ann Archer|1|31.25"}));
    EXPECT_EQ(grid->GetFontColor(1, 2), clWindowText);

    screen->StopBtnClick();
    EXPECT_FALSE(timer->IsRunning());
    EXPECT_TRUE(Find<QToolButton>("StartBtn")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("StopBtn")->isEnabled());
    Drain();
    // Read only after the drain, as the stop call reaches the sink through the display manager.
    EXPECT_EQ(display->Calls(), (Strings{"start", "stop"}));
}

TEST_F(PracticeScreenTest, GoWhileARaceHoldsTheHardwareShowsCode14AndGoStaysEnabled)
{
    // Reserving the hardware for the race client stands in for a running race, which makes the
    // start fail.
    rig.controller->Reserve(TimingHardwareControllerClient_Race);
    Key("GoMenuItem");
    EXPECT_EQ(BoxTexts(), (Strings{"Error: Timing hardware is already in use."}));
    EXPECT_TRUE(Find<QToolButton>("StartBtn")->isEnabled());
    EXPECT_FALSE(Find<QToolButton>("StopBtn")->isEnabled());
    EXPECT_FALSE(timer->IsRunning());
    boxes.Clear();
    Key("StopMenuItem"); // Stop is disabled: the key does nothing
    EXPECT_EQ(BoxTexts(), Strings{});
    rig.controller->Release(TimingHardwareControllerClient_Race);
}

TEST_F(PracticeScreenTest, RuleBoxesApplyOnLeavingAndARefusalRestoresTheValueInForce)
{
    QLineEdit* bestRun = Find<QLineEdit>("BestRunBox");
    QLineEdit* minLap = Find<QLineEdit>("MinLapBox");
    QLineEdit* runGap = Find<QLineEdit>("MinRunGapEdit");
    struct Case
    {
        QLineEdit* box;
        const char* text;
        uint32_t bestRun, minLap, runGap;
        const char* shown;
    };
    // The cases build on each other: each row lists all three rules after its own change, so the
    // best run of 300 from the third case must survive the last two.
    for (const Case& c : {Case{bestRun, "2", 7200, 5, 120, "2h"}, Case{bestRun, "10", 600, 5, 120, "10m"},
                          Case{bestRun, "300", 300, 5, 120, "5m"}, Case{runGap, "5", 300, 5, 300, "5m"},
                          Case{minLap, "12", 300, 12, 300, "12s"}}) {
        SCOPED_TRACE(c.text);
        Type(c.box, c.text);
        EXPECT_EQ(timer->GetBestRun(), c.bestRun);
        EXPECT_EQ(timer->GetMinLap(), c.minLap);
        EXPECT_EQ(timer->GetMinRunGap(), c.runGap);
        // The box is rewritten from the value in force, so "300" comes back as "5m".
        EXPECT_EQ(c.box->text().toStdString(), c.shown);
    }
    EXPECT_EQ(Settings::Get().GetPracticeBestRunTime(), 300u);
    EXPECT_EQ(BoxTexts(), Strings{});

    // "1h" can be read as 3600 seconds, as the rules test shows, but this box does not accept so
    // long a lap. The 12 seconds set above stay in the timer and return to the box.
    Type(minLap, "1h");
    EXPECT_EQ(BoxTexts(), (Strings{"Error: 1h is not a valid time."}));
    EXPECT_EQ(minLap->text(), "12s");
    EXPECT_EQ(timer->GetMinLap(), 12);
    EXPECT_EQ(window->focusWidget(), minLap) << "the refused box takes the focus back";
    boxes.Clear();
    // The message names the value as read, "0s", and not the text typed.
    Type(runGap, "0");
    EXPECT_EQ(BoxTexts(), (Strings{"Error: 0s is not a valid time."}));
    EXPECT_EQ(runGap->text(), "5m");
}

TEST_F(PracticeScreenTest, LapBeepsAndSortBy)
{
    QCheckBox* beeps = Find<QCheckBox>("LapBeepsCheck");
    beeps->click();
    EXPECT_EQ(Settings::Get().GetPracticeLapBeeps(), 0);
    beeps->click();
    EXPECT_EQ(Settings::Get().GetPracticeLapBeeps(), 2);

    // The laps are 30.00, 40.00 and 30.00, so this driver has the best single lap but averages
    // 100.00 / 3 = 33.33.
    for (uint32_t time : {1000u, 4000u, 8000u, 11000u})
        Pass(11, time); // fastest 30.00, best three 33.33
    for (uint32_t time : {1000u, 4100u, 7200u, 10300u})
        Pass(12, time); // fastest 31.00, best three 31.00
    EXPECT_EQ(Rows(), (Strings{"Tr: 11|3|30.00", "Tr: 12 <<<<<<|3|31.00"})) << "by best lap";
    // Each driver has three laps, so the average is taken over three to match.
    Settings::Get().SetLapCntToAveForBestNLaps(3);
    QComboBox* sortBy = Find<QComboBox>("SortByCombo");
    sortBy->setCurrentIndex(1);
    // The change handler is called directly after the index is set, in place of a choice made by
    // the user.
    screen->SortByComboChange();
    EXPECT_EQ(timer->GetSortType(), eSortOnAverageLaps);
    EXPECT_EQ(Settings::Get().GetPracticeSortType(), eSortOnAverageLaps);
    // 31.00 now beats 33.33. The last figure in a row is still the fastest lap, so the order no
    // longer follows it.
    EXPECT_EQ(Rows(), (Strings{"Tr: 12 <<<<<<|3|31.00", "Tr: 11|3|30.00"}));
    sortBy->setCurrentIndex(0);
    screen->SortByComboChange();
    EXPECT_EQ(Rows(), (Strings{"Tr: 11|3|30.00", "Tr: 12 <<<<<<|3|31.00"}));
    // Activating the screen brings the column titles up to date with the changed lap count.
    screen->ActivateScreen();
    EXPECT_EQ(screen->CarsGrid()->Cell(5, 0), "Best3");
    EXPECT_EQ(screen->CarsGrid()->Cell(8, 0), "Best3");
}

TEST_F(PracticeScreenTest, ASelectedDriverShowsTheirLapsAndCopiesThemInLapOrder)
{
    AddMember(3, "Cy Cole", 0, 50, 2000003);
    // Differences of 3125 and 3090 give the laps 31.25 and 30.90; the passing at 10215 later adds
    // 30.00.
    Pass(2000003, 1000);
    Pass(2000003, 4125);
    Pass(2000003, 7215);
    Select(1);
    EXPECT_EQ(screen->SelectedTransponder(), 2000003u);
    EXPECT_EQ(Find<QLineEdit>("DriverDetailsLabel")->text(), "Cy Cole - 2000003");
    TKVTStringGrid* laps = screen->DriverLapsGrid();
    EXPECT_EQ(laps->Cell(0, 1) + " " + laps->Cell(1, 1) + " " + laps->Cell(0, 2) + " " + laps->Cell(1, 2),
              "1 31.25 2 30.90");
    EXPECT_EQ(laps->GetFontColor(1, 2), 0x008000) << "the fastest lap is green";
    EXPECT_EQ(laps->GetFontColor(1, 1), clWindowText);
    // With so few laps the grid has as many rows as are visible, and at least one, besides the
    // title row.
    EXPECT_EQ(laps->RowCount() - 1, std::max(screen->VisibleLapRows(), 1));

    QApplication::clipboard()->clear();
    QAction* copy = Find<QAction>("CopyDriverLapsToClipboard");
    EXPECT_EQ(copy->shortcut(), QKeySequence("Ctrl+C"));
    copy->trigger();
    // Only the times are copied, one to a line with CR LF endings, without lap numbers or titles.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "31.25\r\n30.90\r\n");

    // Its next lap redraws the laps shown; another car's does not change the selection.
    Pass(2000003, 10215);
    EXPECT_EQ(laps->Cell(1, 3), "30.00");
    Pass(2000004, 10300);
    EXPECT_EQ(screen->SelectedTransponder(), 2000003u);
}

TEST_F(PracticeScreenTest, AClickOnTheRowThatStartsCurrentSelectsItsDriver)
{
    AddMember(3, "Cy Cole", 0, 50, 2000003);
    AddMember(4, "Di Dunn", 0, 50, 2000004);
    Pass(2000003, 1000);
    Pass(2000003, 4125);
    Pass(2000004, 5000);
    TKVTStringGrid* cars = screen->CarsGrid();
    // Row 1 is current from the start although no driver is selected. A click there changes no
    // current row, so selection must not depend on such a change alone.
    ASSERT_EQ(cars->Row(), 1);
    ASSERT_EQ(screen->SelectedTransponder(), 0u);
    auto click = [&](int col, int row) {
        // The grid's viewport receives the mouse, and the middle of the cell keeps the click clear
        // of the grid lines.
        QTest::mouseClick(cars->viewport(), Qt::LeftButton, Qt::NoModifier, cars->CellRect(col, row).center());
    };
    click(1, 1);
    EXPECT_EQ(screen->SelectedTransponder(), 2000003u);
    EXPECT_EQ(Find<QLineEdit>("DriverDetailsLabel")->text(), "Cy Cole - 2000003");
    click(1, 2);
    EXPECT_EQ(screen->SelectedTransponder(), 2000004u);
    click(2, 1);
    EXPECT_EQ(screen->SelectedTransponder(), 2000003u);
}

TEST_F(PracticeScreenTest, DockBestLapAsksAndDocksTheSelectedDriverOnly)
{
    // The laps are 30.00 and 25.00, so docking the best one must leave a single lap of 30.00.
    Pass(21, 1000);
    Pass(21, 4000);
    Pass(21, 6500);
    // An empty row: nothing happens. (The title row cannot become the current row.)
    Select(5);
    screen->DockDriverFastestLapBtnClick();
    EXPECT_EQ(BoxTexts(), Strings{});

    Select(1);
    // The answer is set before the click because the question is asked, and answered, within it.
    boxes.SetNextAnswer(IDNO);
    screen->DockDriverFastestLapBtnClick();
    EXPECT_EQ(Rows(), (Strings{"Tr: 21 <<<<<<|2|25.00"}));
    boxes.SetNextAnswer(IDYES);
    screen->DockDriverFastestLapBtnClick();
    EXPECT_EQ(BoxTexts(), (Strings{"Confirm: Dock best lap for Tr: 21?", "Confirm: Dock best lap for Tr: 21?"}));
    // Docking changes the results at once but the grid only through a posted redraw.
    Drain();
    EXPECT_EQ(Rows(), (Strings{"Tr: 21 <<<<<<|1|30.00"}));
    EXPECT_EQ(screen->DriverLapsGrid()->Cell(1, 1), "30.00");
    // The second lap row must be emptied, not left showing the docked lap.
    EXPECT_EQ(screen->DriverLapsGrid()->Cell(1, 2), "");
}

TEST_F(PracticeScreenTest, ClearAllKeepsTheRowsWithoutNamesOrSelection)
{
    Pass(31, 1000);
    Pass(32, 1000);
    Select(1);
    // Answering No leaves both drivers in place; the same question comes again from the menu key
    // below.
    boxes.SetNextAnswer(IDNO);
    screen->ClearResultsBtnClick();
    EXPECT_EQ(Rows().size(), 2u);
    boxes.SetNextAnswer(IDYES);
    Key("ClearMenuItem");
    Drain();
    // Round brackets build a list of two equal texts, one for each time the question was asked.
    EXPECT_EQ(BoxTexts(), (Strings(2, "Confirm: Are you sure you want to delete all practice results?")));
    EXPECT_EQ(Rows(), Strings{});
    TKVTStringGrid* grid = screen->CarsGrid();
    EXPECT_EQ(grid->RowCount(), 11);
    // The position numbers stay while names, gauges and the selection go.
    EXPECT_EQ(grid->Cell(0, 2), "2");
    EXPECT_EQ(grid->Cell(1, 1), "");
    EXPECT_FALSE(grid->Data().CellData(10, 1)->barShown);
    EXPECT_EQ(screen->SelectedTransponder(), 0u);
    EXPECT_EQ(grid->Selection().Top, -1);
    EXPECT_EQ(Find<QLineEdit>("DriverDetailsLabel")->text(), "");
}

TEST_F(PracticeScreenTest, PrintChoosesSummaryOrTheSelectedDriversLaps)
{
    Pass(41, 1000);
    Pass(41, 4000);
    // Installs what happens when the print dialog opens: tick the given choice, then press OK. The
    // script stays in force until the next one replaces it, so one call can serve several prints.
    auto choose = [&](const char* radio) {
        dialogs.SetScript("PracticeResultsPrintDlg", [radio](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(radio)->setChecked(true);
            dialog.findChild<QPushButton*>("OkBtn")->click();
        });
    };
    choose("DetailedResultsRadio");
    // Without a selected driver the detailed choice ends in an error box and nothing reaches the
    // output.
    screen->PrintBtnClick();
    EXPECT_EQ(BoxTexts(), (Strings{"Error: Select a driver first"}));
    EXPECT_EQ(boxes.Shown().at(0).icon, MessageBoxIcon::Error);
    EXPECT_EQ(output->printed, Strings{});

    Select(1);
    // The script for detailed results is still in place, and with a driver selected it now prints.
    screen->PrintBtnClick();
    choose("ResultsSummaryRadio");
    screen->PrintBtnClick();
    dialogs.SetScript("PracticeResultsPrintDlg",
                      [](QDialog& dialog) { dialog.findChild<QPushButton*>("CancelBtn")->click(); });
    screen->PrintBtnClick();
    // Three dialogs were opened after the selection, but the cancelled one adds no entry.
    EXPECT_EQ(output->printed, (Strings{"laps of 41", "summary of 1"}));
    EXPECT_TRUE(PracticeResultsPrintDlg->findChild<QRadioButton*>("ResultsSummaryRadio")->isChecked());
}

} // namespace
