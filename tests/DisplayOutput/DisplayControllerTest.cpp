// The race, practice and test pages: column sets by display width and race phase, the race
// page's cells, scale and next race, and the practice rows' colours.
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "DisplayOutput/PracticeDisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "DisplayTestSupport.h"
#include "Model/DriverPracticeData.h"
#include "support/FreshMeeting.h"

#include <string>
#include <vector>

namespace {
// Hands out the table as the test gave it, without sorting, so the rows appear in the order
// written in the test.
class FakePracticeSource : public PracticeDisplaySource
{
public:
    explicit FakePracticeSource(std::vector<DriverPracticeData> entries) : table(std::move(entries)) {}
    void GetSortedTable(std::vector<DriverPracticeData>& out) override { out = table; }
    uint8_t GetSortType() override { return 2; }
    uint32_t GetMinRunGap() override { return 30; }
    std::vector<DriverPracticeData> table;
};

// Installs four recording displays and starts with the smallest, 640 x 480. A test picks another
// with UseDisplay, makes a controller draw and reads the last frame. The assertion count is
// cleared before each test and must still be 0 after it.
class DisplayControllerTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        ResetAssertionReportCountForTesting();
        displays->Add("Big", 1280, 1024);
        displays->Add("Wide", 1024, 768);
        displays->Add("Mid", 800, 600);
        displays->Add("Small", 640, 480);
        UseDisplay("Small");
    }
    void TearDown() override
    {
        // Settings is shared by the program, so the name must not stay behind for tests without
        // these displays.
        UseDisplay("");
        EXPECT_EQ(GetAssertionReportCount(), 0);
        FreshMeetingTest::TearDown();
    }
    static void UseDisplay(const char* name) { Settings::Get().SetRaceDisplayDevice(name); }

    InstalledDisplays installed;
    // Members are initialised in the order declared: installed must come before displays, and race
    // before the controller that takes it.
    std::shared_ptr<RecordingDisplays> displays = installed.displays;
    // The controller owns this object through the unique_ptr. The raw pointer is kept so that a
    // test can change the cars and the next race, and must not be deleted.
    FakeRaceSource* race = new FakeRaceSource;
    RaceDisplayController raceController{Settings::Get(), std::unique_ptr<RaceDisplaySource>(race)};
};

TEST_F(DisplayControllerTest, PracticeColumnsFollowTheDisplayWidth)
{
    PracticeDisplayController practice(Settings::Get(),
                                       std::make_unique<FakePracticeSource>(std::vector<DriverPracticeData>{}));
    practice.SelectColumns(0);
    EXPECT_EQ(practice.GetColumnCount(), 5) << "no display counts as 640 pixels";
    struct Case
    {
        const char* display;
        int columns;
        // The page is laid out no wider than 1024, so Big gets the same eight columns as Wide.
        int32_t layoutWidth;
    } cases[] = {{"Big", 8, 1024}, {"Wide", 8, 1024}, {"Mid", 6, 800}, {"Small", 5, 640}};
    for (const Case& c : cases) {
        UseDisplay(c.display);
        // Start picks up the display configured at that moment, so each case stops the page before
        // the next one begins.
        practice.Start();
        EXPECT_EQ(practice.GetColumnCount(), c.columns) << c.display;
        EXPECT_EQ(practice.GetLayoutWidth(), c.layoutWidth) << c.display;
        EXPECT_EQ(practice.GetLayout(), 1);
        EXPECT_EQ(displays->LastFrame().device, c.display);
        practice.Stop();
        EXPECT_FALSE(practice.IsOpen());
    }
    // Small was the last case, with five columns: 0 to 4 are valid and an index on either side
    // gives -1.
    EXPECT_EQ(practice.GetColumn(-1), -1);
    EXPECT_EQ(practice.GetColumn(5), -1);
    EXPECT_EQ(practice.GetColumn(4), 8);
}

TEST_F(DisplayControllerTest, AFinalOnASmallDisplayShowsTheLeadersResultInTheGapColumn)
{
    race->cars = {MakeCar(0, 0, 101, 10, 2000), MakeCar(0, 1, 102, 9, 2100)};
    LiveRaceParameters final;
    final.roundType = eFinalRound;
    raceController.LiveRaceSwitched(2, final);
    EXPECT_EQ(raceController.GetColumnCount(), 4);

    ShownFrame frame = displays->LastFrame();
    std::vector<std::string> texts = frame.Texts();
    // Two titles, four headings and two rows of four cells make 14 texts, in that order.
    ASSERT_GE(texts.size(), 2u + 4 + 8 + 0);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 2, texts.begin() + 6),
              (std::vector<std::string>{"Pos", "Car", "Name", "Gap To P1"}));
    // The leader has no gap to itself, so its cell shows its own result; the second car shows its
    // gap to the leader.
    char leader[40];
    race->cars[0].Format(leader);
    char gap[cRaceGapTextSize];
    race->cars[1].GetGap(race->cars[0]).GetText(gap);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 6, texts.end()),
              (std::vector<std::string>{"1", "1", "Transponder 101", leader, "2", "2", "Transponder 102", gap}));
    // The titles: race number right, clock left.
    EXPECT_EQ(texts[0], "3");
    EXPECT_EQ(frame.boxTexts[0].format, eDcTextRight);
    EXPECT_EQ(texts[1], "00:00");
    // Only the leader's row holds a text that is exactly 1, so this is that row's colour.
    EXPECT_EQ(frame.Find("1")->colour, RGBColour(0, 160, 0));
}

TEST_F(DisplayControllerTest, ModesFollowTheRoundAndThePhase)
{
    UseDisplay("Wide");
    raceController.LiveRaceSwitched(0);
    EXPECT_EQ(raceController.GetColumnCount(), 7); // heats by laps and time, stopped
    EXPECT_EQ(raceController.GetColumn(5), 29);
    // The race's own parameters, as the switch brought them.
    LiveRaceParameters fastest;
    fastest.compareType = eSortOnFastestLap;
    raceController.LiveRaceSwitched(1, fastest);
    raceController.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 1);
    EXPECT_EQ(raceController.GetColumnCount(), 5);
    LiveRaceParameters consecutive;
    consecutive.compareType = eSortOnBestConsecLaps;
    consecutive.consecLaps = 4;
    raceController.LiveRaceSwitched(2, consecutive);
    raceController.LiveRaceFinished();
    EXPECT_EQ(raceController.GetColumn(4), 17);
    EXPECT_EQ(raceController.GetColumn(5), 27);
    // The heading takes its number from consecLaps, 4 here.
    EXPECT_NE(displays->LastFrame().Find("Best4"), nullptr);
    raceController.LiveRaceSwitched(3);
    raceController.LiveRaceStateOrTimeChanged(RaceDisplayState_Finishing, 2);
    EXPECT_EQ(raceController.GetColumnCount(), 7);
    EXPECT_EQ(raceController.GetLayoutWidth(), 800);
}

TEST_F(DisplayControllerTest, TheNextRaceShowsFromSecond30UnlessThisRoundEnds)
{
    // Races count from 0 here and from 1 on the page: 4 is shown as Race 5.
    race->nextRace = 4;
    race->nextRound = 1;
    raceController.LiveRaceSwitched(3);
    raceController.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 29);
    EXPECT_EQ(raceController.GetNextUpText(), "");
    raceController.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    EXPECT_EQ(raceController.GetNextUpText(), "Next Up:  Race 5 - Heat 5");
    EXPECT_NE(displays->LastFrame().Find("Next Up:  Race 5 - Heat 5"), nullptr);

    raceController.LiveRaceSwitched(4);
    EXPECT_EQ(raceController.GetNextUpText(), "");
    // A next race whose round equals the number of rounds is not announced.
    race->nextRound = race->roundCount;
    raceController.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    EXPECT_EQ(raceController.GetNextUpText(), "");
    // Back to the round that did show a text, so only the failing source can keep it empty now.
    race->nextRound = 1;
    race->nextFails = true;
    raceController.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    EXPECT_EQ(raceController.GetNextUpText(), "");
}

TEST_F(DisplayControllerTest, TheNextUpTextIsWorkedOutWhereThePosterRunsItAndOnlyForItsRace)
{
    // Holds the posted work until the test runs it. Declared before the controller, whose poster
    // refers to it.
    std::vector<std::function<void()>> posted;
    auto* source = new FakeRaceSource;
    source->nextRace = 6;
    RaceDisplayController controller(Settings::Get(), std::unique_ptr<RaceDisplaySource>(source), {},
                                     [&](std::function<void()> work) { posted.push_back(std::move(work)); });
    controller.LiveRaceSwitched(5);
    controller.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    ASSERT_EQ(posted.size(), 1u);
    // The controller has only posted the work; the text stays empty until that work runs.
    EXPECT_EQ(controller.GetNextUpText(), "");
    posted[0]();
    EXPECT_EQ(controller.GetNextUpText(), "Next Up:  Race 7 - Heat 7");

    // Asked for during one race, run after the next was switched to: dropped.
    controller.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
    controller.LiveRaceSwitched(6);
    posted[1]();
    EXPECT_EQ(controller.GetNextUpText(), "");
}

// The sizes follow 20 divided by the number of cars: 20 cars give a row of 33 and a font of 20, 15
// cars 4/3 of that, 44 and 26.7, rounded to 27. Five cars would give a factor of 4, but the width
// stops it at 1280 / 800 = 1.6, so the row is 52.8, rounded to 53, and the font 32. More than 20
// cars keep the sizes for 20.
TEST_F(DisplayControllerTest, FifteenCarsScaleByTheirNumberAndMoreThanTwentyLikeTwenty)
{
    UseDisplay("Big");
    // Table height: 1024 less the bottom box (26 x 2 + 2) = 970.
    struct Case
    {
        int cars;
        int32_t rowHeight;
        int32_t fontSize;
    } cases[] = {{15, 44, 27}, {20, 33, 20}, {25, 33, 20}, {5, 53, 32}}; // five: the width (1280 / 800) limits
    raceController.LiveRaceSwitched(0);
    for (const Case& c : cases) {
        race->cars.clear();
        for (int i = 0; i < c.cars; ++i)
            race->cars.push_back(MakeCar(0, static_cast<uint8_t>(i), 100 + i, 5, 2000));
        raceController.LiveResultsChanged(0, 100);
        // The grid belongs to the controller's output, so it is read only while the controller's
        // mutex is held.
        MutexLock lock(raceController.GetMutex());
        const DisplayGrid& grid = raceController.GetOutput()->GetGrid();
        EXPECT_EQ(grid.GetRowHeight(), c.rowHeight) << c.cars;
        EXPECT_EQ(grid.GetCellFont(1, 0)->size, c.fontSize) << c.cars;
    }
}

TEST_F(DisplayControllerTest, TheCarThatPassedLastIsMarked)
{
    race->cars = {MakeCar(0, 0, 101, 10, 2000), MakeCar(0, 1, 102, 9, 2100, false)};
    raceController.LiveRaceSwitched(0);
    // Car index 1 is shown as car 2, and \x95 is the mark beside the number of the car that passed
    // last.
    raceController.LiveResultsChanged(1, 0);
    EXPECT_NE(displays->LastFrame().Find("2 \x95"), nullptr);
    EXPECT_EQ(displays->LastFrame().Find("2 \x95")->colour, RGBColour(0, 0, 0));
    // 255 is no index in this list, so the car is found by its transponder, 101, and the mark
    // moves from car 2 to car 1.
    raceController.LiveResultsChanged(255, 101);
    EXPECT_NE(displays->LastFrame().Find("1 \x95"), nullptr);
    EXPECT_NE(displays->LastFrame().Find("2"), nullptr);
    raceController.LiveRaceFinished();
    EXPECT_NE(displays->LastFrame().Find("1"), nullptr);
}

TEST_F(DisplayControllerTest, PracticeRowsTakeTheArchiveClassColour)
{
    AddMember(7, "Anna Driver", 3);
    // Driver 7 is in the archive with class 3 and takes that class's colour. 99 and 0 have no
    // member there, so their rows are black.
    auto* source = new FakePracticeSource(
        {DriverPracticeData(7, 5001), DriverPracticeData(99, 5002), DriverPracticeData(0, 5003)});
    PracticeDisplayController practice(Settings::Get(), std::unique_ptr<PracticeDisplaySource>(source));
    practice.Start();
    practice.DriverPassed(5002);
    ShownFrame frame = displays->LastFrame();
    EXPECT_EQ(frame.boxTexts[0].text, "Practice Results");
    EXPECT_EQ(frame.boxTexts[1].text, "ZORVEL");
    ASSERT_NE(frame.Find("Anna Driver"), nullptr);
    EXPECT_EQ(frame.Find("Anna Driver")->colour, RGBColour(200, 0, 150));
    EXPECT_EQ(frame.Find("2 \x95")->colour, RGBColour(0, 0, 0));
    EXPECT_EQ(frame.Find("Tr: 5003")->colour, RGBColour(0, 0, 0));
    practice.Clear();
    EXPECT_EQ(displays->LastFrame().Find("2 \x95"), nullptr);
}

TEST_F(DisplayControllerTest, TheTestPageNeedsAConfiguredDisplay)
{
    TestDisplayController test(Settings::Get());
    // An empty name means no display: Show draws nothing and does not throw. A name that matches
    // no display, such as Gone, does throw.
    UseDisplay("");
    test.Show();
    EXPECT_EQ(displays->FrameCount(), 0u);
    UseDisplay("Mid");
    test.Show();
    EXPECT_EQ(displays->LastFrame().device, "Mid");
    UseDisplay("Gone");
    try {
        test.Show();
        // FAIL returns from the test and does not throw, so the catch below cannot swallow it.
        FAIL() << "no code 50";
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 50);
    }
}
} // namespace
