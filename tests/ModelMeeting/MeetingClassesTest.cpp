// Classes and class groups of the meeting, each race's settings, and the titles of races.
#include "MeetingTestSupport.h"
#include "support/RaceLengths.h"

// Checks how a meeting resolves a race to its class group, to the class that supplies its times,
// and to the titles and labels built from both. MakeRaces lays down a common scene of three
// members, one merged and named group and three booked races; tests that need it call it first,
// then change a setting and read the answer back through the meeting. Race, group and round
// numbers count from 0 in the calls and from 1 in titles and error texts. The title tests repeat
// one script per region, setting the region before they ask for text.
class MeetingClassesTest : public MeetingTest
{
protected:
    // Races 0 and 1: class group 3 (classes 3 and 5, named "Buggies"); race 2: group 4.
    void MakeRaces()
    {
        AddMember(1, "Ann", 3);
        AddMember(2, "Bob", 5);
        AddMember(3, "Cat", 4);
        ClassGroup& buggies = meeting.GetClassGroup(3);
        // Bob drives class 5, so his race 1 belongs to group 3 only because of this merge; without
        // it the group would have one race and one driver.
        buggies.MergeFrom(meeting.GetClassGroup(5));
        buggies.SetName("Buggies", false);
        Book(1, 0, 0);
        Book(2, 1, 0);
        Book(3, 2, 0);
        // The times go to class 3 alone. Race 1 holds a class 5 driver, so reading 300 or 120 for
        // it shows that the group's times class was used and not the driver's own.
        ClassRecord& record = meeting.GetClass(3);
        record.SetHeatLength(Seconds(300));
        record.SetRaceGap(120);
        record.SetMinLap(8);
        record.SetLastLap(30);
        record.SetStartType(0);
    }
};

TEST_F(MeetingClassesTest, ClassGroupNames)
{
    MakeRaces();
    // A name given to the group appears in angle brackets, while an unnamed group falls back on
    // its class name. Group 20 is one past the last index and yields question marks here, though
    // GetClassGroup(20) throws.
    EXPECT_EQ(meeting.GetClassGroupName(3), "<Buggies>");
    EXPECT_EQ(meeting.GetClassGroupName(4), "Class4");
    EXPECT_EQ(meeting.GetClassGroupName(255), "???????????????");
    EXPECT_EQ(meeting.GetClassGroupName(20), "???????????????");
    EXPECT_EQ(meeting.GetClassGroupOfClass(5), 3);
    EXPECT_EQ(meeting.GetRaceClassGroup(1), 3);
    EXPECT_EQ(TextOf([&] { meeting.GetClass(20); }), TextOf([] { throw InvalidValueException("class", 21); }));
    EXPECT_EQ(TextOf([&] { meeting.GetClassGroup(20); }),
              TextOf([] { throw InvalidValueException("class group", 21); }));
    // The second argument is a rank within the group: group 3 has two races, so ranks 0 and 1 find
    // races 0 and 1, and rank 2 finds nothing and gives 255.
    EXPECT_EQ(meeting.FindFinalRace(3, 0), 0);
    EXPECT_EQ(meeting.FindFinalRace(3, 1), 1);
    EXPECT_EQ(meeting.FindFinalRace(3, 2), 255);
}

TEST_F(MeetingClassesTest, RunningOrderListsEqualOrdersInIndexOrder)
{
    // Groups 0 to 3 get orders 2, 255, 0 and 2, and the rest 255. Sorted, group 2 leads with 0,
    // groups 0 and 3 share 2, then 1, 4 and 5 follow with 255; a sort that is not stable could
    // swap the ties.
    const uint8_t orders[] = {2, 255, 0, 2};
    for (uint8_t g = 0; g < 20; ++g)
        meeting.GetClassGroup(g).SetRunningOrder(g < 4 ? orders[g] : 255);
    uint8_t list[20];
    meeting.GetClassGroupsInRunningOrder(list);
    const uint8_t expected[] = {2, 0, 3, 1, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list[i], expected[i]) << i;
}

TEST_F(MeetingClassesTest, RaceSettingsComeFromTheTimesClassOrThePracticeSettings)
{
    MakeRaces();
    EXPECT_EQ(meeting.GetRaceTimesClass(1), 3);
    EXPECT_EQ(meeting.GetRaceLength(1, eQualifyingRound).GetSeconds(), 300u);
    EXPECT_EQ(meeting.GetRaceGap(1, eQualifyingRound), 120);
    EXPECT_EQ(meeting.GetMinLap(1, eQualifyingRound), 8);
    EXPECT_EQ(meeting.GetLastLap(1, eQualifyingRound), 30);
    // MakeRaces stores start type 0, yet the final reads 1, so SetStartType covers the heats and
    // not the finals.
    EXPECT_EQ(meeting.GetStartType(1, eFinalRound), 1);
    EXPECT_EQ(meeting.GetStartType(1, eQualifyingRound), 0);

    // Each practice value takes effect once its "from class" flag is off. The numbers differ from
    // those of class 3 (240 against 300 seconds, 15 against 30), so a wrong source would show.
    meeting.SetPracticeRaceLengthFromClass(false);
    meeting.SetPracticeRaceLength(Seconds(240));
    meeting.SetPracticeStartTypeFromClass(false);
    meeting.SetPracticeStartType(2);
    meeting.SetPracticeLastLapFromClass(false);
    meeting.SetPracticeLastLap(15);
    EXPECT_EQ(meeting.GetRaceLength(1, ePracticeRound).GetSeconds(), 240u);
    EXPECT_EQ(meeting.GetStartType(1, ePracticeRound), 2);
    EXPECT_EQ(meeting.GetLastLap(1, ePracticeRound), 15);
    EXPECT_EQ(meeting.GetMinLap(1, ePracticeRound), 8); // practice has no minimum lap of its own

    meeting.GetClass(3).SetOtherFinalLength(Seconds(600));
    meeting.GetRaceEntry(1).SetFinalRank(3); // letter D
    EXPECT_EQ(meeting.GetRaceLength(1, eFinalRound).GetSeconds(), 600u);
    // A round type of 2 is refused with code 74 instead of falling back on some length.
    EXPECT_EQ(CodeOf([&] { meeting.GetRaceLength(1, 2); }), 74);
}

TEST_F(MeetingClassesTest, InterRoundGapWaitsBeforeTheFirstRaceOfALaterRound)
{
    MakeRaces();
    meeting.SetQualifyingRounds(3);
    // The inter-round gap is in minutes and the race gap in seconds: 5 becomes 300. It takes the
    // place of the 120 seconds rather than adding to them, and race 1 of the same round keeps 120.
    meeting.SetInterRoundGap(5);
    EXPECT_EQ(meeting.GetGapBeforeRace(0), 120u);
    meeting.SetCurrentRaceAndRound(2, 2);
    EXPECT_EQ(meeting.GetGapBeforeRace(0), 300u);
    EXPECT_EQ(meeting.GetGapBeforeRace(1), 120u);
}

TEST_F(MeetingClassesTest, RaceWithoutConfiguredTimesIsNamedOneBased)
{
    MakeRaces();
    meeting.SetQualifyingRounds(1);
    EXPECT_EQ(CodeOf([&] { meeting.CheckRaceTimesConfigured(0); }), -1);
    // One missing value is enough to make the times incomplete. Race index 1 is reported as race 2
    // and under Class3, the class that must be edited, although its driver is in Class5. A result
    // of -1 from CodeOf means that nothing was thrown.
    meeting.GetClass(3).SetMinLap(0);
    EXPECT_EQ(TextOf([&] { meeting.CheckRaceTimesConfigured(1); }),
              "Times for race 2 (Class3) have not been configured.\n\nCheck the Class Details in the Meeting screen.");
    EXPECT_EQ(CodeOf([&] { meeting.CheckAllRaceTimesConfigured(); }), 38);
}

TEST_F(MeetingClassesTest, RaceWithoutAClassGroupSaysSo)
{
    // No race has been made here, so race 4 has no drivers to take a class from. Below, a rank of
    // 255 is worded as blank, while group 255 is reported as 256.
    EXPECT_EQ(TextOf([&] { meeting.GetRaceTimesClass(4); }),
              "Race 5 does not have a class.\n\nMove some drivers into the race.\n\n"
              "Or delete the race from the Reorder Races screen.");
    EXPECT_EQ(TextOf([&] { meeting.FindFinalRace(0, 255); }),
              TextOf([] { throw InvalidValueException("final rank", "<blank>"); }));
    EXPECT_EQ(TextOf([&] { meeting.FindFinalRace(255, 0); }),
              TextOf([] { throw InvalidValueException("class group", 256); }));
}

struct RegionTitles
{
    int region;
    const char* finalWord;
};

// GoogleTest finds this overload through the type of the parameter and uses it in its messages;
// without it a failing case would be shown as raw bytes.
void PrintTo(const RegionTitles& titles, std::ostream* out)
{
    *out << "region " << titles.region << ": " << titles.finalWord;
}

class MeetingTitlesTest : public MeetingClassesTest, public ::testing::WithParamInterface<RegionTitles>
{
};

TEST_P(MeetingTitlesTest, HeatFinalAndLegTitles)
{
    Settings::Get().SetRegion(GetParam().region);
    const std::string word = GetParam().finalWord;
    MakeRaces();
    // One practice, two qualifying and two final rounds number the rounds 0, then 1 and 2, then 3
    // and 4. Index 2 is therefore qualifying round 2, and index 4 is leg 2 of the finals.
    meeting.SetPracticeRounds(1);
    meeting.SetQualifyingRounds(2);
    meeting.SetFinalRounds(2);
    char title[1000];
    char className[1000];

    meeting.GetRaceTitles(2, 0, title, className);
    EXPECT_STREQ(title, "Heat 3 - Practice Round 1");
    EXPECT_STREQ(className, "Class4");
    meeting.GetRaceTitles(1, 2, title, className);
    EXPECT_STREQ(title, "Heat 2 - Round 2");
    EXPECT_STREQ(className, "<Buggies>");
    EXPECT_EQ(meeting.GetRaceLabel(1, eQualifyingRound), "Race 2 - <Buggies>");

    // Rank 1 gives the letter B. In a final the group name moves into the title, which is why the
    // class name comes back empty.
    meeting.GetRaceEntry(1).SetFinalRank(1);
    meeting.GetRaceTitles(1, 4, title, className);
    EXPECT_EQ(std::string(title), "<Buggies> - B " + word + " Leg 2");
    EXPECT_STREQ(className, "");
    EXPECT_EQ(meeting.GetRaceNameString(1, eFinalRound), "<Buggies> - B " + word);
    EXPECT_EQ(meeting.GetRaceLabel(1, eFinalRound), "Race 2 - <Buggies> B " + word);
    // Giving the A final a length of its own makes the label show lengths. This race is the B
    // final, so it shows 5m, which matches the 300 second heat length, and not the 420 seconds.
    meeting.GetClass(3).SetFinalALength(Seconds(420));
    EXPECT_EQ(meeting.GetRaceLabel(1, eFinalRound), "Race 2 - <Buggies> B " + word + " (5m)");
    EXPECT_EQ(meeting.GetFinalRaceLabel(1, 1, true), "Race 2 - <Buggies> B " + word + " (5m) - Leg 2");

    char text[1000];
    meeting.GetOverallFinalResultsTitle(text);
    EXPECT_EQ(std::string(text), "Overall " + word + " Results");
    meeting.GetQualifyingResultsTitle(text, 2);
    EXPECT_STREQ(text, "Qualifying Results - Round 2");
    meeting.GetPracticeResultsTitle(text, 0);
    EXPECT_STREQ(text, "Practice Results - Round 1");

    // With a single final round the leg is dropped from the title. The rounds now end at index 3,
    // so index 4 is refused and reported as 5.
    meeting.SetFinalRounds(1);
    meeting.GetRaceTitles(1, 3, title, className);
    EXPECT_EQ(std::string(title), "<Buggies> - B " + word);
    EXPECT_EQ(TextOf([&] { meeting.GetRaceTitles(1, 4, title, className); }),
              TextOf([] { throw InvalidValueException("round", 5); }));
}

INSTANTIATE_TEST_SUITE_P(Regions, MeetingTitlesTest,
                         ::testing::Values(RegionTitles{eRegionUnitedKingdom, "Final"},
                                           RegionTitles{eRegionUsaCanada, "Main"},
                                           RegionTitles{eRegionAfrica, "Final"}));

TEST_F(MeetingClassesTest, RulesTextsAndTitle)
{
    char text[1000];
    char tieBreak[1000];
    meeting.SetDescription("Club Day");
    meeting.SetDate("01/02/2026");
    meeting.GetTitle(text);
    EXPECT_STREQ(text, "Club Day:  01/02/2026");
    // An empty description also drops the colon and the spaces that would separate it from the
    // date.
    meeting.SetDescription("");
    meeting.GetTitle(text);
    EXPECT_STREQ(text, "01/02/2026");

    meeting.SetQualifyingRounds(4);
    meeting.GetQualifyingRulesText(text);
    EXPECT_STREQ(text, "FTQ Qualifying");
    meeting.SetQualifyingType(1);
    meeting.GetQualifyingRulesText(text);
    EXPECT_STREQ(text, "Round By Round. Best 2 Rounds to Count");
    meeting.SetQualifyingType(3);
    meeting.GetQualifyingRulesText(text);
    EXPECT_STREQ(text, "Best 3 Consecutive Laps");
    meeting.GetPracticeRulesText(text);
    EXPECT_STREQ(text, "Best Result");

    meeting.SetRulesType(0);
    meeting.SetFinalRounds(3);
    meeting.GetFinalRulesText(text, tieBreak, true);
    EXPECT_STREQ(text, "Best 2 Rounds to Count");
    EXPECT_STREQ(tieBreak, "Tie Break: Best Points, then Laps and Time (Counting Rounds)");
    // Counting 3 of 3 rounds changes the wording to "All Rounds". With the second tie break
    // cleared and the last argument false, neither the "then" part nor the "Tie Break:" prefix
    // remains.
    meeting.SetFinalCountRounds(3);
    meeting.SetFinalTieBreak2(0);
    meeting.GetFinalRulesText(text, tieBreak, false);
    EXPECT_STREQ(text, "All Rounds to Count");
    EXPECT_STREQ(tieBreak, "Best Points");
    meeting.GetFinalRulesText(nullptr, nullptr, false); // nothing to write into
    EXPECT_TRUE(IsLapsAndTimeTieBreak(DriverTieBreak_LapsAndTimeBestRound));
    EXPECT_FALSE(IsLapsAndTimeTieBreak(DriverTieBreak_BestPoints));
}

TEST_F(MeetingClassesTest, HeatRacesAfterTheFinalsSortKeepTheirClass)
{
    MakeRaces();
    meeting.SetQualifyingRounds(1);
    meeting.SetFinalRounds(1);
    meeting.GetRaceSortInfo().SetRoundType(eFinalRound);
    meeting.GetRaceSortInfo().SetSortType(eResultTypeAbility);
    // The sort moves the meeting on to the finals and rebuilds the races, so the answers below
    // must come from the heat positions kept for each driver. Race 1 is then named after Bob's own
    // class, Class5, and not after the merged group.
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetCurrentRoundType(), eFinalRound);
    EXPECT_TRUE(meeting.IsHeatRoundAfterFinalsSort(eQualifyingRound));
    EXPECT_EQ(meeting.GetHeatRaceClass(2), 4);
    EXPECT_EQ(meeting.GetRaceClassName(1, eQualifyingRound), "Class5");
    EXPECT_EQ(meeting.GetRaceCarCount(0, eQualifyingRound), 1);
    EXPECT_EQ(meeting.GetHeatCount(), 3);
    EXPECT_EQ(meeting.GetDriverRaceInRound(meeting.GetDriver(3), 0), 2);
}
