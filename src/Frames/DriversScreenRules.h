#pragma once
// The Drivers screen's rules without widgets: what the sort command asks at each stage of the
// meeting, how the race sort dialog starts in each mode, which member buttons a shown member
// allows, the race table's cell moves, the final sequence's leg colours and the round rows of
// the times table and the result modify dialog.
#include "Platform/MessageBoxService.h"

#include <cstdint>
#include <string>
#include <vector>

enum class SortMode
{
    None,
    Practice,
    Heats,
    Finals
};

// What Sort does at a stage of the meeting: a question (or an error) and the mode each answer
// leads to, or no box and a mode straight away.
struct SortStageStep
{
    bool ask = false;
    MessageBoxRequest box;
    SortMode onYes = SortMode::None;
    SortMode onNo = SortMode::None;
    SortMode onCancel = SortMode::None;
    SortMode mode = SortMode::None; // when nothing is asked
};
SortStageStep GetSortStageStep(uint8_t stage, bool hasQualifyingRounds, bool hasFinalRounds,
                               const std::string& finalsWord);
SortMode ResolveSortMode(const SortStageStep& step, int answer);

// How the race sort dialog starts in a mode.
struct RaceSortSetup
{
    std::string caption;
    uint8_t roundType = 0;
    uint8_t sortType = 0;
    bool consistent = true;
    bool include = false;
};
RaceSortSetup GetRaceSortSetup(SortMode mode, bool hasPracticeRounds, uint8_t currentOverallRound,
                               const std::string& finalsWord);
// "Practice Results" and "Qualifying Results" are offered only where such results can exist.
bool CanSortOnPracticeResults(SortMode mode, bool hasPracticeRounds);
bool CanSortOnQualifyingResults(SortMode mode, bool hasQualifyingRounds);

struct DriverMemberButtonStates
{
    bool newVisible = true;
    bool copyVisible = false;
    bool book = false;
    bool unbook = false;
    bool penalty = false;
};
DriverMemberButtonStates GetMemberButtonStates(bool memberShown, bool booked);

// The race table's grid: column = race + 1 (1..20), row = car slot + 1 (1..100).
struct GridCell
{
    int col = 1;
    int row = 1;
    bool operator==(const GridCell&) const = default;
};
// Return's next cell: down, then the top of the next race, then the first race again.
GridCell NextRaceTableCell(GridCell cell);

// A car moved from one slot of a race to another.
struct SlotMove
{
    int from = 0;
    int to = 0;
    bool operator==(const SlotMove&) const = default;
};
// Insert Space at a slot: from car 99 up to the slot every taken slot moves one down; car 100
// stays where it is and is displaced when car 99 moves onto it.
std::vector<SlotMove> PlanInsertSpace(const std::vector<uint16_t>& cars, int slot);
// Delete Space at an empty slot: from the slot down every taken slot below moves up by one.
std::vector<SlotMove> PlanDeleteSpace(const std::vector<uint16_t>& cars, int slot);

// The final sequence's row colour (0x00BBGGRR) of a 0-based leg.
uint32_t GetLegColour(uint8_t leg);

// The overall rounds' row names: practicePrefix + 1.., qualifyingPrefix + 1.., then
// "<final word> <n>".
std::vector<std::string> GetRoundRowNames(uint8_t practiceRounds, uint8_t qualifyingRounds, uint8_t finalRounds,
                                          const std::string& practicePrefix, const std::string& qualifyingPrefix,
                                          const std::string& finalWord);
