#pragma once
// What the timetable reads from its meeting to work out the day. Round types: 0 practice,
// 1 qualifying, 3 finals. Races are race-table numbers.
#include "Model/RaceDuration.h"

#include <cstdint>

class IRaceSequencer;
class RaceSequenceRaceId;

class ITimetableMeetingQueries
{
public:
    virtual ~ITimetableMeetingQueries() = default;

    virtual bool IsMeetingLoaded() const = 0;
    virtual uint8_t GetNoOfRaces() const = 0;
    virtual uint8_t GetNoOfHeatRaces() const = 0;
    virtual uint8_t GetRoundCount(uint8_t roundType) const = 0;
    // Minutes.
    virtual uint8_t GetInterRoundGap() const = 0;
    // Staggered start gap in hundredths of a second.
    virtual uint32_t GetStaggerTime() const = 0;

    virtual RaceDuration GetRaceLength(uint8_t race, uint8_t roundType) const = 0;
    // Seconds.
    virtual uint32_t GetRaceGap(uint8_t race, uint8_t roundType) const = 0;
    virtual uint8_t GetStartType(uint8_t race, uint8_t roundType) const = 0;
    virtual uint8_t GetNoOfCars(uint8_t race, uint8_t roundType) const = 0;
    // Seconds.
    virtual int32_t GetLastLapAllowance(uint8_t race, uint8_t roundType) const = 0;
    virtual int32_t GetMinimumLap(uint8_t race, uint8_t roundType) const = 0;

    virtual RaceDuration GetPracticeRaceLength() const = 0;
    virtual bool IsPracticeLengthFromClass() const = 0;
    // Seconds.
    virtual uint32_t GetPracticeRaceGap() const = 0;
    virtual bool IsPracticeGapFromClass() const = 0;

    virtual IRaceSequencer& GetSequencer(uint8_t roundType) const = 0;
    // The race-table number of a sequence entry's race, 255 when the table has none.
    virtual uint8_t FindRaceNo(const RaceSequenceRaceId& race) const = 0;
};
