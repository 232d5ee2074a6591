/*
 * Works out when the practice, qualifying and finals of a meeting start and end, from a start
 * time, the gaps between rounds and the breaks between sections. Setters check and store these
 * settings and report a change through a callback. Recalculate then asks the meeting for its races
 * and fills in the calculated times, which the round lengths and the summary text read, so it has
 * to run before them and again after a change. A duration may also be "default", which has no
 * length until the meeting supplies one. Saving and loading cover the settings, not the calculated
 * times.
 */
#include "Model/Timetable.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/DetailedRaceSequencer.h"
#include "Model/ITimetableMeetingQueries.h"

// The flag is what marks a default; -1 is only a filler that is no valid length.
void TimetableDuration::SetDefault()
{
    m_useDefault = 1;
    m_seconds = -1;
}

// Treats -1 as a request for the default, so the filler value never ends up stored here as a real
// length.
void TimetableDuration::SetSeconds(int32_t seconds)
{
    if (seconds == -1) {
        SetDefault();
        return;
    }
    m_useDefault = 0;
    m_seconds = seconds;
}

// Callers have to test IsDefault first, since a default has no length to return.
int32_t TimetableDuration::GetSeconds() const
{
    KVT_ASSERT(!m_useDefault);
    return m_seconds;
}

std::string TimetableDuration::ToString() const
{
    if (IsDefault())
        return std::string();
    // Seconds left over are dropped, not rounded: 125 gives "2m", and 3900 gives "1h05m".
    int hours = m_seconds / 3600;
    int minutes = (m_seconds % 3600) / 60;
    if (hours == 0)
        return FormatString("%im", minutes);
    return FormatString("%ih%02im", hours, minutes);
}

// Both sides need a real length. If either is a default the assert fails and the left side stays
// as it was, so the filler -1 never enters a sum.
TimetableDuration& TimetableDuration::operator+=(const TimetableDuration& addDuration)
{
    if (KVT_ASSERT(!m_useDefault) && KVT_ASSERT(!addDuration.m_useDefault))
        m_seconds += addDuration.m_seconds;
    return *this;
}

TimetableDuration& TimetableDuration::operator-=(const TimetableDuration& rOther)
{
    if (KVT_ASSERT(!m_useDefault) && KVT_ASSERT(!rOther.m_useDefault))
        m_seconds -= rOther.m_seconds;
    return *this;
}

TimetableDuration& TimetableDuration::operator*=(int32_t factor)
{
    if (KVT_ASSERT(!m_useDefault))
        m_seconds *= factor;
    return *this;
}

TimetableDuration& TimetableDuration::AddSeconds(int32_t seconds)
{
    if (KVT_ASSERT(!m_useDefault))
        m_seconds += seconds;
    return *this;
}

// The size goes first, then the flag and the seconds. Load reads the two values in this same
// order, so the two methods must change together.
void TimetableDuration::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteU8(m_useDefault);
    writer.WriteI32(m_seconds);
}

uint32_t TimetableDuration::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    block.Read(m_useDefault);
    block.Read(m_seconds);
    return block.Finish();
}

// A time may run past midnight, because a long meeting simply keeps counting seconds. The hours
// wrap at 24 and the whole days are added behind: 90000 seconds gives "1:00 +1day".
std::string TimetableTime::ToString() const
{
    int days = m_seconds / 86400;
    int hours = (m_seconds / 3600) % 24;
    int minutes = (m_seconds / 60) % 60;
    if (days == 0)
        return FormatString("%i:%02i", hours, minutes);
    return FormatString("%i:%02i +%i%s", hours, minutes, days, days == 1 ? "day" : "days");
}

// Adding a default leaves the time unchanged after the failed assert.
TimetableTime TimetableTime::operator+(const TimetableDuration& addDuration) const
{
    if (!KVT_ASSERT(!addDuration.IsDefault()))
        return *this;
    return TimetableTime(m_seconds + addDuration.GetSeconds());
}

void TimetableTime::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    writer.WriteI32(m_seconds);
}

uint32_t TimetableTime::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    block.Read(m_seconds);
    return block.Finish();
}

// Writes the members directly instead of calling the setters, so building a timetable notifies
// nobody.
Timetable::Timetable()
{
    m_startTime = TimetableTime(cDefaultStartTime);
    m_practiceRoundGap.SetDefault();
    m_qualifyingRoundGap.SetDefault();
    m_finalsRoundGap.SetDefault();
    m_practiceBreak = TimetableDuration(cDefaultPracticeBreak);
    m_qualifyingBreak = TimetableDuration(cDefaultQualifyingBreak);
    m_driversPerFinal = cDefaultDriversPerFinal;
}

// The callback is optional. The setters pass 0 when a setting has really changed, while Save and
// Load pass 1.
void Timetable::Notify(uint8_t what) const
{
    if (m_callback)
        m_callback(what);
}

// Goes through the setters, so only the settings that differ from their defaults send a
// notification.
void Timetable::SetDefaults()
{
    TimetableDuration byDefault;
    byDefault.SetDefault();
    SetStartTime(TimetableTime(cDefaultStartTime));
    SetPracticeRoundGap(byDefault);
    SetQualifyingRoundGap(byDefault);
    SetFinalsRoundGap(byDefault);
    SetPracticeBreak(TimetableDuration(cDefaultPracticeBreak));
    SetQualifyingBreak(TimetableDuration(cDefaultQualifyingBreak));
    SetDriversPerFinal(cDefaultDriversPerFinal);
}

// Accepts 0 to 86399, which is 0:00 up to the last second of the same day. Only calculated times
// may lie beyond midnight. The check comes before anything is stored, so a refused time leaves the
// old one in place.
void Timetable::SetStartTime(const TimetableTime& time)
{
    if (time.GetSeconds() < 0 || time.GetSeconds() > 86399)
        throw CustomException(0, (time.ToString() + " is not a valid time").c_str());
    if (time == m_startTime)
        return;
    m_startTime = time;
    Notify(0);
}

// Shared by the three round gaps, with the member to change passed as target. A gap may be 0 to
// 3600 seconds, or a default, which is tested first because GetSeconds asserts on it. An equal
// value returns early and sends no notification.
void Timetable::SetRoundGap(TimetableDuration& target, const TimetableDuration& gap)
{
    if (!gap.IsDefault() && (gap.GetSeconds() < 0 || gap.GetSeconds() > 3600))
        throw CustomException(0, (gap.ToString() + " is not a valid duration").c_str());
    if (gap == target)
        return;
    target = gap;
    Notify(0);
}

// Works like SetRoundGap, but allows up to 86400 seconds, a full day.
void Timetable::SetBreak(TimetableDuration& target, const TimetableDuration& breakLength)
{
    // A default break has no length to check.
    if (!breakLength.IsDefault() && (breakLength.GetSeconds() < 0 || breakLength.GetSeconds() > 86400))
        throw CustomException(0, (breakLength.ToString() + " is not a valid duration").c_str());
    if (breakLength == target)
        return;
    target = breakLength;
    Notify(0);
}

void Timetable::SetPracticeRoundGap(const TimetableDuration& gap)
{
    SetRoundGap(m_practiceRoundGap, gap);
}

void Timetable::SetQualifyingRoundGap(const TimetableDuration& gap)
{
    SetRoundGap(m_qualifyingRoundGap, gap);
}

void Timetable::SetFinalsRoundGap(const TimetableDuration& gap)
{
    SetRoundGap(m_finalsRoundGap, gap);
}

void Timetable::SetPracticeBreak(const TimetableDuration& breakLength)
{
    SetBreak(m_practiceBreak, breakLength);
}

void Timetable::SetQualifyingBreak(const TimetableDuration& breakLength)
{
    SetBreak(m_qualifyingBreak, breakLength);
}

void Timetable::SetDriversPerFinal(uint8_t drivers)
{
    if (drivers == m_driversPerFinal)
        return;
    m_driversPerFinal = drivers;
    Notify(0);
}

// Takes over the seven settings through the setters, so each one is checked and notifies only if
// it differs. The calculated times are not taken over and keep their old values until the next
// Recalculate.
void Timetable::Assign(const Timetable& other)
{
    SetStartTime(other.m_startTime);
    SetPracticeRoundGap(other.m_practiceRoundGap);
    SetQualifyingRoundGap(other.m_qualifyingRoundGap);
    SetFinalsRoundGap(other.m_finalsRoundGap);
    SetPracticeBreak(other.m_practiceBreak);
    SetQualifyingBreak(other.m_qualifyingBreak);
    SetDriversPerFinal(other.m_driversPerFinal);
}

// Names the gap only when there is one to name: a single round has none, and a gap of zero is left
// out. Three rounds with a default gap, showDefault set and 5 minutes from the meeting give "3
// rounds, 5m round gap".
std::string Timetable::GetRoundsText(uint8_t rounds, const TimetableDuration& gap, bool showDefault,
                                     int meetingInterRoundGapMinutes)
{
    std::string text = FormatString("%i rounds", rounds);
    if (rounds <= 1)
        return text;
    std::string gapText;
    if (gap.IsDefault()) {
        if (showDefault && meetingInterRoundGapMinutes != 0)
            gapText = FormatString("%im", meetingInterRoundGapMinutes);
    } else if (!gap.IsZero()) {
        gapText = gap.ToString();
    }
    if (!gapText.empty())
        text += ", " + gapText + " round gap";
    return text;
}

// The order of these writes is the file format, and Load depends on it.
void Timetable::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSaveSize());
    m_startTime.Save(writer);
    m_practiceRoundGap.Save(writer);
    m_qualifyingRoundGap.Save(writer);
    m_finalsRoundGap.Save(writer);
    m_practiceBreak.Save(writer);
    m_qualifyingBreak.Save(writer);
    writer.WriteU8(m_driversPerFinal);
    Notify(1);
}

// The nested values read straight from the reader, so their sizes are handed to the block with
// AddConsumed to keep its count right. When CanRead says no, the member keeps the value it had.
// Members are filled directly, not through the setters, so one Notify(1) at the end stands for the
// whole load.
uint32_t Timetable::Load(BinaryReader& reader)
{
    BlockReader block(reader, true);
    if (block.CanRead())
        block.AddConsumed(m_startTime.Load(reader));
    for (TimetableDuration* duration :
         {&m_practiceRoundGap, &m_qualifyingRoundGap, &m_finalsRoundGap, &m_practiceBreak, &m_qualifyingBreak}) {
        if (block.CanRead())
            block.AddConsumed(duration->Load(reader));
    }
    block.Read(m_driversPerFinal);
    uint32_t size = block.Finish();
    Notify(1);
    return size;
}

namespace {
// These are the round types passed to the meeting's queries; finals are 3, not 2.
constexpr uint8_t cPractice = 0;
constexpr uint8_t cQualifying = 1;
constexpr uint8_t cFinals = 3;

// Gives the seconds one race takes up in the timetable, including the gap after it. For example,
// 300 seconds with a gap of 60, a stagger of 150 hundredths for 10 cars, an allowance of 30 and a
// minimum lap of 15 make 300 + 60 + 15 + 30 - 15 = 390. A race measured in laps has no known
// length, so it throws.
int32_t GetRaceSlot(const ITimetableMeetingQueries& meeting, uint8_t race, uint8_t roundType)
{
    RaceDuration length = meeting.GetRaceLength(race, roundType);
    if (length.IsInLaps())
        throw CustomException(0, "Cannot generate a timetable with a race duration in laps");
    int64_t slot = static_cast<int64_t>(length.GetSeconds()) + meeting.GetRaceGap(race, roundType);
    // Only start types 0 and 2 add stagger time.
    uint8_t startType = meeting.GetStartType(race, roundType);
    if (startType == 0 || startType == 2) {
        // Whole hundredths times cars, truncated once, so no case is off by one from rounding.
        slot += static_cast<int64_t>(meeting.GetStaggerTime()) * meeting.GetNoOfCars(race, roundType) / 100;
    }
    slot += meeting.GetLastLapAllowance(race, roundType) - meeting.GetMinimumLap(race, roundType);
    return static_cast<int32_t>(slot);
}

// Settles which gap really separates two rounds, and never returns a default, so callers can use
// GetSeconds freely. A default becomes the meeting's gap in minutes, so 5 gives 300 seconds.
// Without rounds the result is 0.
TimetableDuration GetEffectiveGap(const ITimetableMeetingQueries& meeting, const TimetableDuration& gap,
                                  uint8_t roundType, int32_t raceGap)
{
    uint8_t rounds = meeting.GetRoundCount(roundType);
    if (rounds == 0)
        return TimetableDuration(0);
    TimetableDuration effective = gap;
    if (effective.IsDefault())
        effective = TimetableDuration(meeting.GetInterRoundGap() * 60);
    // Where no separate round gap applies, the ordinary race gap takes its place. The difference
    // between the two is then zero, so the sums in GetSectionTotal and GetRoundLength add nothing
    // extra.
    if (effective.IsZero() || rounds == 1 ||
        (roundType == cFinals && !meeting.GetSequencer(roundType).HasRoundBreaks()))
        effective = TimetableDuration(raceGap);
    return effective;
}

// Gives the length of a whole section in seconds. With round breaks it multiplies the round
// length; otherwise it adds up the races of the sequence one by one, and length and gap are not
// used.
int32_t GetSectionTotal(const ITimetableMeetingQueries& meeting, uint8_t roundType, const TimetableDuration& length,
                        const TimetableDuration& gap, int32_t raceGap)
{
    IRaceSequencer& sequencer = meeting.GetSequencer(roundType);
    if (sequencer.HasRoundBreaks()) {
        int32_t rounds = meeting.GetRoundCount(roundType);
        if (rounds == 0)
            return 0;
        int32_t total = rounds * length.GetSeconds();
        // The round length already holds a race gap after its last race, so only the difference is
        // added between rounds. Three rounds of 3600 with a gap of 300 and a race gap of 60 give
        // 10800 + 2 * 240 = 11280.
        if (!gap.IsZero())
            total += (rounds - 1) * (gap.GetSeconds() - raceGap);
        return total;
    }
    // Without round breaks the order of races is needed, and only a DetailedRaceSequencer can
    // supply it here; for another kind the cast gives null.
    auto* detailed = dynamic_cast<DetailedRaceSequencer*>(&sequencer);
    if (!KVT_ASSERT_MSG(detailed != nullptr, "Unknown race sequencer"))
        throw KVTException(51);
    const RaceSequence& sequence = detailed->GetSequence();
    int32_t total = 0;
    for (uint32_t n = 0; n < sequence.GetCount(); n++) {
        uint8_t race = meeting.FindRaceNo(sequence.GetEntry(n).GetRace());
        // 255 means that the entry's race was not found; it takes no time.
        if (race != 255)
            total += GetRaceSlot(meeting, race, roundType);
    }
    return total;
}
} // namespace

// Measures from the start of one round to the start of the next, so the round gap replaces the
// race gap after the last race: 3600 + 300 - 60 = 3840. It uses the section as the last
// Recalculate stored it.
TimetableDuration Timetable::GetRoundLength(const Section& section)
{
    TimetableDuration length = section.roundLength;
    length += section.gap;
    length.AddSeconds(-section.raceGap);
    return length;
}

TimetableDuration Timetable::GetPracticeRoundLength() const
{
    return GetRoundLength(m_practice);
}

TimetableDuration Timetable::GetQualifyingRoundLength() const
{
    return GetRoundLength(m_qualifying);
}

TimetableDuration Timetable::GetFinalsRoundLength() const
{
    return GetRoundLength(m_finals);
}

// Calculates in three steps: the gaps, the length of one round per section, then the start and end
// times in running order. The meeting must be loaded and have at least one race, because race 0 is
// asked for its gap below.
void Timetable::Recalculate(const ITimetableMeetingQueries& meeting)
{
    if (!meeting.IsMeetingLoaded())
        throw NoMeetingException();
    uint8_t races = meeting.GetNoOfRaces();
    if (races == 0)
        throw KVTException(9);

    // All results stay in locals until the end. Several calls below can throw, and the timetable
    // then still holds its previous, consistent times.
    Section practice, qualifying, finals;
    // The gap of race 0 stands for its whole section here, while GetRaceSlot asks for each race's
    // own gap.
    practice.raceGap = static_cast<int32_t>(meeting.GetRaceGap(0, cPractice));
    qualifying.raceGap = static_cast<int32_t>(meeting.GetRaceGap(0, cQualifying));
    finals.raceGap = static_cast<int32_t>(meeting.GetRaceGap(0, cFinals));
    practice.gap = GetEffectiveGap(meeting, m_practiceRoundGap, cPractice, practice.raceGap);
    qualifying.gap = GetEffectiveGap(meeting, m_qualifyingRoundGap, cQualifying, qualifying.raceGap);
    finals.gap = GetEffectiveGap(meeting, m_finalsRoundGap, cFinals, finals.raceGap);

    int32_t practiceLength = 0, qualifyingLength = 0, finalsLength = 0;
    // Practice and qualifying are run in heats, so they count only the heat races; the finals
    // count all races.
    uint8_t heatRaces = meeting.GetNoOfHeatRaces();
    for (uint8_t race = 0; race < heatRaces; race++) {
        practiceLength += GetRaceSlot(meeting, race, cPractice);
        qualifyingLength += GetRaceSlot(meeting, race, cQualifying);
    }
    for (uint8_t race = 0; race < races; race++)
        finalsLength += GetRaceSlot(meeting, race, cFinals);
    practice.roundLength = TimetableDuration(practiceLength);
    qualifying.roundLength = TimetableDuration(qualifyingLength);
    finals.roundLength = TimetableDuration(finalsLength);

    int32_t practiceTotal = GetSectionTotal(meeting, cPractice, practice.roundLength, practice.gap, practice.raceGap);
    int32_t qualifyingTotal =
        GetSectionTotal(meeting, cQualifying, qualifying.roundLength, qualifying.gap, qualifying.raceGap);
    int32_t finalsTotal = GetSectionTotal(meeting, cFinals, finals.roundLength, finals.gap, finals.raceGap);

    bool hasPractice = meeting.GetRoundCount(cPractice) > 0;
    bool hasQualifying = meeting.GetRoundCount(cQualifying) > 0;
    bool hasFinals = meeting.GetRoundCount(cFinals) > 0;
    // A default break has no length; it counts as none.
    auto breakSeconds = [](const TimetableDuration& breakLength) {
        return breakLength.IsDefault() ? 0 : breakLength.GetSeconds();
    };
    // Each section starts where the one before it ended, plus the break. From 10:00 (36000), a
    // practice of 7200 seconds ends at 12:00, and a break of 1800 puts qualifying at 12:30.
    TimetableTime practiceEnd(m_startTime.GetSeconds() + practiceTotal);
    TimetableTime qualifyingStart =
        hasPractice ? TimetableTime(practiceEnd.GetSeconds() + breakSeconds(m_practiceBreak)) : m_startTime;
    TimetableTime qualifyingEnd(qualifyingStart.GetSeconds() + qualifyingTotal);
    // A section without rounds passes its start on unchanged and its own break is skipped. With
    // practice and finals only, the finals therefore follow the practice break.
    TimetableTime finalsStart =
        hasQualifying ? TimetableTime(qualifyingEnd.GetSeconds() + breakSeconds(m_qualifyingBreak)) : qualifyingStart;
    TimetableTime finalsEnd(finalsStart.GetSeconds() + finalsTotal);

    m_practice = practice;
    m_qualifying = qualifying;
    m_finals = finals;
    m_practiceEnd = practiceEnd;
    m_qualifyingStart = qualifyingStart;
    m_qualifyingEnd = qualifyingEnd;
    m_finalsStart = finalsStart;
    m_finalsEnd = finalsEnd;
    // The finish is the end of the last section that has rounds, not finalsEnd in every case,
    // since that may include a break with no racing after it.
    if (hasFinals)
        m_finishTime = finalsEnd;
    else if (hasQualifying)
        m_finishTime = qualifyingEnd;
    else if (hasPractice)
        m_finishTime = practiceEnd;
    else
        m_finishTime = m_startTime;
}

// Appends the timetable as lines of text. The times come from the last Recalculate but the round
// counts are asked for now, so the meeting must not have changed in between.
void Timetable::GetSummaryLines(const ITimetableMeetingQueries& meeting, std::list<std::string>& lines) const
{
    static const char* const cPrefix = "  - ";
    uint8_t practiceRounds = meeting.GetRoundCount(cPractice);
    uint8_t qualifyingRounds = meeting.GetRoundCount(cQualifying);
    uint8_t finalRounds = meeting.GetRoundCount(cFinals);
    int interRoundGap = meeting.GetInterRoundGap();
    // A default break counts as none, just as in Recalculate, and the test also keeps an empty
    // duration text out of the break lines.
    auto isBreak = [](const TimetableDuration& breakLength) {
        return !breakLength.IsDefault() && !breakLength.IsZero();
    };

    if (practiceRounds > 0) {
        lines.push_back(m_startTime.ToString() + ": Practice:");
        lines.push_back(cPrefix + GetRoundsText(practiceRounds, m_practiceRoundGap, true, interRoundGap));
        // Collects the heat length and the race gap on one line. Each is left out when it comes
        // from the class, and with both left out there is no line at all.
        std::string details;
        if (!meeting.IsPracticeLengthFromClass())
            details = meeting.GetPracticeRaceLength().ToString() + " heats";
        if (!meeting.IsPracticeGapFromClass()) {
            if (!details.empty())
                details += ", ";
            details += SecondsToString(static_cast<int>(meeting.GetPracticeRaceGap()), 0, true) + " race gap";
        }
        if (!details.empty())
            lines.push_back(cPrefix + details);
        // A break is listed only when a later section follows it, in line with the finish time,
        // which leaves out a break at the end.
        if (isBreak(m_practiceBreak) && (qualifyingRounds > 0 || finalRounds > 0)) {
            lines.push_back(std::string());
            lines.push_back(m_practiceBreak.ToString() + " break");
        }
    }
    if (qualifyingRounds > 0) {
        // The blank line separates sections, so it is skipped when nothing stands above it. Lines
        // the caller already had in the list count too.
        if (!lines.empty())
            lines.push_back(std::string());
        lines.push_back(m_qualifyingStart.ToString() + ": Qualifying:");
        lines.push_back(cPrefix + GetRoundsText(qualifyingRounds, m_qualifyingRoundGap, true, interRoundGap));
        lines.push_back(cPrefix + SecondsToString(static_cast<int>(meeting.GetRaceGap(0, cQualifying)), 0, true) +
                        " race gap");
        if (isBreak(m_qualifyingBreak) && finalRounds > 0) {
            lines.push_back(std::string());
            lines.push_back(m_qualifyingBreak.ToString() + " break");
        }
    }
    if (finalRounds > 0) {
        if (!lines.empty())
            lines.push_back(std::string());
        lines.push_back(m_finalsStart.ToString() + ": Finals:");
        // Passing false keeps a default gap out of the finals line, so only a gap set explicitly
        // is shown.
        lines.push_back(cPrefix + GetRoundsText(finalRounds, m_finalsRoundGap, false, interRoundGap));
    }
    // These two lines are added even when no section has rounds; the finish is then the start
    // time.
    lines.push_back(std::string());
    lines.push_back(m_finishTime.ToString() + ": Racing Finishes");
}
