#pragma once
// A meeting for the live-race tests: archive members 1..n of class 0 booked into race 0 in car-slot
// order, two qualifying rounds and the meeting at race 0 of the second, so round 0 holds the
// earlier results that live cars are measured against.
#include <cstdint>
#include <string>

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Model/Meeting.h"
#include "support/FreshMeeting.h"

class RaceMeetingTest : public FreshMeetingTest
{
protected:
    // transponder1 of member m is 1000000 + m when withTransponders.
    void BookRace(int count, bool withTransponders = true, uint8_t qualifyingRounds = 2)
    {
        for (int m = 1; m <= count; ++m) {
            uint32_t transponder = withTransponders ? Transponder(m) : 0;
            GetArchive().AddMember(ArchiveMember(static_cast<uint16_t>(m), ("Driver " + std::to_string(m)).c_str(), 0,
                                                 255, 50, 255, 255, transponder, 0, 0),
                                   true);
            meeting.AddDriver(Driver(static_cast<int16_t>(m), true, 0, static_cast<uint8_t>(m - 1), 0));
        }
        meeting.SetQualifyingRounds(qualifyingRounds);
        meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
        meeting.SetCurrentRaceAndRoundUnchecked(0, static_cast<uint8_t>(qualifyingRounds - 1));
    }
    static uint32_t Transponder(int member) { return 1000000u + static_cast<uint32_t>(member); }

    // An earlier result in qualifying round 0: laps in total hundredths, fastest lap the average.
    void GiveResult(int member, uint16_t laps, uint32_t time)
    {
        LapTimeList list;
        for (uint16_t lap = 0; lap < laps; ++lap)
            list.emplace_back(time / laps, 1);
        meeting.GetDriver(static_cast<uint16_t>(member)).GetRaceResult(0).Set(time, laps, time / laps, list);
    }
};
