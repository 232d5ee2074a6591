/*
 * Wraps the changes to a driver's result so that each one takes a new stamp, and so that
 * corrections are marked and reported. A correcting method calls Touch, lets the base class do the
 * work, then sets the modified flag and calls Notify, which reaches the hook only when this result
 * has notify on. The timed original is kept beside the used values: Set fills both, the correcting
 * methods change only the used part, and RestoreOriginal copies the original back. Save and Load
 * carry both parts in one block and report with a different code.
 */
#include "Model/RaceResult.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Installed by every driver construction, read by whichever thread changes a result.
std::atomic<RaceResult::ChangeHook> g_changeHook{nullptr};
// Results change on the GUI thread and on the race timer's.
std::atomic<uint64_t> g_changeCount{0};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Seconds with optional decimals into hundredths (further decimals are cut). False for text
// that is not a plain non-negative number, or whose value passes the limit.
bool ParseFinishingTime(const char* text, uint32_t limit, uint32_t& hundredths)
{
    // Worked through: "12.345" gives value 12 and fraction 34, so 1234 hundredths. ".5" is
    // accepted as 50, while "." and "-1" are refused, the first for having no digit and the second
    // for its sign.
    const char* p = text;
    while (IsBlank(*p))
        ++p;
    if (*p == '+')
        ++p;
    uint64_t value = 0;
    int digits = 0;
    while (IsDigit(*p)) {
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        // The limit is in hundredths and the value still in seconds, so this is only a coarse
        // bound that stops long digit runs before they overflow. The exact test follows on the
        // total.
        if (value > limit)
            return false;
        ++p;
        ++digits;
    }
    int decimals = 0;
    uint64_t fraction = 0;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) {
            if (decimals < 2) {
                fraction = fraction * 10 + static_cast<uint64_t>(*p - '0');
                ++decimals;
            }
            ++p;
            ++digits;
        }
    }
    while (IsBlank(*p))
        ++p;
    if (*p != '\0' || digits == 0)
        return false;
    // Pads missing decimals: "12.5" has fraction 5, which becomes 50 and not 5 hundredths.
    for (; decimals < 2; ++decimals)
        fraction *= 10;
    uint64_t total = value * 100 + fraction;
    if (total > limit)
        return false;
    hundredths = static_cast<uint32_t>(total);
    return true;
}

} // namespace

// The owner stamp pointer is left null on purpose: a copy does not belong to the source's driver
// and must not write into that driver's stamp.
RaceResult::RaceResult(const RaceResult& other)
    : CDetailedResult(other), m_notify(other.m_notify), m_modified(other.m_modified), m_original(other.m_original)
{
    Touch();
}

// This result keeps its own owner pointer, so Touch tells its own driver about the new values. The
// notify flag is overwritten, unlike in TakeResultOf, and the hook is not called.
RaceResult& RaceResult::operator=(const RaceResult& other)
{
    CDetailedResult::operator=(other);
    m_notify = other.m_notify;
    m_modified = other.m_modified;
    m_original = other.m_original;
    Touch();
    return *this;
}

void RaceResult::Touch()
{
    // The add returns the count before it, so adding 1 gives this call's own value; the first
    // stamp is 1. Two threads cannot draw the same stamp. Relaxed order is enough for a unique
    // number, but it does not make the result's other fields visible to another thread.
    m_changeStamp = g_changeCount.fetch_add(1, std::memory_order_relaxed) + 1;
    if (m_ownerStamp)
        *m_ownerStamp = m_changeStamp;
}

uint64_t RaceResult::GetChangeCount()
{
    return g_changeCount.load(std::memory_order_relaxed);
}

// This setter and the next three only stamp: they neither mark the result as corrected nor call
// the hook, so a caller that needs either must see to it.
void RaceResult::SetValues(uint32_t time, uint16_t laps, uint32_t fastestLap)
{
    BasicResult::SetValues(time, laps, fastestLap);
    Touch();
}

void RaceResult::AddLap(uint32_t lapTime, bool counted)
{
    CDetailedResult::AddLap(lapTime, counted);
    Touch();
}

void RaceResult::SetLapCounted(uint16_t lapNo, bool counted)
{
    CDetailedResult::SetLapCounted(lapNo, counted);
    Touch();
}

void RaceResult::ProjectToRaceLength(float averageLap, uint32_t raceLength, uint32_t fastestLap)
{
    BasicResult::ProjectToRaceLength(averageLap, raceLength, fastestLap);
    Touch();
}

void RaceResult::SetChangeHook(ChangeHook hook)
{
    g_changeHook.store(hook, std::memory_order_relaxed);
}

RaceResult::ChangeHook RaceResult::GetChangeHook()
{
    return g_changeHook.load(std::memory_order_relaxed);
}

void RaceResult::Notify() const
{
    // The hook is loaded once into a local, so the pointer tested for null is the one called even
    // if another thread replaces it in between.
    ChangeHook hook = g_changeHook.load(std::memory_order_relaxed);
    if (m_notify && hook)
        hook(0);
}

void RaceResult::NotifyLoaded() const
{
    ChangeHook hook = g_changeHook.load(std::memory_order_relaxed);
    if (m_notify && hook)
        hook(1);
}

void RaceResult::Format(char* text) const
{
    if (!text)
        return;
    BasicResult::Format(text);
    // The mark goes after the base text within cResultTextSize, so the caller's buffer must be at
    // least that large.
    if (m_modified)
        SafeStringAppend(text, "c", cResultTextSize);
}

std::string RaceResult::ToString() const
{
    char text[cResultTextSize] = {};
    Format(text);
    return text;
}

bool RaceResult::SetLaps(uint16_t laps)
{
    // The stamp is taken before the base class decides, so a refused or unchanged value still
    // moves it. A kept ranking may then be rebuilt needlessly, but it does not miss a change. The
    // flag and the hook wait for success.
    Touch();
    if (!CDetailedResult::SetLaps(laps))
        return false;
    m_modified = true;
    Notify();
    return true;
}

bool RaceResult::SetTime(uint32_t time)
{
    Touch();
    if (!CDetailedResult::SetTime(time))
        return false;
    m_modified = true;
    Notify();
    return true;
}

bool RaceResult::SetFastestLap(uint32_t fastestLap)
{
    Touch();
    if (!CDetailedResult::SetFastestLap(fastestLap))
        return false;
    m_modified = true;
    Notify();
    return true;
}

// The base call reports no outcome here, so the result is marked as corrected and reported even
// when n is 0. AddLaps and SubtractLaps do the same.
void RaceResult::AddTime(uint32_t n)
{
    Touch();
    CDetailedResult::AddTime(n);
    m_modified = true;
    Notify();
}

void RaceResult::AddLaps(uint16_t n)
{
    Touch();
    CDetailedResult::AddLaps(n);
    m_modified = true;
    Notify();
}

void RaceResult::SubtractLaps(uint16_t n)
{
    Touch();
    CDetailedResult::SubtractLaps(n);
    m_modified = true;
    Notify();
}

void RaceResult::Clear()
{
    Touch();
    // A result that is already empty but still marked as corrected must go on, so that its flag is
    // cleared and the change reported.
    if (CDetailedResult::IsEmpty() && !m_modified)
        return;
    CDetailedResult::Clear();
    m_modified = false;
    Notify();
}

void RaceResult::SetLapTimes(const LapTimeList& lapTimes)
{
    Touch();
    CDetailedResult::SetLapTimes(lapTimes);
    m_modified = true;
    Notify();
}

void RaceResult::Set(uint32_t time, uint16_t laps, uint32_t fastestLap, const LapTimeList& lapTimes)
{
    Touch();
    CDetailedResult::Set(time, laps, fastestLap, lapTimes);
    m_original.Set(time, laps, fastestLap, lapTimes);
    // SetModified notifies by itself when the flag was set, so the hook can run twice here: once
    // for the flag and once for the new values.
    SetModified(false);
    Notify();
}

void RaceResult::RestoreOriginal()
{
    Touch();
    // The original is only read, so it stays in place and later corrections can be undone again.
    CDetailedResult::Set(m_original.GetTime(), m_original.GetLaps(), m_original.GetFastestLap(),
                         m_original.GetLapTimes());
    SetModified(false);
    Notify();
}

void RaceResult::SetModified(bool modified)
{
    Touch();
    if (modified == m_modified)
        return;
    m_modified = modified;
    Notify();
}

bool RaceResult::RemoveFastestLap()
{
    Touch();
    if (!CDetailedResult::RemoveFastestLap())
        return false;
    m_modified = true;
    Notify();
    return true;
}

// Null is read as empty text, which has no digit and therefore raises. "83.5" becomes 8350 and
// goes through SetTime, so a typed time counts as a correction.
bool RaceResult::SetTimeFromText(const char* text)
{
    uint32_t time = 0;
    if (!ParseFinishingTime(text ? text : "", cMaxTypedFinishingTime, time))
        throw InvalidValueException("finishing time", text ? text : "");
    return SetTime(time);
}

// The fields are assigned directly because the setters would mark the result as corrected and call
// the hook. Nothing is reported here; a caller that wants the hook must call Notify itself.
void RaceResult::TakeResultOf(const RaceResult& other)
{
    Touch();
    m_time = other.m_time;
    m_laps = other.m_laps;
    m_fastestLap = other.m_fastestLap;
    m_lapTimes = other.m_lapTimes;
    m_original = other.m_original;
    m_modified = other.m_modified;
}

// After the count, the used part takes 13 fixed bytes and 5 for each lap, so 63 bytes for 10 laps,
// as GetSaveSize reckons. Load depends on this order, with the counted flags apart from the times,
// so the two must change together.
void RaceResult::Save(BinaryWriter& writer) const
{
    writer.BeginBlock(false);
    writer.WriteU32(m_time);
    writer.WriteU32(m_fastestLap);
    writer.WriteU16(m_laps);
    writer.WriteU16(static_cast<uint16_t>(m_lapTimes.size()));
    // Each time is written low byte first, independent of the machine's byte order, to match
    // LittleEndianU32 in Load.
    uint8_t* times = writer.AppendSpace(4 * m_lapTimes.size());
    for (const auto& lap : m_lapTimes) {
        const uint32_t time = lap.GetTime();
        for (int i = 0; i < 4; ++i)
            *times++ = static_cast<uint8_t>(time >> (8 * i));
    }
    writer.WriteBool(m_modified);
    uint8_t* counted = writer.AppendSpace(m_lapTimes.size());
    for (const auto& lap : m_lapTimes)
        *counted++ = lap.IsCounted() ? 1 : 0;
    m_original.Save(writer);
    writer.EndBlock();
    NotifyLoaded();
}

uint32_t RaceResult::Load(BinaryReader& reader)
{
    Touch();
    BlockReader block(reader, false);
    uint16_t lapCount = 0;
    if (ReadHead(block, lapCount)) {
        // Room for the laps the file can still hold, so a damaged count allocates no more.
        m_lapTimes.reserve(m_lapTimes.size() + std::min<size_t>(lapCount, reader.GetRemaining() / 4));
        // The run is read in place when the file holds all of it; a short file is read lap by lap
        // up to the short read, as any field.
        if (const uint8_t* times = reader.Peek(4 * size_t{lapCount})) {
            const size_t first = m_lapTimes.size();
            m_lapTimes.resize(first + lapCount);
            CDetailedResultLaptime* laps = m_lapTimes.data() + first;
            for (uint16_t i = 0; i < lapCount; ++i)
                laps[i] = CDetailedResultLaptime(BinaryReader::LittleEndianU32(times + 4 * i), 1);
            reader.Skip(4 * size_t{lapCount});
            // The skip went past the block reader, so the bytes must be counted by hand. Otherwise
            // HasMore and Finish would work from a wrong position. For 10 laps this adds 40.
            block.AddConsumed(4 * uint32_t{lapCount});
        } else {
            for (uint16_t i = 0; i < lapCount; ++i) {
                uint32_t lapTime = reader.ReadU32();
                block.AddConsumed(4);
                m_lapTimes.emplace_back(lapTime, 1);
            }
        }
    }
    block.Read(m_modified);
    // One flag per lap while the count lasts; the run in one piece when the count covers it all.
    const size_t laps = m_lapTimes.size();
    if (const uint8_t* flags = block.ReadRun(laps)) {
        CDetailedResultLaptime* lap = m_lapTimes.data();
        for (size_t i = 0; i < laps; ++i)
            lap[i].SetCounted(flags[i] != 0);
    } else {
        for (auto& lap : m_lapTimes) {
            // Starts at 1, so a lap counts unless a flag read from the file says otherwise.
            uint8_t counted = 1;
            block.Read(counted);
            lap.SetCounted(counted != 0);
        }
    }
    // A block that ends here holds no original. An uncorrected result is then its own original,
    // but for a corrected one the timed values are unknown, so m_original is left as it was.
    if (block.HasMore())
        block.AddConsumed(m_original.Load(reader));
    else if (!m_modified)
        m_original.Set(m_time, m_laps, GetFastestLap(), m_lapTimes);
    uint32_t size = block.Finish();
    // Reported last, when both parts are filled and the block is finished, so the hook does not
    // run on a half-loaded result.
    NotifyLoaded();
    return size;
}
