// The Race screen over a race timer, lap counter and display manager of its own on the manual
// clock (RaceTimerRig.h); the test thread plays the GUI thread and pumps what the requests post.
#include "RaceTimer/RaceTimerRig.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include "Archive/Archive.h"
#include "Components/KVTStringGrid.h"
#include "Components/ToolListButton.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/LiveTransponderAssignForm.h"
#include "Forms/RaceControlForms.h"
#include "Foundation/Fibre.h"
#include "Frames/RaceFrame.h"
#include "Frames/RaceScreenRules.h"
#include "Platform/PlatformTime.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestGuiRunner.h"

namespace {

using Strings = std::vector<std::string>;

// ---- Rules ----

TEST(RaceScreenRulesTest, LampsGoOutInPairsFromTheTopInTheLastTenSecondsOfACountdown)
{
    struct Case
    {
        uint8_t state;
        uint32_t seconds;
        int32_t colour;
        int lit;
    };
    // The countdown rows fit (seconds + 1) / 2, capped at 5: 9 gives 5, 8 and 7 give 4, 3 gives 2,
    // 2 and 1 give 1, and 0 gives none. In the cases for the other states all five rows stay lit,
    // even with 5 seconds left in state 4, so the seconds count in state 2 alone.
    for (const Case& c :
         {Case{1, 0, cLampRed, 5}, Case{2, 30, cLampYellow, 5}, Case{2, 10, cLampYellow, 5}, Case{2, 9, cLampYellow, 5},
          Case{2, 8, cLampYellow, 4}, Case{2, 7, cLampYellow, 4}, Case{2, 3, cLampYellow, 2},
          Case{2, 2, cLampYellow, 1}, Case{2, 1, cLampYellow, 1}, Case{2, 0, cLampYellow, 0}, Case{3, 0, cLampGreen, 5},
          Case{4, 5, cLampGreen, 5}, Case{0, 0, cLampGrey, 5}}) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.seconds));
        RaceLamps lamps = GetRaceLamps(c.state, c.seconds);
        EXPECT_TRUE(lamps.valid);
        EXPECT_EQ(lamps.colour, c.colour);
        EXPECT_EQ(lamps.litRows, c.lit);
    }
    // An unknown state is reported through the valid flag, so a caller has to check it before
    // using the colour.
    EXPECT_FALSE(GetRaceLamps(5, 0).valid);
    // One lit row is the bottom one.
    EXPECT_FALSE(IsLampRowLit(3, 1));
    // Rows are numbered from 0 at the top, so a row is lit when it is at least 5 minus the lit
    // count. With one lit row that is row 4 and not row 3; with five it starts at row 0.
    EXPECT_TRUE(IsLampRowLit(4, 1));
    EXPECT_TRUE(IsLampRowLit(0, 5));
}

TEST(RaceScreenRulesTest, ButtonsFollowTheDisplayState)
{
    struct Case
    {
        uint8_t state;
        bool stop, go, raceRound, transponder, valid;
    };
    // Go stays enabled in state 2, while the countdown runs, and the transponder button works in
    // state 3 alone. State 0 is not valid here although GetRaceLamps accepts it and answers grey,
    // so the two rules must not share one validity check.
    for (const Case& c : {Case{1, false, true, true, false, true}, Case{2, true, true, true, false, true},
                          Case{3, true, false, false, true, true}, Case{4, true, false, false, false, true},
                          Case{0, false, false, false, false, false}, Case{9, false, false, false, false, false}}) {
        SCOPED_TRACE(int(c.state));
        RaceButtonStates s = GetRaceButtonStates(c.state);
        EXPECT_EQ(s.stop, c.stop);
        EXPECT_EQ(s.go, c.go);
        EXPECT_EQ(s.raceRound, c.raceRound);
        EXPECT_EQ(s.transponder, c.transponder);
        EXPECT_EQ(s.valid, c.valid);
    }
}

TEST(RaceScreenRulesTest, TextsAndReadings)
{
    // The switch happens at exactly 30 seconds of state 3, to gaps in a final and to predictions
    // in the other round types. 29 and 31 both give eAuxNone, which means leave the column alone,
    // so a column picked by hand later in the race is not taken away again.
    EXPECT_EQ(GetAutomaticAuxMode(3, 30, eQualifyingRound), eAuxPredictions);
    EXPECT_EQ(GetAutomaticAuxMode(3, 30, ePracticeRound), eAuxPredictions);
    EXPECT_EQ(GetAutomaticAuxMode(3, 30, eFinalRound), eAuxGaps);
    EXPECT_EQ(GetAutomaticAuxMode(3, 29, eQualifyingRound), eAuxNone);
    EXPECT_EQ(GetAutomaticAuxMode(3, 31, eFinalRound), eAuxNone);
    EXPECT_EQ(GetAutomaticAuxMode(2, 30, eQualifyingRound), eAuxNone);

    uint8_t order[100];
    // 255 marks an empty grid position. The other values are car indexes from 0, so 2, 0 and 9
    // read as cars 3, 1 and 10. Positions 0, 5 and 99 check that gaps leave no stray separators
    // and that the last entry is still read.
    std::fill(std::begin(order), std::end(order), 255);
    EXPECT_EQ(StartOrderText(order, 100), "");
    order[0] = 2;
    order[5] = 0;
    order[99] = 9;
    EXPECT_EQ(StartOrderText(order, 100), "3 - 1 - 10");

    // 303 is 5 * 60 + 3. 3723 is 3600 + 2 * 60 + 3, and the hours appear once there are any,
    // without a leading zero. The hundredths below keep two decimals, so 5 must read 0.05 and not
    // 0.5.
    EXPECT_EQ(RaceClockText(303), "05:03");
    EXPECT_EQ(RaceClockText(3723), "1:02:03");
    EXPECT_EQ(RaceHundredthsText(3125), "31.25");
    EXPECT_EQ(RaceHundredthsText(5), "0.05");
    // The flag earns the improved colour together with 2 but not with 0, so a car in state 0 stays
    // plain whatever the flag says.
    EXPECT_EQ(RaceRowColour(0, true), cRowPlain);
    EXPECT_EQ(RaceRowColour(1, false), cRowRunning);
    EXPECT_EQ(RaceRowColour(2, true), cRowImproved);
    EXPECT_EQ(RaceRowColour(2, false), cRowPlain);

    // The result is a car index from 0, so key 1 gives 0, and key 0 stands for car 10 and gives 9.
    // Keys that are not digits give -1, which must not be used as an index.
    EXPECT_EQ(ManualLapCarIndex('0'), 9);
    EXPECT_EQ(ManualLapCarIndex('1'), 0);
    EXPECT_EQ(ManualLapCarIndex('5'), 4);
    EXPECT_EQ(ManualLapCarIndex('a'), -1);
    EXPECT_EQ(ManualLapCarIndex(' '), -1);

    // The text is whole minutes from 1 to 120 and the result is seconds, so 120 gives 7200.
    // Everything else is refused with -1, including 2x, whose leading digit must not be taken on
    // its own.
    for (auto [text, seconds] : std::vector<std::pair<const char*, int>>{
             {"0", -1}, {"121", -1}, {"", -1}, {"-5", -1}, {"2x", -1}, {"120", 7200}, {"1", 60}}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(CountdownSecondsFromText(text), seconds);
    }
    // Unlike the countdown text, a race box that is empty or not a number is no error: it falls
    // back to index 0, the first race. Valid text counts from 1, so 3 gives 2.
    EXPECT_EQ(RaceSelectIndexFromText(""), 0);
    EXPECT_EQ(RaceSelectIndexFromText("x"), 0);
    EXPECT_EQ(RaceSelectIndexFromText("3"), 2);
}

TEST(RaceScreenRulesTest, RaceSelectEnabling)
{
    RaceSelectFacts facts;
    facts.practiceRounds = 1;
    facts.qualifyingRounds = 2;
    facts.finalRounds = 1;
    facts.currentRoundType = ePracticeRound;
    RaceSelectEnabling e = GetRaceSelectEnabling(facts);
    EXPECT_TRUE(e.roundType);
    // Practice is the current round type, so there is nothing to return to.
    EXPECT_FALSE(e.returnToPractice);
    EXPECT_TRUE(e.jumpToQualifying);
    EXPECT_FALSE(e.jumpToFinals); // no qualifying results yet
    facts.anyQualifyingResults = true;
    facts.anyFinalResults = true;
    e = GetRaceSelectEnabling(facts);
    // Once the finals have results the way to qualifying is closed, while the qualifying results
    // open the way to the finals.
    EXPECT_FALSE(e.jumpToQualifying);
    EXPECT_TRUE(e.jumpToFinals);
    facts.currentRoundType = eQualifyingRound;
    e = GetRaceSelectEnabling(facts);
    EXPECT_TRUE(e.returnToPractice);
    // Racing overrides all the other facts: the same meeting that just allowed a return to
    // practice now allows no change of round type.
    facts.racing = true;
    e = GetRaceSelectEnabling(facts);
    EXPECT_FALSE(e.roundType || e.returnToPractice || e.jumpToQualifying || e.jumpToFinals);
}

// ---- The screen ----

class RaceScreenTest : public RaceTimerTest
{
protected:
    void SetUp() override
    {
        RaceTimerTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the timer and counter are used. pVisualThread is then still unset,
        // which TearDown tests for.
        if (HasFatalFailure())
            return;
        pVisualThread = new VisualThread();
        // The test thread is named as the GUI thread because it is the one that pumps the posted
        // redraws in Drain.
        pVisualThread->SetGuiThreadId(GetCurrentThreadId());
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        screen = new TRaceScr(window.get(), {timer.get(), counter.get(), &display, &meeting, &settings});
        ApplicationDialogDependencies dialogDeps;
        dialogDeps.hardware = rig.controller.get();
        dialogDeps.meeting = &meeting;
        dialogDeps.timer = timer.get();
        CreateApplicationDialogs(window.get(), dialogDeps);
        screen->resize(1000, 700);
        window->show();
        screen->ShowScreen();
    }
    void TearDown() override
    {
        // The order matters. The first Drain runs waiting redraws while their widgets still exist,
        // the second runs whatever the closing of the window posted, and only then can the queue
        // go. The base TearDown comes last because the screen and the dialogs were given its
        // timer, counter and meeting.
        if (pVisualThread) {
            Drain();
            window.reset();
            Drain();
            delete pVisualThread;
            pVisualThread = nullptr;
        }
        RaceTimerTest::TearDown();
    }

    // Runs every display request posted so far and every redraw it posted to the GUI thread.
    void Drain()
    {
        // The display manager is waited for first because its requests are what post the redraws;
        // pumping first could miss a redraw posted a moment later. The loop asks with a wait of 0
        // since this same thread must run the work, and blocking here would leave nobody to do it.
        ASSERT_TRUE(display.WaitUntilIdle(5000));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pVisualThread->WaitUntilIdle(0) && std::chrono::steady_clock::now() < deadline)
            gui.Pump(1, std::chrono::milliseconds(10));
    }
    // The meeting as made: the race timer loads its current race.
    void Load(int races, int cars, uint8_t practice, uint8_t qualifying, uint8_t finals)
    {
        // MakeMeeting changes the data behind the screen, so MeetingChanged has to follow before a
        // test reads a label. Races last 60 seconds, which is why the passings that finish a race
        // in these tests come after 6000 hundredths.
        MakeMeeting(races, cars, practice, qualifying, finals, eStartRolling, Seconds(60));
        screen->MeetingChanged();
        Drain();
    }
    void Tick(int seconds = 1)
    {
        Second(seconds);
        Drain();
    }
    // Go, then the countdown down to its last second.
    void CountDown()
    {
        // The countdown is left standing at 0 with the race not yet under way. StartRace adds the
        // StartTick that begins it, and a test that wants to look at the last seconds makes these
        // steps itself.
        screen->StartBtnClick();
        Drain();
        timer->Tick();
        while (timer->GetCountdown() > 0)
            Tick();
    }
    void StartRace()
    {
        CountDown();
        StartTick();
        Drain();
        ASSERT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
    }
    void Passing(int member, uint32_t time)
    {
        // Times are hundredths of a second on the race clock: 505 is 5.05 s. Tests that need
        // several passings taken in together, or an unknown transponder, call Pass themselves and
        // drain afterwards.
        Pass(Transponder(member), time);
        Drain();
    }
    template <typename T> T* Find(const char* name)
    {
        T* widget = screen->findChild<T*>(name);
        // This is EXPECT and not ASSERT because the function returns a value. A missing name is
        // recorded and a null pointer comes back, so callers that chain on the result, such as
        // Enabled, need a name that exists.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    bool Enabled(const char* name) { return Find<QToolButton>(name)->isEnabled(); }
    std::string Row(int row)
    {
        TKVTStringGrid* grid = screen->CarsGrid();
        std::string text;
        // Columns 0 to 6 are joined and the eighth, Tr, is left out. A car that has not started
        // has four empty columns at the end, as in "1|1|Driver 1||||".
        for (int col = 0; col < 7; ++col)
            text += (col ? "|" : "") + grid->Cell(col, row);
        return text;
    }
    std::vector<int32_t> Lamps()
    {
        std::vector<int32_t> colours;
        for (int lamp = 0; lamp < 10; ++lamp)
            colours.push_back(screen->DetailsScr()->LampColour(lamp));
        return colours;
    }
    int LitLamps(int32_t colour)
    {
        // Lamps come two to a row, so the count is twice the lit rows of GetRaceLamps: at 8
        // seconds four rows are lit and this returns 8.
        std::vector<int32_t> lamps = Lamps();
        return static_cast<int>(std::count(lamps.begin(), lamps.end(), colour));
    }
    Strings BoxTexts()
    {
        Strings texts;
        for (const MessageBoxRequest& box : boxes.Shown())
            texts.push_back(box.caption + ": " + box.text);
        // Reading also clears, so a call returns the boxes shown since the previous one. A test
        // that makes several checks on the same boxes has to keep the result, because a second
        // call would find nothing.
        boxes.Clear();
        return texts;
    }

    TestGuiRunner gui;
    ScriptedModalRunner dialogs;
    std::unique_ptr<QWidget> window;
    // Not owned here: the screen is created with the window as its parent, and TearDown resets
    // just the window. The pointer must not be used after that.
    TRaceScr* screen = nullptr;
};

TEST_F(RaceScreenTest, ControlsCarryTheirNamesCaptionsAndHints)
{
    struct Button
    {
        const char* name;
        const char* caption;
        const char* hint;
    };
    for (const Button& b :
         {Button{"SaveAllBtn", "&Save All", "Saves all unsaved data"},
          Button{"StopBtn", "S&top", "Stops the race or countdown"},
          Button{"StartBtn", "&Go", "Starts the countdown to the next race"},
          Button{"UserCountdownTimeBtn", "Time", "Start the countdown with a specific time on the clock"},
          Button{"StartOrderBtn", "&30s", "Moves the countdown to 30 seconds"},
          Button{"StartBeepsBtn", "&10s", "Moves the countdown to 10 seconds"},
          Button{"MarshalsBtn", "M&arsh", "Displays a list of marshals for this race"},
          Button{"PredictionsBtn", "&Pred", "Displays predicted results for each driver"},
          Button{"GapsBtn", "Gaps", "Displays gaps between cars"},
          Button{"SetRaceBtn", "&Race/Round", "Changes the next race to be run"},
          Button{"AssignTransponderBtn", "Transponder", "Assign an Unknown Transponder to a driver"}}) {
        SCOPED_TRACE(b.name);
        QToolButton* button = Find<QToolButton>(b.name);
        ASSERT_NE(button, nullptr);
        // The caption is read from the button's default action and not from the button itself, so
        // a button without an action would not pass.
        EXPECT_EQ(button->defaultAction()->text().toStdString(), b.caption);
        EXPECT_EQ(button->toolTip().toStdString(), b.hint);
    }
    EXPECT_TRUE(Find<QToolButton>("MarshalsBtn")->isChecked());
    Strings keys;
    for (const char* item : {"Start1", "Stop1", "N30s1", "N10s1", "SelectRaceRound1", "ShowMarshals1",
                             "ShowPredictions1", "SaveAll1", "TopDrivers", "BottomDrivers1"})
        keys.push_back(Find<QAction>(item)->text().toStdString() + " " +
                       Find<QAction>(item)->shortcut().toString().toStdString());
    EXPECT_EQ(keys, (Strings{"&Go Ctrl+G", "S&top Ctrl+T", "&30s Ctrl+3", "&10s Ctrl+1", "Select &Race/Round Ctrl+R",
                             "Show M&arshalls Ctrl+A", "Show Predictions Ctrl+P", "&Save All Ctrl+S", "Top Drivers Up",
                             "Bottom Drivers Down"}));
    TKVTStringGrid* cars = screen->CarsGrid();
    Strings titles;
    std::vector<int> widths;
    for (int col = 0; col < cars->ColCount(); ++col) {
        titles.push_back(cars->Cell(col, 0));
        widths.push_back(cars->ColWidth(col));
    }
    EXPECT_EQ(titles, (Strings{"Pos", "Car", "Driver", "Laps", "Time", "Last", "Fastest", "Tr"}));
    EXPECT_EQ(widths, (std::vector<int>{25, 25, 120, 37, 55, 55, 55, 33}));
    // Row 0 holds the titles, so ten cars need eleven rows. No meeting has been loaded in this
    // test, so these are the sizes and texts the screen starts with, down to ten grey lamps.
    EXPECT_EQ(cars->RowCount(), 11);
    EXPECT_EQ(cars->Cell(0, 10), "10");
    TRaceDetailsScr* details = screen->DetailsScr();
    EXPECT_EQ(details->Text("ClassLabel"), "None");
    EXPECT_EQ(details->Text("StartOrderLabel"), "1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10");
    EXPECT_EQ(details->Text("TimeLabelBig"), "00:00");
    EXPECT_EQ(LitLamps(cLampGrey), 10);
}

TEST_F(RaceScreenTest, ARaceRunsLiveOnTheScreenAndItsResultsAreStored)
{
    // Two races of three cars, no practice, two qualifying rounds and one final, so the screen
    // starts in qualifying and has a second race to move on to at the end.
    Load(2, 3, 0, 2, 1);
    screen->ActivateScreen();
    TRaceDetailsScr* details = screen->DetailsScr();
    EXPECT_EQ(details->Text("ClassLabel"), meeting.GetRaceNameString(0, eQualifyingRound));
    EXPECT_EQ(details->Text("RaceNoLabel"), "1 of 2");
    EXPECT_EQ(details->Text("RoundNoLabel"), "1 of 2");
    EXPECT_EQ(details->Text("RaceNameLabel"), "Qualifying");
    EXPECT_EQ(details->Text("StartOrderLabel"), "1 - 2 - 3");
    EXPECT_EQ(screen->AuxGrid()->Cell(0, 0), "Marshals");
    // Stopped: red lamps, Go works, Stop and Transponder do not.
    EXPECT_EQ(LitLamps(cLampRed), 10);
    EXPECT_TRUE(Enabled("StartBtn"));
    EXPECT_FALSE(Enabled("StopBtn"));
    EXPECT_FALSE(Enabled("AssignTransponderBtn"));
    EXPECT_FALSE(Find<TToolListButton>("SetRaceBtn")->IsGreyed());
    // The booked cars are listed, not started: columns 3-6 empty.
    EXPECT_EQ(Row(1), "1|1|Driver 1||||");
    EXPECT_EQ(screen->CarsGrid()->GetFontColor(2, 1), cRowPlain);

    screen->StartBtnClick();
    Drain();
    timer->Tick();
    Drain();
    EXPECT_EQ(LitLamps(cLampYellow), 10);
    EXPECT_TRUE(Enabled("StopBtn"));
    EXPECT_TRUE(Enabled("StartOrderBtn"));
    auto tickTo = [&](const char* shown) {
        // The limit of 60 ticks makes a time that never appears fail the assertion below instead
        // of looping for ever. If the time is already shown, no tick is made.
        for (int i = 0; i < 60 && details->Text("TimeLabelBig") != shown; ++i)
            Tick();
        ASSERT_EQ(details->Text("TimeLabelBig"), shown);
    };
    tickTo("00:09");
    EXPECT_EQ(LitLamps(cLampYellow), 10);
    tickTo("00:08");
    EXPECT_EQ(LitLamps(cLampYellow), 8);
    tickTo("00:02");
    EXPECT_EQ(LitLamps(cLampYellow), 2);
    // Lamp 9 is among the last two and lamp 7 is already out, which pins the direction as well as
    // the number.
    EXPECT_EQ(details->LampColour(9), cLampYellow);
    EXPECT_EQ(details->LampColour(7), cLampGrey);
    tickTo("00:01");
    EXPECT_EQ(LitLamps(cLampYellow), 2);
    while (timer->GetCountdown() > 0)
        Tick();
    StartTick();
    Drain();
    EXPECT_EQ(LitLamps(cLampGreen), 10);
    EXPECT_FALSE(Enabled("StartBtn"));
    EXPECT_TRUE(Enabled("AssignTransponderBtn"));
    EXPECT_TRUE(Find<TToolListButton>("SetRaceBtn")->IsGreyed());

    // The first passing starts the car: it has no lap yet and its times are zero. The next one at
    // 20.05 s completes a lap of 20.05 - 5.05 = 15.00 s, and the total reads the same because it
    // counts from the car's own first passing, not from the start of the race.
    Passing(2, 505);
    EXPECT_EQ(Row(1), "1|2|Driver 2|0|0.00|0.00|0.00");
    EXPECT_EQ(screen->CarsGrid()->GetFontColor(2, 1), cRowRunning);
    EXPECT_EQ(screen->CarsGrid()->Selection().Top, 1);
    Tick(15);
    Passing(2, 2005);
    Passing(1, 2105);
    EXPECT_EQ(Row(1), "1|2|Driver 2|1|15.00|15.00|15.00");
    EXPECT_EQ(screen->CarsGrid()->Cell(2, 2), "Driver 1");
    // The highlight follows the latest passing, not the leader: car 1 has just crossed and stands
    // in row 2.
    EXPECT_EQ(screen->CarsGrid()->Selection().Top, 2);

    // The column beside switches exactly at 30 race seconds.
    tickTo("00:29");
    EXPECT_EQ(screen->AuxMode(), eAuxMarshals);
    EXPECT_FALSE(Find<QFrame>("NextRacePanel")->isVisible());
    Tick();
    EXPECT_EQ(details->Text("TimeLabelBig"), "00:30");
    EXPECT_EQ(screen->AuxMode(), eAuxPredictions);
    EXPECT_TRUE(Find<QToolButton>("PredictionsBtn")->isChecked());
    EXPECT_EQ(screen->AuxGrid()->Cell(0, 0), "Predicted");
    EXPECT_TRUE(Find<QFrame>("NextRacePanel")->isVisible());
    EXPECT_EQ(Find<QLabel>("NextRaceNoLabel")->text().toStdString(), "Race 2");
    // Pred while down changes nothing.
    screen->AuxGrid()->SetCell(0, 1, "kept");
    screen->PredictionsBtnClick();
    EXPECT_EQ(screen->AuxGrid()->Cell(0, 1), "kept");
    screen->GapsBtnClick();
    EXPECT_EQ(screen->AuxGrid()->Cell(0, 0), "To Leader");
    // For the car in second place the car ahead is the leader, so both gap columns must hold the
    // same value, and it must not be empty. The leader's own row has no gap to show.
    EXPECT_FALSE(screen->AuxGrid()->Cell(1, 2).empty());
    EXPECT_EQ(screen->AuxGrid()->Cell(1, 2), screen->AuxGrid()->Cell(0, 2));
    EXPECT_EQ(screen->AuxGrid()->Cell(1, 1), "");

    while (timer->GetState() == RaceTimerState_RaceInProgress)
        Tick();
    // The time is up but cars are still to finish. The lamps stay green and Stop still works, yet
    // transponders can no longer be assigned and the race cannot be changed.
    EXPECT_EQ(LitLamps(cLampGreen), 10);
    EXPECT_TRUE(Enabled("StopBtn"));
    EXPECT_FALSE(Enabled("AssignTransponderBtn"));
    EXPECT_TRUE(Find<TToolListButton>("SetRaceBtn")->IsGreyed());
    // At 64.01 to 64.03 s each booked car crosses after the 60 seconds are over. The loop below
    // gives the timer at most 60 more ticks to leave the finishing state.
    for (int member = 1; member <= 3; ++member)
        Passing(member, 6400 + member);
    for (int i = 0; i < 60 && timer->GetState() == RaceTimerState_RaceFinishing; ++i)
        Tick();
    // The race ended: request 5 cleared the highlight, the next race's countdown runs.
    EXPECT_TRUE(meeting.HasRaceResults(eQualifyingRound, 0, 0));
    EXPECT_EQ(screen->CarsGrid()->Selection().Top, -1);
    EXPECT_EQ(details->Text("RaceNoLabel"), "2 of 2");
    EXPECT_EQ(screen->AuxMode(), eAuxMarshals);
    EXPECT_EQ(LitLamps(cLampYellow), 10);
    EXPECT_FALSE(Find<QFrame>("NextRacePanel")->isVisible());
}

TEST_F(RaceScreenTest, FourteenCarsGrowTheGridAndTheNextRaceReturnsToTen)
{
    MakeMeeting(3, 2, 0, 1, 0, eStartRolling, Seconds(60));
    // Slots 2 to 13 join the two cars already in race 1, which makes fourteen, and the member
    // numbers 102 to 113 keep clear of those MakeMeeting gave out. The grids then need fifteen
    // rows with the titles.
    for (int slot = 2; slot < 14; ++slot) {
        const int member = 100 + slot;
        AddMember(static_cast<uint16_t>(member), ("Extra " + std::to_string(member)).c_str(), 0, 50,
                  Transponder(member));
        Book(static_cast<uint16_t>(member), 0, static_cast<uint8_t>(slot));
    }
    screen->MeetingChanged();
    Drain();
    TKVTStringGrid* cars = screen->CarsGrid();
    EXPECT_EQ(cars->RowCount(), 15);
    EXPECT_EQ(cars->Cell(0, 14), "14");
    EXPECT_EQ(screen->AuxGrid()->RowCount(), 15);
    // Race 3 is marshalled by race 2, of two cars.
    timer->SelectRace(2, 0);
    Drain();
    EXPECT_EQ(screen->DetailsScr()->Text("RaceNoLabel"), "3 of 3");
    EXPECT_EQ(cars->RowCount(), 11);
    // The height must return along with the row count, or the grid would keep the space of the
    // fourteen cars.
    EXPECT_EQ(cars->height(), screen->InitialCarsGridHeight());
    EXPECT_EQ(cars->Cell(1, 3), "");
}

// Between races the details show the next race's own start order, not the grid of the race just
// run, which the lap counter holds until its set-up 30 s before the next start.
TEST_F(RaceScreenTest, BetweenRacesTheNextRacesStartOrderIsShown)
{
    MakeMeeting(2, 3, 0, 1, 0, eStartRolling, Seconds(60));
    AddMember(100, "Extra 100", 0, 50, Transponder(100));
    // The fourth car goes into race 1 alone. With equal fields both races would show the same
    // start order and the test could not tell which one is on the screen.
    Book(100, 0, 3);
    screen->MeetingChanged();
    Drain();
    const auto* details = screen->DetailsScr();
    EXPECT_EQ(details->Text("StartOrderLabel"), "1 - 2 - 3 - 4");
    StartRace();
    // The argument true stops the race by force: nothing is asked and the timer goes straight on
    // to the countdown of race 2.
    timer->RequestStop(true);
    Drain();
    ASSERT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ(details->Text("RaceNoLabel"), "2 of 2");
    EXPECT_EQ(details->Text("StartOrderLabel"), "1 - 2 - 3");
    Tick(2);
    // This shows that the check below still falls before the lap counter's set-up, so the right
    // text cannot have come from there.
    EXPECT_GT(timer->GetCountdown(), 30);
    EXPECT_EQ(details->Text("StartOrderLabel"), "1 - 2 - 3");
}

TEST_F(RaceScreenTest, StopAsksOnlyDuringARace)
{
    Load(2, 2, 0, 1, 0);
    screen->StartBtnClick();
    Drain();
    // IsRacing() is already true in a countdown, so it cannot be what decides whether Stop asks.
    // This first Stop must go through without a box.
    ASSERT_TRUE(timer->IsRacing());
    screen->StopBtnClick();
    Drain();
    EXPECT_FALSE(timer->IsRacing());
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_FALSE(Enabled("StopBtn"));

    StartRace();
    boxes.SetNextAnswer(IDNO);
    screen->StopBtnClick();
    Drain();
    std::vector<MessageBoxRequest> shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Are you sure you want to stop the race?");
    EXPECT_EQ(shown[0].caption, "Confirm");
    // No is the default button, so an Enter pressed by mistake keeps the race running.
    EXPECT_EQ(shown[0].defaultButton, IDNO);
    EXPECT_EQ(RaceTimerState_RaceInProgress, timer->GetState());
    // The box already checked is cleared here, so that BoxTexts below returns the second question
    // alone.
    boxes.Clear();
    boxes.SetNextAnswer(IDYES);
    screen->StopBtnClick();
    Drain();
    // Stopped forced: the race is stored and the next race's countdown runs.
    EXPECT_EQ(BoxTexts(), (Strings{"Confirm: Are you sure you want to stop the race?"}));
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState());
    EXPECT_EQ(screen->DetailsScr()->Text("RaceNoLabel"), "2 of 2");
}

// Answers Yes after running an action while the box is open.
class AnswerAfter : public IMessageBoxService
{
public:
    explicit AnswerAfter(std::function<void()> whileOpen) : m_whileOpen(std::move(whileOpen)) {}
    int Show(const MessageBoxRequest& request) override
    {
        shown.push_back(request.text);
        // The action runs inside Show, between the question and its answer, and for the first box
        // alone. The text is stored before that, so a box opened by the action itself counts as
        // the second and does not start it again.
        if (shown.size() == 1)
            m_whileOpen();
        return IDYES;
    }
    Strings shown;

private:
    std::function<void()> m_whileOpen;
};

TEST_F(RaceScreenTest, AStopAnsweredAfterTheRaceEndedLeavesTheNextRaceAlone)
{
    Load(2, 2, 0, 1, 0);
    StartRace();
    // The race ends while the question is open; the next race's countdown starts.
    AnswerAfter ending([this] { timer->RequestStop(true); });
    // The service is installed by address and lives on this test's stack, so the fixture's own
    // service has to be put back before the test ends. It is put back right after the click,
    // before the drain.
    InstallMessageBoxService(&ending);
    screen->StopBtnClick();
    InstallMessageBoxService(&boxes);
    Drain();
    EXPECT_EQ(ending.shown, Strings{"Are you sure you want to stop the race?"});
    EXPECT_EQ(RaceTimerState_CountdownUncon, timer->GetState()) << "the Yes stopped the next countdown";
    EXPECT_EQ(screen->DetailsScr()->Text("RaceNoLabel"), "2 of 2");

    // Still open when answered: the same race stops.
    StartRace();
    AnswerAfter nothing([] {});
    InstallMessageBoxService(&nothing);
    screen->StopBtnClick();
    InstallMessageBoxService(&boxes);
    Drain();
    // The size is asserted first because the next line reads element 0.
    ASSERT_FALSE(nothing.shown.empty());
    EXPECT_EQ(nothing.shown[0], "Are you sure you want to stop the race?");
    // This was the last race of the round, so the check just asks that it no longer runs and
    // leaves open which state follows.
    EXPECT_NE(RaceTimerState_RaceInProgress, timer->GetState());
}

TEST_F(RaceScreenTest, UnknownTransponderIsAssignedToADriverNotStarted)
{
    Load(1, 2, 0, 1, 0);
    StartRace();
    screen->AssignTransponderBtnClick();
    // Nothing has passed yet, so there is no unknown transponder and the button ends with a
    // message instead of a dialog.
    Strings texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("No unknown transponders to assign."), std::string::npos);
    EXPECT_TRUE(dialogs.Shown().empty());

    Passing(1, 505);
    Pass(1000777, 510);
    Drain();
    // One unknown transponder, one driver not started: the single question.
    boxes.SetNextAnswer(IDYES);
    screen->AssignTransponderBtnClick();
    Drain();
    EXPECT_EQ(BoxTexts(), (Strings{"Assign Transponder?: Assign 1000777 to Driver 2?"}));
    EXPECT_TRUE(dialogs.Shown().empty());
    // A Yes ties 1000777 to Driver 2 for the race, but the first transponder of the archive member
    // stays as it was.
    EXPECT_EQ(GetArchive().GetMember(2).GetTransponder1(), Transponder(2));
    // Every booked driver has started now.
    Pass(1000888, 520);
    Drain();
    screen->AssignTransponderBtnClick();
    texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("No unstarted drivers to assign transponders to."), std::string::npos);
}

TEST_F(RaceScreenTest, ALoanTransponderAnsweredNoIsForThisRaceOnly)
{
    Load(1, 3, 0, 1, 0);
    settings.SetLoanTransponders({TrMap{1000555, 255}});
    StartRace();
    Passing(1, 505);
    Pass(1000555, 510);
    Pass(1000556, 515);
    Drain();
    // Two unknown, two not started: the dialog picks the pair.
    dialogs.SetScript("LiveTransponderAssignDlg", [](QDialog& dialog) {
        auto* dlg = static_cast<TLiveTransponderAssignDlg*>(&dialog);
        EXPECT_EQ(dlg->TransponderCombo()->count(), 2);
        EXPECT_EQ(dlg->TransponderCombo()->currentIndex(), -1);
        EXPECT_EQ(dlg->DriverCombo()->itemText(0).toStdString(), "Driver 2");
        dlg->TransponderCombo()->setCurrentIndex(0);
        dlg->OKBtnClick(); // no driver chosen yet
        dlg->DriverCombo()->setCurrentIndex(1);
        dlg->OKBtnClick();
    });
    // The answers are used in the order the boxes come: OK for the missing driver, then No for the
    // loan question. Swapping them would store the loan transponder with the member.
    boxes.SetNextAnswer(IDOK);
    boxes.SetNextAnswer(IDNO);
    screen->AssignTransponderBtnClick();
    Drain();
    Strings texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Error: Please select a driver");
    EXPECT_EQ(texts[1], "Loan Transponder Usage: 1000555 is a known Loan Transponder.\n\nAssign it to the Archive "
                        "Member?\n\n(If you select No, the transponder is only assigned for the current race)");
    EXPECT_EQ(GetArchive().GetMember(3).GetTransponder1(), Transponder(3));
    std::vector<DriverRaceData> unknown;
    counter->GetUnknownTransponders(unknown);
    // 1000555 has left the unknown list although the archive was not changed, so the assignment
    // did take effect for this race. 1000556 was not picked and remains.
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].GetTransponder(), 1000556u);
}

TEST_F(RaceScreenTest, DigitKeysCountManualLapsOnlyWhileRacing)
{
    // Ten cars are booked so that key 0 has a car 10 to count for.
    Load(1, 10, 0, 1, 0);
    auto* box = Find<QPlainTextEdit>("ManualLapsEdit");
    auto press = [&](Qt::Key key, const char* text) {
        // The event goes straight to the edit box without needing the focus, and is handled before
        // sendEvent returns.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(box, &event);
        Drain();
    };
    press(Qt::Key_5, "5");
    std::vector<DriverRaceData> standings;
    counter->GetStandings(standings);
    for (const DriverRaceData& car : standings)
        EXPECT_EQ(car.GetState(), DriverRaceState_NotStarted);
    StartRace();
    press(Qt::Key_0, "0");
    press(Qt::Key_5, "5");
    press(Qt::Key_A, "a");
    // The box stays empty after the letter as well as the digits: it catches keys and is not a
    // place to type.
    EXPECT_TRUE(box->toPlainText().isEmpty());
    Strings runningCars;
    for (int row = 1; row < screen->CarsGrid()->RowCount(); ++row)
        if (screen->CarsGrid()->GetFontColor(1, row) == cRowRunning)
            runningCars.push_back(screen->CarsGrid()->Cell(1, row));
    // The rows follow the standings, so the numbers are sorted to make the check independent of
    // them. They are strings, which puts 10 before 5.
    std::sort(runningCars.begin(), runningCars.end());
    EXPECT_EQ(runningCars, (Strings{"10", "5"}));
    counter->GetStandings(standings);
    int running = 0;
    for (const DriverRaceData& car : standings)
        running += car.GetState() == DriverRaceState_Running;
    EXPECT_EQ(running, 2);
}

TEST_F(RaceScreenTest, CountdownTimeDialogTakesOneToOneHundredTwentyMinutes)
{
    Load(1, 2, 0, 1, 0);
    for (const char* bad : {"0", "121", ""}) {
        SCOPED_TRACE(bad);
        dialogs.SetScript("CountdownTimeEntryDlg", [bad](QDialog& dialog) {
            auto* dlg = static_cast<TCountdownTimeEntryDlg*>(&dialog);
            dlg->TimeEdit()->setText(bad);
            dlg->OkBtnClick();
        });
        screen->UserCountdownTimeBtnClick();
        // A refused entry leaves one error box and starts no countdown.
        EXPECT_EQ(BoxTexts(), (Strings{"Error: Please enter a valid time in minutes"}));
        EXPECT_FALSE(timer->IsRacing());
    }
    for (auto [minutes, seconds] : std::vector<std::pair<const char*, int>>{{"120", 7200}, {"1", 60}}) {
        dialogs.SetScript("CountdownTimeEntryDlg", [minutes = minutes](QDialog& dialog) {
            auto* dlg = static_cast<TCountdownTimeEntryDlg*>(&dialog);
            // The box is empty again although earlier rounds of this test typed into it, so
            // nothing is carried over from the last use.
            EXPECT_TRUE(dlg->TimeEdit()->text().isEmpty());
            dlg->TimeEdit()->setText(minutes);
            dlg->OkBtnClick();
        });
        screen->UserCountdownTimeBtnClick();
        Drain();
        // The second entry replaces a countdown that is already running: 7200 seconds become 60.
        EXPECT_EQ(timer->GetCountdown(), seconds);
    }
    // One for each of the three refused texts; the two accepted ones closed the dialog.
    EXPECT_EQ(dialogs.StayedOpen().size(), 3u);
}

TEST_F(RaceScreenTest, RaceSelectDuringACountdownChangesOnlyRaceAndRound)
{
    Load(3, 2, 1, 2, 1);
    screen->StartBtnClick();
    Drain();
    dialogs.SetScript("RaceSelectDlg", [](QDialog& dialog) {
        // A countdown counts as racing, so everything that would change the round type is locked
        // and just the race and round boxes can be used.
        EXPECT_FALSE(dialog.findChild<QComboBox*>("RoundTypeCombo")->isEnabled());
        for (const char* name : {"GoBackToPracticeBtn", "JumpToQualifyingBtn", "JumpToFinalsBtn"})
            EXPECT_FALSE(dialog.findChild<QPushButton*>(name)->isEnabled()) << name;
        EXPECT_EQ(dialog.findChild<QLineEdit*>("RaceNoEdit")->text().toStdString(), "1");
        dialog.findChild<QLineEdit*>("RaceNoEdit")->setText("3");
        static_cast<TRaceSelectDlg*>(&dialog)->OkBtnClick();
    });
    // Ctrl+R works whatever the state.
    Find<QAction>("SelectRaceRound1")->trigger();
    Drain();
    // The box counts from 1 and the meeting from 0, so the 3 typed above is race index 2.
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 2);
    EXPECT_EQ(screen->DetailsScr()->Text("RaceNoLabel"), "3 of 3");
    EXPECT_TRUE(BoxTexts().empty());
    screen->StopBtnClick();
    Drain();

    // Stopped in practice: the jumps to qualifying work, the finals wait for qualifying results;
    // an empty race box is race 1 and the current round type asks nothing.
    dialogs.SetScript("RaceSelectDlg", [](QDialog& dialog) {
        EXPECT_TRUE(dialog.findChild<QComboBox*>("RoundTypeCombo")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("GoBackToPracticeBtn")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QPushButton*>("JumpToQualifyingBtn")->isEnabled());
        EXPECT_FALSE(dialog.findChild<QPushButton*>("JumpToFinalsBtn")->isEnabled());
        dialog.findChild<QLineEdit*>("RaceNoEdit")->setText("");
        static_cast<TRaceSelectDlg*>(&dialog)->OkBtnClick();
    });
    screen->SetRaceBtnClick();
    Drain();
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 0);
    EXPECT_TRUE(BoxTexts().empty());
    // Another round type asks first; No leaves the dialog open with nothing changed.
    dialogs.SetScript("RaceSelectDlg", [](QDialog& dialog) {
        static_cast<TRaceSelectDlg*>(&dialog)->JumpToQualifyingBtnClick();
        static_cast<TRaceSelectDlg*>(&dialog)->OkBtnClick();
    });
    boxes.SetNextAnswer(IDNO);
    screen->SetRaceBtnClick();
    EXPECT_EQ(BoxTexts(), (Strings{"Confirm: Change to Qualifying now?"}));
    EXPECT_EQ(meeting.GetCurrentRoundType(), ePracticeRound);
    boxes.SetNextAnswer(IDYES);
    screen->SetRaceBtnClick();
    Drain();
    EXPECT_EQ(meeting.GetCurrentRoundType(), eQualifyingRound);
    EXPECT_EQ(screen->DetailsScr()->Text("RaceNameLabel"), "Qualifying");
}

TEST_F(RaceScreenTest, RequestsFromAWorkerAreShownWithTheLastStoredValues)
{
    Load(1, 2, 0, 1, 0);
    std::thread worker([this] {
        for (uint32_t seconds = 20; seconds >= 5; --seconds)
            screen->LiveRaceStateOrTimeChanged(RaceDisplayState_Countdown, seconds);
    });
    // Joining before the first pump ensures that all sixteen updates, from 20 down to 5, have been
    // made when a redraw runs. A redraw that carried its own value would then show 20 first.
    worker.join();
    // The first posted redraw already shows the last values.
    gui.Pump(1);
    EXPECT_EQ(screen->DetailsScr()->Text("TimeLabelBig"), "00:05");
    // At 5 seconds (5 + 1) / 2 = 3 rows are lit, which is 6 lamps.
    EXPECT_EQ(LitLamps(cLampYellow), 6);
    Drain();
    // The redraws still waiting must not bring an older time back.
    EXPECT_EQ(screen->DetailsScr()->Text("TimeLabelBig"), "00:05");
    EXPECT_EQ(screen->DetailsScr()->Text("TimeLabel"), " 5s");
}

} // namespace
