/*
 * Checks the driver lists that make up races and heats, and the practice figures kept for a
 * transponder. The list tests work on pointers to drivers and look up member data in the archive,
 * so their fixture clears it before and after. The practice tests feed passings in time order.
 * From the gaps between them the entry builds laps, splits the laps into runs, and derives the
 * fastest lap, the last run and the best run, which are then compared between entries. Times are
 * in hundredths of a second, so 3850 prints as 38.50.
 */
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "Model/Driver.h"
#include "Model/DriverList.h"
#include "Model/DriverPracticeData.h"
#include "ModelResults/ModelResultsTestSupport.h"

namespace {

class DriverListTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearArchive(); }
    void TearDown() override { ClearArchive(); }
};

// Feeds passings so that the given laps are recorded (rules: minimum lap 0).
void FeedLaps(DriverPracticeData& data, std::initializer_list<uint32_t> laps, uint32_t runGap, uint32_t bestRunTime)
{
    uint32_t time = 100;
    // The first passing starts the clock and records no lap, so n laps take n + 1 passings: laps
    // 2000 and 2100 need passings at 100, 2100 and 4200.
    data.AddHit(time, 80, 0, runGap, bestRunTime);
    for (uint32_t lap : laps) {
        time += lap;
        data.AddHit(time, 80, 0, runGap, bestRunTime);
    }
}

} // namespace

// Lists may hold null pointers and drivers without a member, and the queries have to pass over
// them. The last argument of the position queries chooses heat slots instead of race slots.
TEST_F(DriverListTest, SectionQueries)
{
    AddArchiveMember(1, "Ann Lee", 2);
    AddArchiveMember(2, "Bob Ray", 255);
    AddArchiveMember(3, "Cy Dee", 2);
    AddArchiveMember(4, "Di Fox", 5);
    Driver a(1, false, 0, 3, 0), b(2, false, 0, 255, 0), c(3, false, 1, 7, 0), d(4, false, 1, 1, 0), missing(9);
    a.SetHeatRace(4);
    a.SetHeatSlot(9);
    DriverList list;
    list.SetTitle("Heat 1");
    EXPECT_STREQ(list.GetTitle(), "Heat 1");
    EXPECT_EQ(list.GetLastPosition(false), 255);
    list.GetDrivers() = {&a, &b, nullptr, &c, &missing};
    // Two drivers have class 2. Class 255, the null entry and the driver without a member do not
    // count as another class.
    EXPECT_TRUE(list.IsSingleClassList());
    // Slot 255 means no position, so the highest real one, 7, is the answer. An empty list gives
    // 255 itself, as above.
    EXPECT_EQ(list.GetLastPosition(false), 7);
    EXPECT_EQ(list.GetLastPosition(true), 9);
    EXPECT_EQ(list.FindDriverAt(1, 7, false), &c);
    EXPECT_EQ(list.FindDriverAt(4, 9, true), &a);
    // Race 0 and slot 3 are where a starts his race. The heat search looks at heat race 4 and slot
    // 9 instead, so it finds nobody.
    EXPECT_EQ(list.FindDriverAt(0, 3, true), nullptr);
    list.GetDrivers().push_back(&d);
    EXPECT_FALSE(list.IsSingleClassList());

    std::vector<DriverList> lists(2);
    lists[1].GetDrivers() = {&a};
    EXPECT_FALSE(DriverList::AnyHasOverallResult(lists));
    a.SetOverallResult(3000, 10, 0);
    EXPECT_TRUE(DriverList::AnyHasOverallResult(lists));
    std::vector<DriverList*> pointers;
    GetDriverListPointers(lists, pointers);
    std::vector<DriverListForRace> raceLists{DriverListForRace(3, 4)};
    // Appends to the pointers already collected, two and then one. They point into the vectors, so
    // neither vector may grow while they are in use.
    GetDriverListForRacePointers(raceLists, pointers);
    ASSERT_EQ(pointers.size(), 3u);
    EXPECT_EQ(pointers[2], &raceLists[0]);
    EXPECT_EQ(raceLists[0].GetRace(), 3);
    EXPECT_EQ(raceLists[0].GetRound(), 4);
}

// A transponder without a member, or with a number the archive does not hold, is shown by its
// transponder number in both forms. A known member's name gets the number added in the second
// form.
TEST_F(DriverListTest, PracticeNames)
{
    AddArchiveMember(1, "Ann Lee");
    char text[DriverPracticeData::cNameTextSize];
    DriverPracticeData unknown(0, 1234567);
    unknown.GetName(text);
    EXPECT_STREQ(text, "Tr: 1234567");
    unknown.GetNameAndTransponder(text);
    EXPECT_STREQ(text, "Tr: 1234567");
    DriverPracticeData known(1, 1234567);
    known.GetName(text);
    EXPECT_STREQ(text, "Ann Lee");
    known.GetNameAndTransponder(text);
    EXPECT_STREQ(text, "Ann Lee - 1234567");
    DriverPracticeData gone(7, 42);
    gone.GetName(text);
    EXPECT_STREQ(text, "Tr: 42");
}

// The display thread reads copies of a resolved entry while the GUI thread edits the archive:
// the copy answers from what was resolved, whatever the archive holds by then.
TEST_F(DriverListTest, ResolvedPracticeMemberKeepsItsNameAndClassWithoutTheArchive)
{
    AddArchiveMember(1, "Ann Lee", 3);
    DriverPracticeData entry(0, 1234567);
    entry.ResolveMember(1);
    DriverPracticeData copy = entry;
    GetArchive().GetMember(1).SetName("Renamed");
    GetArchive().DeleteMember(1);
    char text[DriverPracticeData::cNameTextSize];
    copy.GetName(text);
    EXPECT_STREQ(text, "Ann Lee");
    copy.GetNameAndTransponder(text);
    EXPECT_STREQ(text, "Ann Lee - 1234567");
    EXPECT_EQ(copy.GetMemberClass(), 3);

    DriverPracticeData unknown(0, 42);
    unknown.ResolveMember(9);
    AddArchiveMember(9, "Late Member", 4);
    unknown.GetName(text);
    EXPECT_STREQ(text, "Tr: 42") << "resolved as unknown until the next passing resolves it again";
    // Class 255 stands for an unresolved member, even though the archive now has one with class 4.
    EXPECT_EQ(unknown.GetMemberClass(), 255);
    unknown.ResolveMember(9);
    unknown.GetName(text);
    EXPECT_STREQ(text, "Late Member");
    EXPECT_EQ(unknown.GetMemberClass(), 4);
}

TEST(DriverPracticeDataTest, FirstPassingStartsAndShortLapsAreNotCounted)
{
    DriverPracticeData data(0, 5);
    EXPECT_TRUE(data.AddHit(10000, 77, 20, 120, 30));
    EXPECT_EQ(data.GetLapCount(), 0);
    EXPECT_EQ(data.GetSignalStrength(), 77);
    // 1500 after the start is below the minimum of 20 seconds, so no lap is counted, but the clock
    // still moves to this passing.
    EXPECT_FALSE(data.AddHit(11500, 60, 20, 120, 30));
    EXPECT_EQ(data.GetLapCount(), 0);
    EXPECT_TRUE(data.AddHit(13600, 60, 20, 120, 30)); // measured from the refused passing
    ASSERT_EQ(data.GetLapCount(), 1);
    // 13600 - 11500 = 2100. Measured from the first passing it would have been 3600.
    EXPECT_EQ(data.GetLapTime(0), 2100u);
    EXPECT_EQ(data.GetFastestLap(), 2100u);
    EXPECT_EQ(data.GetLastLapTime(), 2100u);
}

TEST(DriverPracticeDataTest, RunsAndBestWindows)
{
    DriverPracticeData data(0, 5);
    // The gap of 20000 is longer than the run gap of 120 seconds, so it ends a run. The last run
    // is 1900 + 1950 = 3850.
    FeedLaps(data, {2000, 2100, 20000, 1900, 1950}, 120, 30);
    const CDetailedResult& lastRun = data.GetLastRun();
    EXPECT_EQ(lastRun.GetLaps(), 2);
    EXPECT_EQ(lastRun.GetTime(), 3850u);
    EXPECT_EQ(lastRun.GetFastestLap(), 1900u);
    EXPECT_EQ(data.GetLastRunBestLap(), 1900u);
    // Over all laps (runs and pauses alike) the best two-lap window is still the latest.
    const CDetailedResult& bestRun = data.GetBestRun();
    // A best run must last at least 30 seconds, which takes two laps here. 3850 beats the 4100 of
    // the first two laps.
    EXPECT_EQ(bestRun.GetLaps(), 2);
    EXPECT_EQ(bestRun.GetTime(), 3850u);
    EXPECT_EQ(bestRun.GetFastestLap(), 0u);
    char text[cResultTextSize];
    data.FormatLastRun(text);
    EXPECT_STREQ(text, " 2 / 38.50");

    // Takes out the 1900 lap and works the runs out again, so the last run keeps its one lap of
    // 1950.
    data.RemoveFastestLap(120, 30);
    EXPECT_EQ(data.GetLapCount(), 4);
    EXPECT_EQ(data.GetFastestLap(), 1950u);
    EXPECT_EQ(data.GetLastRun().GetLaps(), 1);
}

TEST(DriverPracticeDataTest, BestRunAverageAndCompare)
{
    DriverPracticeData shortRun(0, 1);
    FeedLaps(shortRun, {1500, 1500, 20000, 1600}, 120, 30);
    DriverPracticeData longRun(0, 2);
    FeedLaps(longRun, {2000, 2100, 2050, 20000, 1900}, 120, 30);
    // No run of this entry has three laps, since the pause splits them into two and one, and 0
    // stands for no average. The longer entry has (2000 + 2100 + 2050) / 3 = 2050.
    EXPECT_EQ(shortRun.GetBestRunAverage(3, 120), 0u);
    EXPECT_EQ(longRun.GetBestRunAverage(3, 120), 2050u);
    // An average ranks ahead of none, even against the faster single laps of the other entry.
    EXPECT_EQ(longRun.Compare(&shortRun, eSortOnAverageLaps, 3, 120), 1);
    EXPECT_EQ(shortRun.Compare(&longRun, eSortOnAverageLaps, 3, 120), 0);
    // Equal figures fall back to the fastest lap.
    EXPECT_EQ(shortRun.Compare(&longRun, eSortOnAverageLaps, 5, 120), 1);
    EXPECT_EQ(shortRun.Compare(&longRun, eSortOnFastestLap, 3, 120), 1);
    EXPECT_EQ(shortRun.Compare(nullptr, eSortOnFastestLap, 3, 120), 1);
    DriverPracticeData none(0, 3);
    // An entry without laps has no fastest lap and must not win with its 0.
    EXPECT_EQ(none.Compare(&shortRun, eSortOnFastestLap, 3, 120), 0);

    ResetAssertionReportCountForTesting();
    // A lap index past the end answers 0 and raises one assertion report.
    EXPECT_EQ(none.GetLapTime(0), 0u);
    EXPECT_EQ(GetAssertionReportCount(), 1);
}
