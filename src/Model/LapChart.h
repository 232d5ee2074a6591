#pragma once
// Fills a lap chart for one race of the race table and one overall round from the booked
// drivers' counted lap times: positions after each lap (kind 1), ranks on each lap's time
// (kind 2) or the lap times themselves (kind 255). Each car slot is one line, "Car n".
#include <cstdint>

class Graph;
class IRaceOrganisationMeetingQueries;
class RaceTableEntry;

// A slot whose member is not booked (or has no result for the round) gives no line.
void BuildLapChart(IRaceOrganisationMeetingQueries& meeting, const RaceTableEntry& race, Graph& graph, uint8_t round);
// The same with the program's meeting.
void BuildLapChart(const RaceTableEntry& race, Graph& graph, uint8_t round);
