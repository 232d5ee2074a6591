#pragma once
// What drivers ask of the meeting that holds them. The meeting installs itself with
// Driver::SetMeetingQueries; without one every look-up answers "none".
#include <cstdint>

class IDriverMeetingQueries
{
public:
    virtual ~IDriverMeetingQueries() = default;
    // The final rank (letter index, 0 = A) of the race-table entry at a race index 0..19;
    // 255 when the table has no such entry.
    virtual uint8_t GetRaceFinalRank(uint8_t race) const = 0;
};
