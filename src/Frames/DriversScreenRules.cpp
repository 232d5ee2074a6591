/*
 * Holds the screen's decisions as free functions that take plain values and return a result, so
 * they touch neither widgets nor the meeting. For sorting, GetSortStageStep describes what to do
 * or ask, the caller shows the box, and ResolveSortMode turns the answer into a mode. The rest
 * covers sort defaults, button states, moving through the table, shifting cars between slots, leg
 * colours and row names.
 */
#include "Frames/DriversScreenRules.h"

#include "Model/Meeting.h"
#include "Model/ResultType.h"

namespace {
MessageBoxRequest Question(const std::string& text, const std::string& caption, MessageBoxButtons buttons)
{
    return MessageBoxRequest{text, caption, MessageBoxIcon::Question, buttons, IDYES};
}
} // namespace

SortStageStep GetSortStageStep(uint8_t stage, bool hasQualifyingRounds, bool hasFinalRounds,
                               const std::string& finalsWord)
{
    // Cases set only the outcomes they need. An outcome left alone, such as onCancel throughout,
    // keeps the initial value from SortStageStep.
    SortStageStep step;
    switch (stage) {
    case eSortStagePracticeHeats:
        step.mode = SortMode::Practice;
        break;
    case eSortStageQualifyingHeats:
        step.mode = SortMode::Heats;
        break;
    case eSortStageFinals:
        step.mode = SortMode::Finals;
        break;
    case eSortStagePracticeUnderWay:
        step.ask = true;
        // Moving on is offered only if there is a next stage to move to. With qualifying rounds
        // Yes advances and No re-sorts; without them the sole offer is to re-sort, so the meaning
        // of Yes changes.
        if (hasQualifyingRounds) {
            step.box = Question("Practice is not complete. Move to Qualifying now?\nYes = Move to Qualifying.\nNo = "
                                "Re-sort Practice Heats.\n",
                                "Skip remaining practice races?", MessageBoxButtons::YesNoCancel);
            step.onYes = SortMode::Heats;
            step.onNo = SortMode::Practice;
        } else {
            step.box = Question("Re-sort Practice Heats?", "Confirm", MessageBoxButtons::YesNo);
            step.onYes = SortMode::Practice;
        }
        break;
    case eSortStageQualifyingUnderWay:
        step.ask = true;
        if (hasFinalRounds) {
            step.box = Question("Qualifying is not complete. Sort the " + finalsWord + " anyway?\nYes = Sort " +
                                    finalsWord + ".\nNo = Re-sort Heats.\n",
                                "Skip remaining heats?", MessageBoxButtons::YesNoCancel);
            step.onYes = SortMode::Finals;
            step.onNo = SortMode::Heats;
        } else {
            step.box = Question("Re-sort Heats?", "Confirm", MessageBoxButtons::YesNo);
            step.onYes = SortMode::Heats;
        }
        break;
    case eSortStageFinalsUnderWay:
        step.ask = true;
        step.box =
            Question("Are you sure you want to re-sort the " + finalsWord + "?", "Confirm", MessageBoxButtons::YesNo);
        step.onYes = SortMode::Finals;
        break;
    case eSortStageStraightToFinals:
        step.ask = true;
        step.box = Question("There are no Qualifying rounds to run. Go straight to " + finalsWord + "?", "Confirm",
                            MessageBoxButtons::YesNo);
        step.onYes = SortMode::Finals;
        break;
    // The error box has only OK and no outcome is set, so ResolveSortMode falls through to
    // onCancel.
    default:
        step.ask = true;
        step.box = MessageBoxRequest{"Nothing to sort; add some more rounds from the Meeting screen.", "Error",
                                     MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK};
        break;
    }
    return step;
}

SortMode ResolveSortMode(const SortStageStep& step, int answer)
{
    if (!step.ask)
        return step.mode;
    switch (answer) {
    case IDYES:
        return step.onYes;
    case IDNO:
        return step.onNo;
    // Everything but Yes and No counts as cancel, including OK from the error box.
    default:
        return step.onCancel;
    }
}

RaceSortSetup GetRaceSortSetup(SortMode mode, bool hasPracticeRounds, uint8_t currentOverallRound,
                               const std::string& finalsWord)
{
    RaceSortSetup setup;
    switch (mode) {
    case SortMode::Heats:
        setup.caption = "Sort Heats";
        setup.roundType = eQualifyingRound;
        // Having practice rounds is not enough: while the current overall round is 0, heats are
        // still sorted on ability.
        setup.sortType =
            hasPracticeRounds && currentOverallRound != 0 ? eResultTypePracticeResults : eResultTypeAbility;
        break;
    case SortMode::Finals:
        setup.caption = "Sort " + finalsWord;
        setup.roundType = eFinalRound;
        setup.sortType = eResultTypeQualifyingResults;
        setup.consistent = false;
        break;
    // Practice and any mode not named above share these settings.
    default:
        setup.caption = "Sort Practice";
        setup.roundType = ePracticeRound;
        setup.sortType = eResultTypeAbility;
        break;
    }
    return setup;
}

bool CanSortOnPracticeResults(SortMode mode, bool hasPracticeRounds)
{
    // Results can only feed their own stage or a later one: practice results serve practice and
    // heats, qualifying results serve heats and finals.
    return hasPracticeRounds && mode != SortMode::Finals;
}

bool CanSortOnQualifyingResults(SortMode mode, bool hasQualifyingRounds)
{
    return hasQualifyingRounds && mode != SortMode::Practice;
}

DriverMemberButtonStates GetMemberButtonStates(bool memberShown, bool booked)
{
    DriverMemberButtonStates states;
    if (!memberShown)
        return states;
    states.newVisible = false;
    states.copyVisible = true;
    // Book and Unbook are opposites for a shown member: one not yet booked gets Book alone, a
    // booked one gets Unbook and Penalty.
    states.book = !booked;
    states.unbook = booked;
    states.penalty = booked;
    return states;
}

GridCell NextRaceTableCell(GridCell cell)
{
    constexpr int cLastRow = 100;
    constexpr int cLastCol = 20;
    // Moves down the column, then to the top of the next one. Column 3, row 100 leads to column 4,
    // row 1, and column 20, row 100 wraps to column 1, row 1. Wrapping goes to 1, not 0, so it
    // skips the first row and column.
    if (cell.row < cLastRow)
        return {cell.col, cell.row + 1};
    if (cell.col < cLastCol)
        return {cell.col + 1, 1};
    return {1, 1};
}

std::vector<SlotMove> PlanInsertSpace(const std::vector<uint16_t>& cars, int slot)
{
    std::vector<SlotMove> moves;
    int count = static_cast<int>(cars.size());
    // Works from the end so that each car moves into a slot already vacated; the moves must be
    // carried out in this order. Cars {5, 7, 0, 9, 0} with slot 1 give 3 to 4, then 1 to 2,
    // leaving {5, 0, 7, 0, 9}. The signed count makes an empty list start at -2 and end at once.
    for (int from = count - 2; from >= slot && from >= 0; --from) {
        if (cars[from] != 0)
            moves.push_back({from, from + 1});
    }
    return moves;
}

std::vector<SlotMove> PlanDeleteSpace(const std::vector<uint16_t>& cars, int slot)
{
    std::vector<SlotMove> moves;
    std::vector<uint16_t> shifted = cars;
    int count = static_cast<int>(cars.size());
    // Runs forwards, the reverse of inserting, so each car steps into the slot just freed before
    // it. Cars {0, 7, 0, 9} with slot 0 give 1 to 0, then 3 to 2, leaving {7, 0, 9, 0}: later gaps
    // move along and are not closed. A negative slot or the last slot yields no moves.
    for (int to = slot; to >= 0 && to < count - 1; ++to) {
        if (shifted[to + 1] != 0) {
            moves.push_back({to + 1, to});
            shifted[to] = shifted[to + 1];
            shifted[to + 1] = 0;
        }
    }
    return moves;
}

uint32_t GetLegColour(uint8_t leg)
{
    // Stored as the grid stores colours: blue in the high byte.
    switch (leg) {
    case 1:
        return 0xDAEFE2; // #E2EFDA
    case 2:
        return 0xF7EBDD; // #DDEBF7
    case 3:
        return 0xCCF2FF; // #FFF2CC
    case 4:
        return 0xD6E4FC; // #FCE4D6
    // Leg 0 and legs above 4 are white.
    default:
        return 0xFFFFFF;
    }
}

std::vector<std::string> GetRoundRowNames(uint8_t practiceRounds, uint8_t qualifyingRounds, uint8_t finalRounds,
                                          const std::string& practicePrefix, const std::string& qualifyingPrefix,
                                          const std::string& finalWord)
{
    std::vector<std::string> names;
    // The counter is an int because a uint8_t could never exceed a count of 255 and the loop would
    // not end. One practice, two qualifying and one final round with "P", "Q" and "Final" give P1,
    // Q1, Q2, Final 1; only the finals get a space.
    for (int i = 1; i <= practiceRounds; ++i)
        names.push_back(practicePrefix + std::to_string(i));
    for (int i = 1; i <= qualifyingRounds; ++i)
        names.push_back(qualifyingPrefix + std::to_string(i));
    for (int i = 1; i <= finalRounds; ++i)
        names.push_back(finalWord + " " + std::to_string(i));
    return names;
}
