/*
 * Builds the dialog's column titles, grid rows and loan list from plain values and a callback,
 * without touching widgets or the meeting. Titles and rows belong together: title n + 1 heads the
 * results of overall round n, counted from 0, so both must be built from the same round counts.
 */
#include "Forms/TransponderSelectRules.h"

#include <algorithm>

std::vector<std::string> TransponderSelectTitles(int practiceRounds, int qualifyingRounds, int finalRounds,
                                                 const std::string& finalWord)
{
    std::vector<std::string> titles{"Tr No"};
    for (int i = 1; i <= practiceRounds; ++i)
        titles.push_back("Practice " + std::to_string(i));
    // Numbering restarts for each kind of round. After 2 practice rounds, "Round 1" is title 3 and
    // overall round 2.
    for (int i = 1; i <= qualifyingRounds; ++i)
        titles.push_back("Round " + std::to_string(i));
    for (int i = 1; i <= finalRounds; ++i)
        titles.push_back(finalWord + " " + std::to_string(i));
    return titles;
}

std::vector<UnknownTransponderRow> BuildUnknownTransponderRows(const std::vector<UnknownResultCell>& results,
                                                               int roundCount)
{
    std::vector<UnknownTransponderRow> rows;
    for (const UnknownResultCell& result : results) {
        if (result.transponder == 0)
            continue;
        auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const UnknownTransponderRow& r) { return r.transponder == result.transponder; });
        if (row == rows.end()) {
            rows.push_back({result.transponder, std::vector<std::string>(static_cast<size_t>(roundCount))});
            // push_back may move the rows to new storage and invalidate the iterator, so it is
            // taken again from the end.
            row = rows.end() - 1;
        }
        // A later result for the same round replaces the earlier text. A transponder whose results
        // all fall outside the range still keeps its row, with empty cells.
        if (result.overallRound >= 0 && result.overallRound < roundCount)
            row->cells[static_cast<size_t>(result.overallRound)] = result.text;
    }
    return rows;
}

std::vector<LoanChoice> LoanTransponderChoices(const std::vector<uint32_t>& loans, uint32_t current,
                                               const std::function<bool(uint32_t)>& heldByADriver)
{
    std::vector<LoanChoice> choices;
    for (uint32_t loan : loans) {
        if (loan == 0)
            continue;
        // The current loan is tested first because the callback may well report it as held.
        // Without a callback no loan counts as held and every nonzero one is offered.
        if (loan == current || !heldByADriver || !heldByADriver(loan))
            choices.push_back({std::to_string(loan), loan});
    }
    // Comparing text puts "1000" before "200".
    std::stable_sort(choices.begin(), choices.end(),
                     [](const LoanChoice& a, const LoanChoice& b) { return a.text < b.text; });
    // Added after sorting, so its place does not depend on how its text compares with digits.
    choices.insert(choices.begin(), LoanChoice{"<None>", 0});
    return choices;
}
