#include "Model/Timetable.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

void TimetableDuration::SetDefault()
{
    m_useDefault = 1;
    m_seconds = -1;
}

void TimetableDuration::SetSeconds(int32_t seconds)
{
    if (seconds == -1) {
        SetDefault();
        return;
    }
    m_useDefault = 0;
    m_seconds = seconds;
}

int32_t TimetableDuration::GetSeconds() const
{
    KVT_ASSERT(!m_useDefault);
    return m_seconds;
}

std::string TimetableDuration::ToString() const
{
    if (IsDefault())
        return std::string();
    int hours = m_seconds / 3600;
    int minutes = (m_seconds % 3600) / 60;
    if (hours == 0)
        return FormatString("%im", minutes);
    return FormatString("%ih%02im", hours, minutes);
}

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

std::string TimetableTime::ToString() const
{
    int days = m_seconds / 86400;
    int hours = (m_seconds / 3600) % 24;
    int minutes = (m_seconds / 60) % 60;
    if (days == 0)
        return FormatString("%i:%02i", hours, minutes);
    return FormatString("%i:%02i +%i%s", hours, minutes, days, days == 1 ? "day" : "days");
}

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

void Timetable::Notify(uint8_t what) const
{
    if (m_callback)
        m_callback(what);
}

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

void Timetable::SetStartTime(const TimetableTime& time)
{
    if (time.GetSeconds() < 0 || time.GetSeconds() > 86399)
        throw CustomException(0, (time.ToString() + " is not a valid time").c_str());
    if (time == m_startTime)
        return;
    m_startTime = time;
    Notify(0);
}

void Timetable::SetRoundGap(TimetableDuration& target, const TimetableDuration& gap)
{
    if (!gap.IsDefault() && (gap.GetSeconds() < 0 || gap.GetSeconds() > 3600))
        throw CustomException(0, (gap.ToString() + " is not a valid duration").c_str());
    if (gap == target)
        return;
    target = gap;
    Notify(0);
}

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
