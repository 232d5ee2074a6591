/*
 * Checks the drivers screen's decisions as plain functions, values in and values out, with no
 * window or meeting set up. Sorting takes two calls: GetSortStageStep turns the stage and two
 * round flags into a step that may carry a question, and ResolveSortMode turns that step and the
 * answer into a SortMode. The two space planners return slot moves that must be carried out in the
 * order given, because a later move may fill a slot that an earlier one vacated.
 */
#include <gtest/gtest.h>

#include "Frames/DriversScreenRules.h"
#include "Model/Meeting.h"
#include "Model/ResultType.h"

namespace {
// One row of the sort table: the first three fields go to GetSortStageStep, answer goes to
// ResolveSortMode, and the last two are what must come out. Rows that ask nothing carry IDOK as a
// filler answer.
struct StageCase
{
    uint8_t stage;
    bool qualifying;
    bool finals;
    int answer;
    SortMode expected;
    const char* caption; // "" = nothing asked
};

// Turns a mode into a word so that a failed comparison is readable. Any value without its own case
// reads "none", so a new mode needs a case here or it would pass for None.
const char* Name(SortMode mode)
{
    switch (mode) {
    case SortMode::Practice:
        return "practice";
    case SortMode::Heats:
        return "heats";
    case SortMode::Finals:
        return "finals";
    default:
        return "none";
    }
}
} // namespace

TEST(DriversScreenRules, SortStageTableGivesTheModeOfEveryAnswer)
{
    const StageCase cases[] = {
        {eSortStagePracticeHeats, true, true, IDOK, SortMode::Practice, ""},
        {eSortStageQualifyingHeats, true, true, IDOK, SortMode::Heats, ""},
        {eSortStageFinals, true, true, IDOK, SortMode::Finals, ""},
        {eSortStagePracticeUnderWay, true, true, IDYES, SortMode::Heats, "Skip remaining practice races?"},
        {eSortStagePracticeUnderWay, true, true, IDNO, SortMode::Practice, "Skip remaining practice races?"},
        {eSortStagePracticeUnderWay, true, true, IDCANCEL, SortMode::None, "Skip remaining practice races?"},
        {eSortStagePracticeUnderWay, false, true, IDYES, SortMode::Practice, "Confirm"},
        {eSortStagePracticeUnderWay, false, true, IDNO, SortMode::None, "Confirm"},
        {eSortStageQualifyingUnderWay, true, true, IDYES, SortMode::Finals, "Skip remaining heats?"},
        {eSortStageQualifyingUnderWay, true, true, IDNO, SortMode::Heats, "Skip remaining heats?"},
        {eSortStageQualifyingUnderWay, true, true, IDCANCEL, SortMode::None, "Skip remaining heats?"},
        {eSortStageQualifyingUnderWay, true, false, IDYES, SortMode::Heats, "Confirm"},
        {eSortStageQualifyingUnderWay, true, false, IDNO, SortMode::None, "Confirm"},
        {eSortStageFinalsUnderWay, true, true, IDYES, SortMode::Finals, "Confirm"},
        {eSortStageFinalsUnderWay, true, true, IDNO, SortMode::None, "Confirm"},
        {eSortStageStraightToFinals, false, true, IDYES, SortMode::Finals, "Confirm"},
        {eSortStageStraightToFinals, false, true, IDNO, SortMode::None, "Confirm"},
        {eSortStageNothingToSort, true, true, IDOK, SortMode::None, "Error"},
    };
    for (const StageCase& c : cases) {
        SortStageStep step = GetSortStageStep(c.stage, c.qualifying, c.finals, "Finals");
        // The stage is a uint8_t, which a stream would print as a character, hence the int.
        SCOPED_TRACE(testing::Message() << "stage " << int(c.stage) << " answer " << c.answer);
        EXPECT_EQ(step.ask ? step.box.caption : "", c.caption);
        EXPECT_STREQ(Name(ResolveSortMode(step, c.answer)), Name(c.expected));
        // The nothing-to-sort step also shows a box, but as an error, so it is left out of the
        // question icon check.
        if (step.ask && c.stage != eSortStageNothingToSort) {
            EXPECT_EQ(step.box.icon, MessageBoxIcon::Question);
        }
    }
}

TEST(DriversScreenRules, SortQuestionsCarryTheRegionsFinalsWordAndTheErrorIsAnErrorBox)
{
    SortStageStep step = GetSortStageStep(eSortStageQualifyingUnderWay, true, true, "Mains");
    EXPECT_EQ(step.box.text, "Qualifying is not complete. Sort the Mains anyway?\nYes = Sort Mains.\nNo = Re-sort "
                             "Heats.\n");
    EXPECT_EQ(step.box.buttons, MessageBoxButtons::YesNoCancel);
    EXPECT_EQ(GetSortStageStep(eSortStageFinalsUnderWay, true, true, "Mains").box.text,
              "Are you sure you want to re-sort the Mains?");
    step = GetSortStageStep(eSortStageNothingToSort, true, true, "Finals");
    EXPECT_EQ(step.box.text, "Nothing to sort; add some more rounds from the Meeting screen.");
    EXPECT_EQ(step.box.icon, MessageBoxIcon::Error);
    EXPECT_EQ(step.box.buttons, MessageBoxButtons::Ok);
}

TEST(DriversScreenRules, RaceSortModesStartAsTheTableSays)
{
    RaceSortSetup practice = GetRaceSortSetup(SortMode::Practice, true, 3, "Finals");
    EXPECT_EQ(practice.caption, "Sort Practice");
    EXPECT_EQ(practice.roundType, ePracticeRound);
    EXPECT_EQ(practice.sortType, eResultTypeAbility);
    EXPECT_TRUE(practice.consistent);
    // Heats start on practice results when the flag is true and the count is above zero; the next
    // two lines drop one condition each and fall back to ability.
    EXPECT_EQ(GetRaceSortSetup(SortMode::Heats, true, 1, "Finals").sortType, eResultTypePracticeResults);
    EXPECT_EQ(GetRaceSortSetup(SortMode::Heats, true, 0, "Finals").sortType, eResultTypeAbility);
    EXPECT_EQ(GetRaceSortSetup(SortMode::Heats, false, 1, "Finals").sortType, eResultTypeAbility);
    RaceSortSetup finals = GetRaceSortSetup(SortMode::Finals, true, 4, "Mains");
    EXPECT_EQ(finals.caption, "Sort Mains");
    EXPECT_EQ(finals.roundType, eFinalRound);
    EXPECT_EQ(finals.sortType, eResultTypeQualifyingResults);
    EXPECT_FALSE(finals.consistent);
    EXPECT_FALSE(finals.include);

    EXPECT_FALSE(CanSortOnPracticeResults(SortMode::Finals, true));
    EXPECT_FALSE(CanSortOnPracticeResults(SortMode::Heats, false));
    EXPECT_TRUE(CanSortOnPracticeResults(SortMode::Heats, true));
    EXPECT_FALSE(CanSortOnQualifyingResults(SortMode::Practice, true));
    EXPECT_TRUE(CanSortOnQualifyingResults(SortMode::Finals, true));
}

TEST(DriversScreenRules, MemberButtonsFollowTheShownMember)
{
    DriverMemberButtonStates none = GetMemberButtonStates(false, false);
    EXPECT_TRUE(none.newVisible);
    EXPECT_FALSE(none.copyVisible || none.book || none.unbook || none.penalty);
    DriverMemberButtonStates booked = GetMemberButtonStates(true, true);
    EXPECT_FALSE(booked.newVisible || booked.book);
    EXPECT_TRUE(booked.copyVisible && booked.unbook && booked.penalty);
    // Book and unbook exclude each other: a shown member offers one or the other, and the penalty
    // button goes with being booked.
    DriverMemberButtonStates notBooked = GetMemberButtonStates(true, false);
    EXPECT_TRUE(notBooked.book && notBooked.copyVisible);
    EXPECT_FALSE(notBooked.unbook || notBooked.penalty || notBooked.newVisible);
}

TEST(DriversScreenRules, ReturnWalksDownEachRaceThenWrapsToTheFirst)
{
    // Columns 1 to 20 are races and rows 1 to 100 are cars, so {3, 100} steps to the top of race 4
    // and the last cell goes back to {1, 1}.
    EXPECT_EQ(NextRaceTableCell({3, 7}), (GridCell{3, 8}));
    EXPECT_EQ(NextRaceTableCell({3, 100}), (GridCell{4, 1}));
    EXPECT_EQ(NextRaceTableCell({20, 100}), (GridCell{1, 1}));
}

TEST(DriversScreenRules, InsertSpacePushesCarsDownAndDisplacesTheLastCar)
{
    std::vector<uint16_t> cars(100, 0);
    cars[0] = 11;
    cars[2] = 12;
    cars[98] = 98;
    cars[99] = 99;
    // Bottom up, so no car is overwritten before it moved; car 100 itself does not move.
    EXPECT_EQ(PlanInsertSpace(cars, 0), (std::vector<SlotMove>{{98, 99}, {2, 3}, {0, 1}}));
    // Nothing lies below the last slot, so the plan is empty.
    EXPECT_EQ(PlanInsertSpace(cars, 99), std::vector<SlotMove>{});
}

TEST(DriversScreenRules, DeleteSpaceMovesEachFollowingCarUpByOneKeepingTheRestOfTheGap)
{
    // Top down this time: 3 to 2 frees slot 3 for the car from slot 4. Slot 1 stays empty, the
    // rest of the gap.
    std::vector<uint16_t> cars(100, 0);
    cars[0] = 1;
    cars[3] = 4;
    cars[4] = 5;
    cars[99] = 100;
    // Slots 1 and 2 are empty: deleting at slot 1 closes one of the two.
    EXPECT_EQ(PlanDeleteSpace(cars, 1), (std::vector<SlotMove>{{3, 2}, {4, 3}, {99, 98}}));
}

TEST(DriversScreenRules, LegColoursAsListed)
{
    // Legs 0 to 4 have listed colours, and the two legs tried beyond them fall back to white. The
    // loop bound must match the array length.
    const uint32_t expected[] = {0xFFFFFF, 0xDAEFE2, 0xF7EBDD, 0xCCF2FF, 0xD6E4FC, 0xFFFFFF, 0xFFFFFF};
    for (uint8_t leg = 0; leg < 7; ++leg)
        EXPECT_EQ(GetLegColour(leg), expected[leg]) << int(leg);
}

TEST(DriversScreenRules, RoundRowsArePracticeQualifyingThenFinals)
{
    // The practice and qualifying prefixes bring their own trailing space, while the finals word
    // gets one added: "Final" gives "Final 1". A count of zero, as below, gives no rows.
    EXPECT_EQ(GetRoundRowNames(2, 3, 1, "Prac ", "Qual ", "Final"),
              (std::vector<std::string>{"Prac 1", "Prac 2", "Qual 1", "Qual 2", "Qual 3", "Final 1"}));
    EXPECT_EQ(GetRoundRowNames(0, 1, 2, "Practice ", "Round ", "Main"),
              (std::vector<std::string>{"Round 1", "Main 1", "Main 2"}));
}
