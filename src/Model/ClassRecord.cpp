/*
 * Stores the race settings of a class and keeps them within their limits. A setter first returns
 * on an unchanged value, then makes its lock and range tests, and only then stores and notifies; a
 * refused value therefore changes nothing, and setting the value already held is accepted even
 * while locked. The final lengths are tied to the heat length by comparison alone, with no stored
 * flag. Load reads the fields in the order Save writes them and fills in finals that a shorter
 * block lacks.
 */
#include "Model/ClassRecord.h"

#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"

#include <cstring>

namespace {
constexpr uint8_t cRaceLockedCode = 28;

ClassRecord::ChangeCallback& CallbackSlot()
{
    static ClassRecord::ChangeCallback callback;
    return callback;
}
} // namespace

ClassRecord::ClassRecord()
{
    // Both m_locked and m_notify are still false from their initialisers, so this reset can
    // neither be refused nor reported.
    Reset();
    m_notify = true;
}

void ClassRecord::SetChangeCallback(ChangeCallback callback)
{
    CallbackSlot() = std::move(callback);
}

void ClassRecord::Notify(uint8_t what) const
{
    if (m_notify && CallbackSlot())
        CallbackSlot()(what);
}

void ClassRecord::TestNotLocked() const
{
    if (m_locked)
        throw KVTException(cRaceLockedCode);
}

void ClassRecord::Reset()
{
    // Tested before the first field is touched, so a refused reset leaves the record as it was.
    TestNotLocked();
    m_raceGap = 0;
    m_minLap = 0;
    m_lastLap = 0;
    m_startType = 0;
    for (RaceDuration* length : {&m_heatLength, &m_finalALength, &m_finalBLength, &m_finalCLength, &m_otherFinalLength})
        length->SetSeconds(0);
    Notify(0);
}

bool ClassRecord::HasOwnFinalLengths() const
{
    // One differing final is enough. Finals that are set back to the heat length count as
    // following it again.
    return m_finalALength != m_heatLength || m_finalBLength != m_heatLength || m_finalCLength != m_heatLength ||
           m_otherFinalLength != m_heatLength;
}

void ClassRecord::SetRaceGap(uint16_t seconds)
{
    if (seconds == m_raceGap)
        return;
    // 45 and 7200 pass, 44 and 7201 throw, and 0 skips the range test.
    if (seconds != 0 && (seconds < 45 || seconds > 7200))
        throw InvalidTimeException(seconds);
    m_raceGap = seconds;
    Notify(0);
}

void ClassRecord::SetMinLap(uint8_t seconds)
{
    if (seconds == m_minLap)
        return;
    TestNotLocked();
    if (seconds > 60)
        throw InvalidTimeException(seconds);
    m_minLap = seconds;
    Notify(0);
}

void ClassRecord::SetLastLap(uint8_t seconds)
{
    if (seconds == m_lastLap)
        return;
    TestNotLocked();
    if (seconds != 0 && (seconds < 10 || seconds > 120))
        throw InvalidTimeException(seconds);
    m_lastLap = seconds;
    Notify(0);
}

void ClassRecord::SetStartType(uint8_t startType)
{
    if (startType == m_startType)
        return;
    TestNotLocked();
    m_startType = startType;
    Notify(0);
}

void ClassRecord::SetHeatLength(const RaceDuration& length)
{
    if (!(length != m_heatLength))
        return;
    TestNotLocked();
    if (!length.IsValid())
        throw InvalidRaceDurationException(length);
    // Must be asked before a length is written, as it compares the finals with the old heat
    // length. With the heat and all finals at 300 seconds, a new heat of 480 moves them all; with
    // an A final of 600, the others stay at 300 and only unset finals take 480.
    bool followHeat = !HasOwnFinalLengths();
    for (RaceDuration* final : {&m_finalALength, &m_finalBLength, &m_finalCLength, &m_otherFinalLength}) {
        if (followHeat || !final->IsSet())
            *final = length;
    }
    m_heatLength = length;
    Notify(0);
}

// The target is one of this record's own final lengths. Once it differs from the heat length, a
// later change of the heat length no longer carries over to finals that are set.
void ClassRecord::SetFinalLength(RaceDuration& target, const RaceDuration& length)
{
    if (!(length != target))
        return;
    TestNotLocked();
    if (!length.IsValid())
        throw InvalidRaceDurationException(length);
    target = length;
    Notify(0);
}

void ClassRecord::SetFinalALength(const RaceDuration& length)
{
    SetFinalLength(m_finalALength, length);
}

void ClassRecord::SetFinalBLength(const RaceDuration& length)
{
    SetFinalLength(m_finalBLength, length);
}

void ClassRecord::SetFinalCLength(const RaceDuration& length)
{
    SetFinalLength(m_finalCLength, length);
}

void ClassRecord::SetOtherFinalLength(const RaceDuration& length)
{
    SetFinalLength(m_otherFinalLength, length);
}

void ClassRecord::Save(BinaryWriter& writer, const char* className) const
{
    char name[cClassNameSize] = {};
    // At most 20 characters are copied into a zeroed array, so the text is terminated even where
    // strncpy adds no zero, and the unused bytes in the file are 0.
    if (className)
        std::strncpy(name, className, cClassNameSize - 1);
    writer.WriteU32(GetSaveSize());
    writer.WriteText(name, sizeof(name));
    m_heatLength.Save(writer);
    writer.WriteU16(m_raceGap);
    writer.WriteU8(m_minLap);
    writer.WriteU8(m_lastLap);
    m_finalALength.Save(writer);
    m_finalBLength.Save(writer);
    m_finalCLength.Save(writer);
    m_otherFinalLength.Save(writer);
    writer.WriteU8(m_startType);
    Notify(1);
}

uint32_t ClassRecord::Load(BinaryReader& reader)
{
    // Tested before the reader is used, so a refusal consumes nothing.
    TestNotLocked();
    BlockReader block(reader, false);
    char name[cClassNameSize] = {};
    block.ReadText(name, sizeof(name));
    auto readLength = [&](RaceDuration& length) {
        if (!block.CanRead())
            return false;
        // A length reads from the reader directly and not through the block, so the block has to
        // be told how many bytes were taken.
        block.AddConsumed(length.Load(reader));
        return true;
    };
    readLength(m_heatLength);
    block.Read(m_raceGap);
    block.Read(m_minLap);
    block.Read(m_lastLap);
    // The heat length has to be read before this loop, because a final missing from the block
    // takes its value and so follows the heat.
    for (RaceDuration* final : {&m_finalALength, &m_finalBLength, &m_finalCLength, &m_otherFinalLength}) {
        if (!readLength(*final))
            *final = m_heatLength;
    }
    if (!block.Read(m_startType))
        m_startType = 0;
    uint32_t size = block.Finish();
    Notify(1);
    return size;
}
