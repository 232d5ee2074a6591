#pragma once
// The Championship screens' rules without widgets: the member-types text, the typed round
// number, the points grid's headings and the "Points For:" choice.
#include <cstdint>
#include <string>

// "All Member Types" when every flag is set, else each named type whose flag is set followed
// by ", ".
std::string GetMemberTypesText(const uint8_t flags[20], const std::string names[20]);

// The typed championship round counted from 0 (an empty box counts as round 1); a text that is
// not a number from 1 to 255 gives 255, which the championship refuses.
uint8_t ReadChampRoundNumber(const std::string& text);

// "R1", "R2", ... ordered by round, "B1", "B2", ... best to worst.
std::string GetPointsHeading(bool bestToWorst, int n);
// The number of round columns: one per round, at least one.
int GetPointsRoundColumns(uint8_t numberOfRounds);

// 2 when both qualifying and finals score, 1 for finals only, else 0.
int GetPointsForIndex(uint8_t qualifying, uint8_t finals);
