#pragma once
// The rules of the "Select Transponder" dialog, kept apart from the widgets: the round columns,
// the rows of unknown transponders and the loan transponders offered.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// "Tr No", then "Practice n", "Round n" and "<final word> n" for every round in overall order.
std::vector<std::string> TransponderSelectTitles(int practiceRounds, int qualifyingRounds, int finalRounds,
                                                 const std::string& finalWord);

struct UnknownResultCell
{
    uint32_t transponder = 0;
    int overallRound = 0;
    std::string text;
};

struct UnknownTransponderRow
{
    uint32_t transponder = 0;
    std::vector<std::string> cells; // one per round, empty where the transponder has no result
};

// One row per transponder other than 0, in the order the transponders are first met; a result
// of a round beyond the rounds given is left out.
std::vector<UnknownTransponderRow> BuildUnknownTransponderRows(const std::vector<UnknownResultCell>& results,
                                                               int roundCount);

struct LoanChoice
{
    std::string text;
    uint32_t transponder = 0; // 0 = "<None>"
};

// The loan transponders free for the member (its own current one, or one no driver holds),
// sorted by their text, with "<None>" first.
std::vector<LoanChoice> LoanTransponderChoices(const std::vector<uint32_t>& loans, uint32_t current,
                                               const std::function<bool(uint32_t)>& heldByADriver);
