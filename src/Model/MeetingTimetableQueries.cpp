/*
 * Answers a timetable's questions about rounds, race lengths, gaps and race order by handing each
 * one to a single Meeting. These methods keep no copies, so an answer reflects the meeting at the
 * moment of the call and may differ after it is edited. The stagger time is the exception: it
 * comes from the program-wide settings and is the same for every meeting.
 */
#include "Model/MeetingTimetableQueries.h"

#include "Model/Meeting.h"
#include "Model/Settings.h"

bool MeetingTimetableQueries::IsMeetingLoaded() const
{
    return m_meeting.IsLoaded();
}
uint8_t MeetingTimetableQueries::GetNoOfRaces() const
{
    return m_meeting.GetNoOfRaces();
}
uint8_t MeetingTimetableQueries::GetNoOfHeatRaces() const
{
    return m_meeting.CountHeatRaces();
}
uint8_t MeetingTimetableQueries::GetRoundCount(uint8_t roundType) const
{
    return m_meeting.GetRoundCount(roundType);
}
uint8_t MeetingTimetableQueries::GetInterRoundGap() const
{
    return m_meeting.GetInterRoundGap();
}
uint32_t MeetingTimetableQueries::GetStaggerTime() const
{
    return Settings::Get().GetStaggerTime();
}

RaceDuration MeetingTimetableQueries::GetRaceLength(uint8_t race, uint8_t roundType) const
{
    return m_meeting.GetRaceLength(race, roundType);
}

uint32_t MeetingTimetableQueries::GetRaceGap(uint8_t race, uint8_t roundType) const
{
    return m_meeting.GetRaceGap(race, roundType);
}

uint8_t MeetingTimetableQueries::GetStartType(uint8_t race, uint8_t roundType) const
{
    return m_meeting.GetStartType(race, roundType);
}

uint8_t MeetingTimetableQueries::GetNoOfCars(uint8_t race, uint8_t roundType) const
{
    // The narrowing to eight bits keeps the value as long as the count is at most 255.
    return static_cast<uint8_t>(m_meeting.GetRaceCarCount(race, roundType));
}

int32_t MeetingTimetableQueries::GetLastLapAllowance(uint8_t race, uint8_t roundType) const
{
    return m_meeting.GetLastLap(race, roundType);
}

int32_t MeetingTimetableQueries::GetMinimumLap(uint8_t race, uint8_t roundType) const
{
    return m_meeting.GetMinLap(race, roundType);
}

RaceDuration MeetingTimetableQueries::GetPracticeRaceLength() const
{
    return m_meeting.GetPracticeRaceLength();
}
bool MeetingTimetableQueries::IsPracticeLengthFromClass() const
{
    return m_meeting.GetPracticeRaceLengthFromClass();
}
uint32_t MeetingTimetableQueries::GetPracticeRaceGap() const
{
    return m_meeting.GetPracticeRaceGap();
}
bool MeetingTimetableQueries::IsPracticeGapFromClass() const
{
    return m_meeting.GetPracticeRaceGapFromClass();
}

IRaceSequencer& MeetingTimetableQueries::GetSequencer(uint8_t roundType) const
{
    // The round type must be one the meeting has a sequencer for, as the result is dereferenced at
    // once. Callers get a reference that can be changed, even though this method is const.
    return *m_meeting.GetRaceSequencer(roundType);
}

uint8_t MeetingTimetableQueries::FindRaceNo(const RaceSequenceRaceId& race) const
{
    return m_meeting.FindRaceNo(race);
}
