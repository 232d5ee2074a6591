/*
 * Adapts one Meeting to the ITimetableMeetingQueries interface, so that a caller holding only the
 * interface can ask for race counts, lengths, gaps and start settings. It keeps a reference and no
 * data of its own, so no copied value here can go stale when the meeting changes.
 */
#pragma once
// Lets the timetable read the meeting it plans.
#include "Model/ITimetableMeetingQueries.h"

class Meeting;

class MeetingTimetableQueries : public ITimetableMeetingQueries
{
public:
    explicit MeetingTimetableQueries(Meeting& meeting) : m_meeting(meeting) {}

    bool IsMeetingLoaded() const override;
    uint8_t GetNoOfRaces() const override;
    uint8_t GetNoOfHeatRaces() const override;
    uint8_t GetRoundCount(uint8_t roundType) const override;
    uint8_t GetInterRoundGap() const override;
    uint32_t GetStaggerTime() const override;
    RaceDuration GetRaceLength(uint8_t race, uint8_t roundType) const override;
    uint32_t GetRaceGap(uint8_t race, uint8_t roundType) const override;
    uint8_t GetStartType(uint8_t race, uint8_t roundType) const override;
    uint8_t GetNoOfCars(uint8_t race, uint8_t roundType) const override;
    int32_t GetLastLapAllowance(uint8_t race, uint8_t roundType) const override;
    int32_t GetMinimumLap(uint8_t race, uint8_t roundType) const override;
    RaceDuration GetPracticeRaceLength() const override;
    bool IsPracticeLengthFromClass() const override;
    uint32_t GetPracticeRaceGap() const override;
    bool IsPracticeGapFromClass() const override;
    IRaceSequencer& GetSequencer(uint8_t roundType) const override;
    uint8_t FindRaceNo(const RaceSequenceRaceId& race) const override;

private:
    // Not owned: the meeting must outlive this object. Being a non-const reference, it lets the
    // const queries reach non-const members of the meeting.
    Meeting& m_meeting;
};
