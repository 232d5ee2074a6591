// Position points with extra points, counted rounds, tie breaks, abilities and the table's
// member rules.
#include "ChampionshipTestSupport.h"

namespace {

// The table under test stands alone, apart from those the championship owns; only the last test
// goes through the championship's own tables.
class ChampTableTest : public ChampionshipTest
{
protected:
    // Members 1..count of class 0, each a driver in race 0 unless listed as in no race.
    std::vector<Driver*> Drivers(uint16_t count, std::vector<uint16_t> inNoRace = {})
    {
        std::vector<Driver*> drivers;
        for (uint16_t m = 1; m <= count; ++m) {
            AddMember(m, 0);
            bool noRace = std::find(inNoRace.begin(), inNoRace.end(), m) != inNoRace.end();
            // Race 255 means in no race. The driver sits behind a unique_ptr, so the raw pointers
            // handed out stay valid while the owning vector grows.
            owned.push_back(std::make_unique<Driver>(static_cast<int16_t>(m), false, noRace ? 255 : 0, 255, 0));
            drivers.push_back(owned.back().get());
        }
        return drivers;
    }

    // Asks HasMember first because GetDriver throws for an absent member. The -1 keeps "no entry"
    // apart from an entry with 0 points.
    static std::vector<int> RoundPoints(ChampTable& table, uint16_t members, uint8_t round)
    {
        std::vector<int> points;
        for (uint16_t m = 1; m <= members; ++m)
            points.push_back(table.HasMember(m) ? table.GetDriver(m).GetPoints(round, false) : -1);
        return points;
    }

    static std::vector<int> Order(const std::vector<DriversPoints*>& standings)
    {
        std::vector<int> numbers;
        for (const DriversPoints* entry : standings)
            numbers.push_back(entry->GetMemberNumber());
        return numbers;
    }

    ChampTable table;
    std::vector<std::unique_ptr<Driver>> owned;
};

TEST_F(ChampTableTest, PositionPointsWithExtraPointsAndPassedOverDrivers)
{
    struct Case
    {
        const char* name;
        uint8_t pointsForWinner;
        bool extraPoint, noPositionPoints, onlyInRace;
        std::vector<uint16_t> inNoRace;
        std::vector<int> expected; // -1: no entry
    };
    // Points fall by one for each place and stop at 1, so a winner's 3 gives 3, 2, 1, 1, 1. The
    // extra point goes to the first driver alone. A driver passed over still uses up the place:
    // member 3 gets 98, not 99. Without position points the others still get entries, with 0.
    const Case cases[] = {
        {"TQ point", 100, true, false, false, {}, {101, 99, 98, 97, 96}},
        {"never below 1", 3, false, false, false, {}, {3, 2, 1, 1, 1}},
        {"finals: in no race", 100, false, false, true, {2}, {100, -1, 98, 97, 96}},
        {"A-final point only", 100, true, true, false, {}, {1, 0, 0, 0, 0}},
    };
    auto drivers = Drivers(5, {2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Member 2 is the one in no race; the flag decides whether that matters.
        table.Clear();
        // Must follow Clear, which also takes the table out of use, as the last check of this test
        // shows.
        table.SetPointsForWinner(c.pointsForWinner);
        table.AddRoundPoints(drivers, 3, c.extraPoint, c.noPositionPoints, c.onlyInRace);
        EXPECT_EQ(RoundPoints(table, 5, 3), c.expected);
    }
    // A table out of use scores nothing and takes nobody in.
    table.Clear();
    table.AddRoundPoints(drivers, 0, true, false, false);
    EXPECT_EQ(table.GetDriverCount(), 0u);
}

TEST_F(ChampTableTest, QualifyingAndFinalsPointsAddUpInOneRound)
{
    auto drivers = Drivers(3);
    table.SetPointsForWinner(100);
    table.AddRoundPoints(drivers, 0, true, false, false);
    // Finishing order 3, 1, 2 earns 100, 99 and 98. On top of the qualifying 101, 99 and 98 that
    // makes 200 for member 1, 197 for member 2 and 198 for member 3.
    std::vector<Driver*> finals = {drivers[2], drivers[0], drivers[1]};
    table.AddRoundPoints(finals, 0, false, false, true);
    EXPECT_EQ(RoundPoints(table, 3, 0), (std::vector<int>{101 + 99, 99 + 98, 98 + 100}));
    // Entries keep the order they joined in.
    EXPECT_EQ(table.GetDriverAt(0).GetMemberNumber(), 1);
}

TEST_F(ChampTableTest, BestRoundsCountAndLaterRoundsComeFirstAmongEqualPoints)
{
    // Five equal rounds with three to count leave only the round number to decide, so rounds 2, 3
    // and 4 count for 30 points while all five stay scored.
    DriversPoints entry(7);
    for (uint8_t round = 0; round < 5; ++round)
        entry.SetPoints(round, 10);
    std::vector<bool> counted;
    for (uint8_t round = 0; round < 5; ++round)
        counted.push_back(entry.IsRoundCounted(round, 3, false));
    EXPECT_EQ(counted, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(entry.GetCountedPoints(3), 30);
    EXPECT_EQ(entry.GetRoundsScored(), 5);
    EXPECT_EQ(entry.GetPoints(0, true), 10);
    EXPECT_EQ(entry.GetPoints(5, true), 0);
    // With the last argument true the preference turns round: the earlier rounds 0, 1 and 2 count
    // and round 3 drops out.
    EXPECT_TRUE(entry.IsRoundCounted(2, 3, true));
    EXPECT_FALSE(entry.IsRoundCounted(3, 3, true));
    EXPECT_EQ(entry.GetPoints(60, false), 0);
}

TEST_F(ChampTableTest, TieBreaksOrderLevelEntriesOrMarkThemTied)
{
    Drivers(3);
    table.SetPointsForWinner(100);
    // Two counted rounds: 1 and 2 both have 50; 1 dropped 5, 2 dropped 10; 3 has 40.
    const uint16_t points[3][3] = {{30, 20, 5}, {25, 25, 10}, {20, 20, 0}};
    for (uint16_t m = 1; m <= 3; ++m) {
        table.AddMember(m);
        for (uint8_t round = 0; round < 3; ++round)
            table.SetPoints(m, round, points[m - 1][round]);
    }
    struct Case
    {
        uint8_t tieBreak;
        std::vector<int> order;
        bool tied;
    };
    // Countback puts member 2 ahead, whose dropped round is better, 10 against 5. Best Points puts
    // member 1 ahead with 30 against 25. With no tie break they keep the order they joined in and
    // share a mark.
    const Case cases[] = {{eChampTieBreakCountback, {2, 1, 3}, false},
                          {eChampTieBreakBestPoints, {1, 2, 3}, false},
                          {eChampTieBreakNone, {1, 2, 3}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tieBreak));
        std::vector<DriversPoints*> standings;
        table.GetSortedDrivers(standings, 2, c.tieBreak);
        EXPECT_EQ(Order(standings), c.order);
        uint8_t mark1 = table.GetDriver(1).GetTieMark();
        uint8_t mark2 = table.GetDriver(2).GetTieMark();
        // A tie is a shared mark other than 0; two zeros mean that neither is tied.
        EXPECT_EQ(mark1 != 0 && mark1 == mark2, c.tied);
        EXPECT_EQ(table.GetDriver(3).GetTieMark(), 0);
    }
}

TEST_F(ChampTableTest, AbilityFromCountedPointsOverScoredRounds)
{
    AddMember(1, 0, 40);
    AddMember(2, 0, 33);
    AddMember(3, 1, 20); // another class: the class table of class 0 leaves it alone
    table.SetPointsForWinner(100);
    table.AddMember(1);
    table.AddMember(2);
    table.AddMember(3);
    table.SetPoints(1, 0, 100);
    table.SetPoints(1, 1, 80);
    table.SetPoints(3, 0, 100);
    // Member 1 has 180 points from two scored rounds of at most 100 each, which is 90 %. The
    // divisor is the rounds scored, not the three that may count. No scored round or no entry
    // gives 0.
    EXPECT_EQ(table.GetAbility(1, 3, 100), 90);
    EXPECT_EQ(table.GetAbility(2, 3, 100), 0);
    EXPECT_EQ(table.GetAbility(99, 3, 100), 0);
    // Halves round up: 1 of 200 is 0.5 %.
    DriversPoints half(4);
    half.SetPoints(0, 1);
    EXPECT_EQ(half.GetAbility(1, 200), 1);

    // Member 3 has 100 points in this table, so its archive ability of 20 would change if the
    // class were ignored.
    table.UpdateAbilities(3, false, false, false, 0);
    EXPECT_EQ(GetArchive().GetMember(1).GetAbility(), 90);
    EXPECT_EQ(GetArchive().GetMember(2).GetAbility(), 33); // no points: the archive's stays
    EXPECT_EQ(GetArchive().GetMember(3).GetAbility(), 20);
}

TEST_F(ChampTableTest, MembersJoinOnceAndLeaveKeepingTheIndex)
{
    Drivers(3);
    // ADD_FAILURE does not throw, so an action that is not refused is reported here and the test
    // goes on.
    auto expectCode = [](uint8_t code, const std::function<void()>& action) {
        try {
            action();
            ADD_FAILURE() << "no refusal";
        } catch (KVTException& e) {
            EXPECT_EQ(e.GetTypeCode(), code);
        }
    };
    // A table nobody has joined yet answers every look-up.
    EXPECT_FALSE(table.HasMember(1));
    // Only fetching an absent entry is an error; asking for its ability gives 0 and removing it
    // does nothing.
    expectCode(32, [&] { table.GetDriver(1); });
    EXPECT_EQ(table.GetAbility(1, 1, 10), 0);
    table.RemoveMember(1);
    EXPECT_EQ(table.GetDriverCount(), 0u);

    table.AddMember(1);
    table.AddMember(2);
    table.AddMember(3);
    // Three refusals to tell apart: a member already in the table, a number out of range, and a
    // number in range that no member has.
    expectCode(48, [&] { table.AddMember(2); });
    expectCode(23, [&] { table.AddMember(4096); });
    EXPECT_THROW(table.AddMember(9), UnknownMemberException);
    expectCode(32, [&] { table.GetDriver(9); });
    EXPECT_THROW(table.SetPointsForWinner(251), InvalidValueException);

    table.RemoveMember(1);
    ASSERT_EQ(table.GetDriverCount(), 2u);
    // Removing member 1 moved member 3 from place 2 to place 1, so its number must now lead to the
    // new place.
    table.SetPoints(3, 0, 7);
    EXPECT_EQ(table.GetDriverAt(1).GetPoints(0, false), 7);
    EXPECT_EQ(table.GetDriver(2).GetMemberNumber(), 2);
    EXPECT_FALSE(table.HasMember(1));
    table.RemoveMember(1); // not there: nothing
    EXPECT_EQ(table.GetDriverCount(), 2u);

    // Cleared, the table forgets its members; they join again from the first place.
    table.Clear();
    EXPECT_FALSE(table.HasMember(2));
    expectCode(32, [&] { table.GetDriver(3); });
    table.AddMember(3);
    ASSERT_EQ(table.GetDriverCount(), 1u);
    EXPECT_EQ(table.GetDriver(3).GetMemberNumber(), 3);
    // Member 2 stood in the first place before Clear, where member 3 is now; an index entry left
    // behind would find the wrong driver.
    EXPECT_FALSE(table.HasMember(2));
}

TEST_F(ChampTableTest, AnyChangeOfATableMarksTheChampionshipModified)
{
    Drivers(1);
    // The flag is reset before each change, so every check sees only the change just above it.
    championship.SetSaved();
    championship.GetFormulaTable(0, 0).SetPointsForWinner(10);
    EXPECT_TRUE(championship.IsModified());
    championship.SetSaved();
    championship.GetClassTable(0).AddMember(1);
    EXPECT_TRUE(championship.IsModified());
    championship.SetSaved();
    // The points are set on the entry itself, past the table's own methods, and the change must
    // still reach the championship. The entry exists because member 1 joined above.
    championship.GetClassTable(0).GetDriver(1).SetPoints(0, 5);
    EXPECT_TRUE(championship.IsModified());
}

} // namespace
