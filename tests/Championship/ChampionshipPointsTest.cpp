// A meeting's standings becoming championship points: one round per meeting, one round per
// final leg, the non-runner's leg points, the rules' checks and the abilities that follow.
#include "ChampionshipTestSupport.h"

namespace {

class ChampionshipPointsTest : public ChampionshipTest
{
protected:
    // Members 1..count of class 0 in race 0 (the A final), one qualifying round and the given
    // final legs, the meeting in its final stage.
    void FinalsMeeting(uint16_t count, uint8_t legs)
    {
        for (uint16_t m = 1; m <= count; ++m) {
            AddMember(m, 0);
            Book(m, 0, static_cast<uint8_t>(m - 1));
        }
        meeting.SetQualifyingRounds(1);
        meeting.SetFinalRounds(legs);
        meeting.GetRaceEntry(0).SetFinalRank(0);
        meeting.SetCurrentRoundTypeOnly(eFinalRound);
    }

    uint8_t Leg(uint8_t leg) const { return meeting.GetOverallRoundNo(eFinalRound, leg); }

    static int Points(ChampTable& table, uint16_t member, uint8_t round)
    {
        return table.HasMember(member) ? table.GetDriver(member).GetPoints(round, false) : -1;
    }

    static void ExpectInvalid(const std::function<void()>& action, const char* text)
    {
        try {
            action();
            ADD_FAILURE() << "no refusal";
        } catch (InvalidValueException& e) {
            EXPECT_EQ(e.GetMessage(), text);
        }
    }
};

TEST_F(ChampionshipPointsTest, OneRoundPerMeetingAddsQualifyingAndFinalsPointsWithExtraPoints)
{
    FinalsMeeting(3, 1);
    const uint16_t qualifyingLaps[3] = {20, 19, 18};
    const uint16_t finalLaps[3] = {14, 13, 15};
    for (uint16_t m = 1; m <= 3; ++m) {
        GiveResult(meeting.GetDriver(m), meeting.GetOverallRoundNo(eQualifyingRound, 0), qualifyingLaps[m - 1], 30000);
        GiveResult(meeting.GetDriver(m), Leg(0), finalLaps[m - 1], 30000);
    }
    championship.SetNumberOfRounds(5);
    championship.SetRoundsToCount(3);
    championship.SetPointsFor(2);
    championship.SetTQPoint(1);
    championship.SetAFinalWinPoint(1);
    ChampTable& table = championship.GetClassTable(0);
    EXPECT_EQ(championship.GetMaxPointsPerRound(table), 202);
    auto log = InstallRecorders();

    championship.AddPoints(1, 1, 0);
    EXPECT_EQ(Points(table, 1, 1), 101 + 99);
    EXPECT_EQ(Points(table, 2, 1), 99 + 98);
    EXPECT_EQ(Points(table, 3, 1), 98 + 101);
    EXPECT_EQ(championship.GetRoundsAdded(), 2);
    EXPECT_TRUE(championship.IsModified());
    // The abilities follow the points; the tables went to the broadcast.
    EXPECT_EQ(GetArchive().GetMember(1).GetAbility(), 99);
    ASSERT_EQ(log->calls.size(), 1u);
    EXPECT_EQ(log->calls[0].kind, "send classes");
    EXPECT_EQ(log->calls[0].titles, (std::vector<std::string>{"Class0"}));

    // Adding the same round again replaces its points.
    championship.AddPoints(1, 0, 0);
    EXPECT_EQ(Points(table, 1, 1), 200);
    // The number of rounds cannot go below the rounds added.
    ExpectInvalid([&] { championship.SetNumberOfRounds(1); }, "1 is not a valid number of rounds.");
}

TEST_F(ChampionshipPointsTest, OneRoundPerLegStopsAtTheLastRoundKeepingWhatWasFilled)
{
    FinalsMeeting(4, 3);
    for (uint8_t leg = 0; leg < 3; ++leg)
        for (uint16_t m = 1; m <= 4; ++m)
            GiveResult(meeting.GetDriver(m), Leg(leg), static_cast<uint16_t>(20 - m), 30000);
    championship.SetNumberOfRounds(6);
    championship.SetRoundsToCount(6);
    ExpectInvalid([&] { championship.AddPoints(4, 0, 2); }, "7 is not a valid round number.");

    ChampTable& table = championship.GetClassTable(0);
    EXPECT_EQ(Points(table, 1, 4), 100);
    EXPECT_EQ(Points(table, 1, 5), 100);
    EXPECT_EQ(Points(table, 4, 5), 97);
    EXPECT_EQ(championship.GetRoundsAdded(), 0);
    EXPECT_EQ(championship.GetLegMode(), 2);

    // With room for every leg, each leg fills its own round and rounds added follows.
    championship.AddPoints(2, 0, 0);
    EXPECT_EQ(Points(table, 2, 2), 99);
    EXPECT_EQ(Points(table, 2, 4), 99);
    EXPECT_EQ(championship.GetRoundsAdded(), 5);
}

TEST_F(ChampionshipPointsTest, ALegNonRunnerScoresTheLastPlaceOfHisFinal)
{
    // Finals A, B and C of ten drivers each; member 25 of the C final ran no lap in the leg.
    for (uint16_t m = 1; m <= 30; ++m) {
        AddMember(m, 0);
        Book(m, static_cast<uint8_t>((m - 1) / 10), static_cast<uint8_t>((m - 1) % 10));
    }
    meeting.SetQualifyingRounds(1);
    meeting.SetFinalRounds(2);
    for (uint8_t race = 0; race < 3; ++race)
        meeting.GetRaceEntry(race).SetFinalRank(race);
    meeting.SetCurrentRoundTypeOnly(eFinalRound);
    for (uint16_t m = 1; m <= 30; ++m)
        if (m != 5 && m != 25)
            GiveResult(meeting.GetDriver(m), Leg(1), 10, 30000);
    std::vector<Driver*> leg;
    for (uint16_t m = 1; m <= 30; ++m)
        leg.push_back(&meeting.GetDriver(m));

    struct Case
    {
        uint16_t member;
        int16_t pointsForWinner;
        uint16_t expected;
    };
    const Case cases[] = {{5, 100, 91}, {25, 20, 1}, {25, 100, 71}, {6, 100, 55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        uint16_t points = 55;
        championship.AdjustLegPoints(leg, Leg(1), meeting.GetDriver(c.member), c.pointsForWinner, points);
        EXPECT_EQ(points, c.expected);
    }
    // Only while finals score.
    championship.SetPointsForFinals(0);
    uint16_t points = 55;
    championship.AdjustLegPoints(leg, Leg(1), meeting.GetDriver(5), 100, points);
    EXPECT_EQ(points, 55);
}

TEST_F(ChampionshipPointsTest, RulesAreCheckedBeforeTheyChangeAnything)
{
    EXPECT_EQ(championship.GetNumberOfRounds(), 0);
    ExpectInvalid([&] { championship.SetRoundsToCount(1); }, "1 is not a valid number of rounds.");
    ExpectInvalid([&] { championship.SetNumberOfRounds(51); }, "51 is not a valid number of rounds.");
    championship.SetNumberOfRounds(8);
    championship.SetRoundsToCount(6);
    championship.SetNumberOfRounds(4);
    EXPECT_EQ(championship.GetRoundsToCount(), 4);
    EXPECT_EQ(championship.GetRulesText(), "Best 4 Rounds To Count. Tie Break: Best Points");
    championship.SetTieBreak(eChampTieBreakCountback);
    EXPECT_EQ(championship.GetRulesText(), "Best 4 Rounds To Count. Tie Break: Countback");

    ExpectInvalid([&] { championship.GetClassTable(20); }, "21 is not a valid class.");
    ExpectInvalid([&] { championship.GetFormulaTable(0, 5); }, "6 is not a valid formula.");

    // Manual points: within the rounds and the most a round can give.
    AddMember(1, 0);
    ChampTable& table = championship.GetClassTable(0);
    table.AddMember(1);
    ExpectInvalid([&] { championship.SetDriverPoints(1, 50, 4, table); }, "5 is not a valid round number.");
    ExpectInvalid([&] { championship.SetDriverPoints(1, 101, 0, table); }, "101 is not a valid number of points.");
    championship.SetDriverPoints(1, 100, 0, table);
    EXPECT_EQ(table.GetDriver(1).GetPoints(0, false), 100);
    EXPECT_EQ(GetArchive().GetMember(1).GetAbility(), 100);

    // Adding points needs a championship, a meeting and a round inside the championship.
    ExpectInvalid([&] { championship.AddPoints(4, 0, 0); }, "5 is not a valid round number.");
    meeting.Reset(false);
    EXPECT_THROW(championship.AddPoints(0, 0, 0), NoMeetingException);
    championship.Clear(false);
    try {
        championship.AddPoints(0, 0, 0);
        ADD_FAILURE();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 49);
    }
}

} // namespace
