// Standings over counted rounds, finals ranking, start orders, round standings lists and the
// sort stage.
#include "MeetingFilesSupport.h"

namespace {
// Reduces a ranking to member numbers, in order, so that it can be compared with a plain list and
// holds no Driver pointers.
std::vector<int> Members(const std::vector<Driver*>& drivers)
{
    std::vector<int> numbers;
    for (const Driver* driver : drivers)
        numbers.push_back(driver->GetMemberNo());
    return numbers;
}
} // namespace

// Ranks by round points with the best two of three rounds counted. Driver 3, for example, places
// 3, 4 and 2 and drops the 4, which leaves 5 points.
TEST_F(MeetingFilesTest, QualifyingStandingsOverCountedRoundsWithRoundPoints)
{
    for (uint16_t m = 1; m <= 4; m++) {
        AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
        Book(m, 0, static_cast<uint8_t>(m - 1));
    }
    meeting.SetRulesType(0);
    meeting.SetQualifyingRounds(3);
    meeting.SetQualifyingType(eSortOnPoints);
    meeting.SetQualifyingCountRounds(2);
    // Round places: 1 2 3 4 / 2 1 4 3 / 4 3 2 1; best two: 3, 3, 5, 4 points.
    const uint16_t laps[3][4] = {{20, 19, 18, 17}, {20, 20, 17, 18}, {15, 16, 17, 18}};
    // In the second round drivers 1 and 2 both have 20 laps, so the time decides: 30000 beats
    // 30500 and driver 2 takes first place.
    const uint32_t times[3][4] = {
        {30000, 30000, 30000, 30000}, {30500, 30000, 30000, 30000}, {30000, 30000, 30000, 30000}};
    for (uint8_t round = 0; round < 3; round++)
        for (uint16_t m = 1; m <= 4; m++)
            GiveResult(meeting.GetDriver(m), round, laps[round][m - 1], times[round][m - 1]);

    std::vector<Driver*> ranked;
    meeting.GetSortedDrivers(eResultTypeQualifyingResults, ranked, 255, 255, 255, 255);
    // 1 and 2 tie on points; 1 has more laps over its counted rounds (40 against 39).
    EXPECT_EQ(Members(ranked), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(meeting.GetDriver(1).GetCountedPoints(), 3);
    EXPECT_EQ(meeting.GetDriver(3).GetCountedPoints(), 5);

    ranked.clear();
    // The numbers after the list are the race and the round, with 255 for none in particular.
    // Given round 0, the order is that round's laps: 20, 19, 18, 17.
    meeting.GetSortedDrivers(eResultTypeQualifyingResults, ranked, 255, 0, 255, 255);
    EXPECT_EQ(Members(ranked), (std::vector<int>{1, 2, 3, 4}));

    // A heat result of one round, and the refusals of the table.
    ranked.clear();
    meeting.GetSortedDrivers(eResultTypeQualifyingHeat, ranked, 0, 2, 255, 255);
    EXPECT_EQ(Members(ranked), (std::vector<int>{4, 3, 2, 1}));
    // Rounds are counted from 0, so 3 is one past the last of the three qualifying rounds.
    EXPECT_THROW(meeting.GetSortedDrivers(eResultTypeQualifyingHeat, ranked, 0, 3, 255, 255), InvalidValueException);
    try {
        // No practice rounds are set up here, so practice results are refused with type code 73.
        meeting.GetSortedDrivers(eResultTypePracticeResults, ranked, 255, 255, 255, 255);
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 73);
    }
}

// Drivers 1 and 2 are in the race of final rank 0, drivers 3 and 4 in that of rank 1. The rank
// must be compared ahead of laps and points: driver 3 has the most laps, and as many points as
// driver 2, yet comes third.
TEST_F(MeetingFilesTest, FinalsRankAFinalDriversAboveBFinalDrivers)
{
    for (uint16_t m = 1; m <= 4; m++) {
        AddMember(m, ("Finalist " + std::to_string(m)).c_str(), 0);
        Book(m, static_cast<uint8_t>((m - 1) / 2), static_cast<uint8_t>((m - 1) % 2));
    }
    meeting.SetQualifyingRounds(1);
    meeting.SetFinalRounds(1);
    meeting.SetRulesType(1);
    meeting.GetRaceEntry(0).SetFinalRank(0);
    meeting.GetRaceEntry(1).SetFinalRank(1);
    meeting.SetCurrentRoundTypeOnly(eFinalRound);
    // Results are kept by a round number that runs through all stages, so the first final's leg
    // has to be converted before GiveResult can use it.
    uint8_t leg = meeting.GetOverallRoundNo(eFinalRound, 0);
    GiveResult(meeting.GetDriver(1), leg, 10, 30000);
    GiveResult(meeting.GetDriver(2), leg, 12, 30000);
    GiveResult(meeting.GetDriver(3), leg, 20, 30000); // the B-final winner is faster than anyone
    GiveResult(meeting.GetDriver(4), leg, 15, 30000);

    std::vector<Driver*> ranked;
    meeting.GetSortedDrivers(eResultTypeFinalResults, ranked, 255, 255, 255, 255);
    EXPECT_EQ(Members(ranked), (std::vector<int>{2, 1, 3, 4}));
    // Under ROAR rules each final's winner has 10 points for the leg.
    EXPECT_EQ(meeting.GetDriver(2).GetCountedPoints(), 10);
    EXPECT_EQ(meeting.GetDriver(3).GetCountedPoints(), 10);
    EXPECT_EQ(meeting.GetDriver(1).GetCountedPoints(), 9);
}

// The two arrays are inverses of each other: gridToCar gives the car at a grid place, carToGrid
// the place of a car. An entry of 255 means none.
TEST_F(MeetingFilesTest, StartOrderFromCarSlotsThenFromTheStandings)
{
    const uint8_t slots[3] = {0, 3, 7};
    for (uint16_t m = 1; m <= 3; m++) {
        AddMember(m, "Starter", 0);
        Book(m, 0, slots[m - 1]);
    }
    meeting.SetQualifyingRounds(2);
    uint8_t gridToCar[100], carToGrid[100];
    meeting.GetStartOrder(gridToCar, carToGrid);
    // Empty car slots are closed up: cars 0, 3 and 7 take grid places 0, 1 and 2, place 3 has no
    // car, and car 1 has no place.
    EXPECT_EQ((std::vector<int>{gridToCar[0], gridToCar[1], gridToCar[2], gridToCar[3]}),
              (std::vector<int>{0, 3, 7, 255}));
    EXPECT_EQ((std::vector<int>{carToGrid[0], carToGrid[3], carToGrid[7], carToGrid[1]}),
              (std::vector<int>{0, 1, 2, 255}));

    // Second round: the best race so far starts first.
    GiveResult(meeting.GetDriver(1), 0, 10, 30000);
    GiveResult(meeting.GetDriver(2), 0, 12, 30000);
    GiveResult(meeting.GetDriver(3), 0, 11, 30000);
    // Race 0, round 1, so the start order now comes from the first round. With 10, 12 and 11 laps
    // for cars 0, 3 and 7 the grid is 3, 7, 0, and car 0 moves back to place 2.
    meeting.SetPosition(eQualifyingRound, 0, 1);
    meeting.GetStartOrder(gridToCar, carToGrid);
    EXPECT_EQ((std::vector<int>{gridToCar[0], gridToCar[1], gridToCar[2]}), (std::vector<int>{3, 7, 0}));
    EXPECT_EQ((std::vector<int>{carToGrid[0], carToGrid[3], carToGrid[7]}), (std::vector<int>{2, 0, 1}));
}

TEST_F(MeetingFilesTest, RoundStandingsListsByGroupOrClassWithCompleteness)
{
    for (uint16_t m = 1; m <= 4; m++) {
        AddMember(m, ("Member " + std::to_string(m)).c_str(), m <= 2 ? 0 : 1);
        Book(m, static_cast<uint8_t>((m - 1) / 2), static_cast<uint8_t>((m - 1) % 2));
    }
    meeting.SetQualifyingRounds(1);
    // Class 1 joins class 0 in group 0, so the same results can be listed by class first and as
    // one group later.
    meeting.GetClassGroup(1).RemoveClass(1);
    meeting.GetClassGroup(0).AddClass(1);
    GiveResult(meeting.GetDriver(1), 0, 10, 30000);
    GiveResult(meeting.GetDriver(2), 0, 11, 30000);
    GiveResult(meeting.GetDriver(3), 0, 9, 30000);
    // Race 0 (class 0) has run; race 1 (class 1) is next.
    meeting.SetPosition(eQualifyingRound, 1, 0);

    std::vector<DriverList> lists;
    // Member 4 has no result yet and is left out of the list, while the title of class 1 says that
    // a race is still to come.
    meeting.GetRoundStandingsLists(eQualifyingRound, 0, 1, lists);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_STREQ(lists[0].GetTitle(), "Class0");
    EXPECT_EQ(Members(lists[0].GetDrivers()), (std::vector<int>{2, 1}));
    EXPECT_STREQ(lists[1].GetTitle(), "Class1 (Incomplete)");
    EXPECT_EQ(Members(lists[1].GetDrivers()), (std::vector<int>{3}));
    EXPECT_FALSE(lists[0].GetPrintFields().IsSet(32));

    lists.clear();
    // With 2 as the third argument the list of the incomplete class is not returned.
    meeting.GetRoundStandingsLists(eQualifyingRound, 0, 2, lists);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_STREQ(lists[0].GetTitle(), "Class0");

    meeting.GetClassGroup(0).SetCombineOnOverall(1);
    lists.clear();
    // The group is now combined, so both classes share one list under the group's name, ranked by
    // laps 11, 10, 9. Print field 32 is set because the list mixes classes.
    meeting.GetRoundStandingsLists(eQualifyingRound, 0, 0, lists);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0].GetTitle(), meeting.GetClassGroupName(0));
    EXPECT_EQ(Members(lists[0].GetDrivers()), (std::vector<int>{2, 1, 3}));
    EXPECT_TRUE(lists[0].GetPrintFields().IsSet(32));
}

// The stage is the first one that has rounds: practice comes before qualifying, and with neither
// of them the meeting goes straight to the finals. While practice is the stage, its overall type
// is the compare type in use.
TEST_F(MeetingFilesTest, StageSummaryAndCompareType)
{
    meeting.SetQualifyingRounds(2);
    EXPECT_EQ(meeting.GetStageSummary(), eSortStageQualifyingHeats);
    meeting.SetPracticeRounds(1);
    EXPECT_EQ(meeting.GetStageSummary(), eSortStagePracticeHeats);
    meeting.SetPracticeOverallType(eSortOnBestConsecLaps);
    EXPECT_EQ(meeting.GetCurrentCompareType(), eSortOnBestConsecLaps);
    meeting.SetPracticeRounds(0);
    meeting.SetQualifyingRounds(0);
    meeting.SetFinalRounds(1);
    EXPECT_EQ(meeting.GetStageSummary(), eSortStageStraightToFinals);
    meeting.Reset(false);
    EXPECT_THROW(meeting.GetStageSummary(), NoMeetingException);
}

// A race's ranking sees every change between two rankings: a driver moved to another race, a
// result changed, a driver taken off and one booked (the ranking keeps each race's drivers and
// each driver's round keys from one ranking to the next).
TEST_F(MeetingFilesTest, ARaceRankingFollowsEveryChangeBetweenRankings)
{
    for (uint16_t m = 1; m <= 5; m++) {
        AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
        Book(m, m <= 3 ? 0 : 1, static_cast<uint8_t>(m - 1));
        GiveResult(meeting.GetDriver(m), 0, static_cast<uint16_t>(10 + m), 30000);
    }
    meeting.SetQualifyingRounds(1);
    // Each call ranks anew and hands back member numbers, so no Driver pointer is kept while
    // drivers are removed or booked below.
    auto heat = [&](uint8_t race) {
        std::vector<Driver*> ranked;
        meeting.GetSortedDrivers(eResultTypeQualifyingHeat, ranked, race, 0, 255, 255);
        return Members(ranked);
    };
    // These first rankings must run before the changes, since they fill what is kept from one
    // ranking to the next. Without them the checks below could not show a stale entry.
    ASSERT_EQ(heat(0), (std::vector<int>{3, 2, 1}));
    ASSERT_EQ(heat(1), (std::vector<int>{5, 4}));

    // Driver 3 has 13 laps and so comes behind 15 and 14 in its new race. Both races are ranked
    // again, as the move changes the one it left as well as the one it joined.
    meeting.GetDriver(3).SetRace(1);
    EXPECT_EQ(heat(0), (std::vector<int>{2, 1}));
    EXPECT_EQ(heat(1), (std::vector<int>{5, 4, 3}));

    GiveResult(meeting.GetDriver(1), 0, 30, 30000);
    EXPECT_EQ(heat(0), (std::vector<int>{1, 2}));

    meeting.RemoveDriver(2);
    EXPECT_EQ(heat(0), (std::vector<int>{1}));
    AddMember(6, "Driver 6", 0);
    // The booking and the result both come after race 0 was last ranked; with 40 laps the new
    // driver has to lead driver 1's 30.
    GiveResult(Book(6, 0, 5), 0, 40, 30000);
    EXPECT_EQ(heat(0), (std::vector<int>{6, 1}));
}
