/*
 * Holds one entrant's booking and round results, and reports their changes to a single
 * process-wide hook. The main setters drop an unchanged value, some then test the lock, and after
 * storing they notify; changes in the results reach the same hook through ForwardResultChange.
 * Each result also stamps the driver that owns it, and the rank keys kept here are rebuilt when
 * that stamp moves on. Rankings read those keys, the improved flag and the tie marks, while
 * filters and names go to the archive member by number. Save and Load must walk the same fields in
 * the same order.
 */
#include "Model/Driver.h"

#include "Archive/Archive.h"
#include "Foundation/BlockIO.h"
#include "Foundation/BlockPool.h"
#include "Foundation/KVTException.h"
#include "Model/IDriverMeetingQueries.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Drivers are built and changed on the GUI thread and by the race timer at the end of a race.
std::atomic<Driver::ChangeHook> g_driverChangeHook{nullptr};
// Starts off and is switched on by EnableChangeCallbacks; until then a notification is dropped,
// not kept for later.
std::atomic<bool> g_driverChangeCallbacksEnabled{false};
// Not owned. While it is null GetFinalRank answers 255.
const IDriverMeetingQueries* g_meetingQueries = nullptr;

const ArchiveMember& LookUpMember(int16_t memberNo)
{
    // The archive is asked with an unsigned number, so a negative member number wraps: -1 looks up
    // 65535.
    return GetArchive().GetMember(static_cast<uint16_t>(memberNo));
}

// "number + 1", empty for 255, in the caller's own buffer.
const char* NumberPlusOneText(char* buffer, size_t size, uint8_t value)
{
    // 255 stands for no race or slot. Otherwise 0 reads "1" and 254 reads "255", so four bytes are
    // the most this needs.
    if (value == 255)
        buffer[0] = '\0';
    else
        std::snprintf(buffer, size, "%i", value + 1);
    return buffer;
}

} // namespace

Driver::Driver(int16_t memberNo, bool paid, uint8_t race, uint8_t carNo, uint32_t meetingTransponder)
{
    // A driver being built is no change to the meeting. Only this instance stays quiet: a
    // temporary driver (a screen's or the CSV import's, before booking) must not silence the
    // meeting's other drivers, or a refused booking would leave later edits unsaved.
    m_constructing = true;
    AttachResults();
    Reset();
    for (auto& result : m_results)
        result.SetNotify(true);
    // Reset has unlocked the driver and put in the same values as the default arguments, so the
    // lock test in these setters passes and a defaulted argument returns at once as unchanged.
    SetMemberNo(memberNo);
    SetPaid(paid);
    SetRace(race);
    SetCarNo(carNo);
    SetMeetingTransponder(meetingTransponder);
    m_constructing = false;
}

Driver::Driver(const Driver& other)
{
    // The results must point at this driver's stamp before the assignment changes them, so that
    // their new stamps are recorded here.
    AttachResults();
    *this = other;
    // The assignment copies this flag too; a copy of a driver still being built would otherwise
    // stay quiet for good. The lock is copied as well and is kept.
    m_constructing = false;
    RaceResult::SetChangeHook(&Driver::ForwardResultChange);
}

// Gives each result the address of this object's own stamp, so every driver object has to attach
// its own results. The maximum brings the driver's stamp up to whatever its results already carry.
void Driver::AttachResults()
{
    for (auto& result : m_results) {
        result.SetOwnerStamp(&m_latestResultStamp.value);
        m_latestResultStamp.value = std::max(m_latestResultStamp.value, result.GetChangeStamp());
    }
}

// Refills the mutable cache behind GetRankKeys and GetRankFastestLaps. The new-best mask was
// worked out from the old keys, so it is voided along with them.
void Driver::TakeRankKeys() const
{
    for (size_t round = 0; round < cMaxNoOfMeetingRounds; ++round) {
        m_rankKeys.keys[round] = m_results[round].GetRankKey();
        m_rankKeys.fastestLaps[round] = m_results[round].GetFastestLap();
    }
    m_rankKeys.stamp = m_latestResultStamp.value;
    m_rankKeys.newBestFrom = 255;
}

// A lower key is better. One pass over all rounds from the stage's first sets a bit wherever the
// best so far is beaten, so one mask serves any last round. With keys 50, 40, 40, 30 in rounds 2
// to 5, bits 2, 3 and 5 are set; round 4 only equals the best. The caller keeps lastRound below
// 50, which keeps the shift inside the 64 bits.
bool Driver::IsNewBestRound(uint8_t stageFirstRound, uint8_t lastRound) const
{
    // Must come before the test of newBestFrom: taking fresh keys sets that to 255 and so forces a
    // new mask.
    const uint64_t* keys = GetRankKeys();
    if (m_rankKeys.newBestFrom != stageFirstRound) {
        uint64_t mask = 0;
        uint64_t best = ~uint64_t{0};
        for (int round = stageFirstRound; round < cMaxNoOfMeetingRounds; ++round) {
            if (keys[round] < best) {
                best = keys[round];
                mask |= uint64_t{1} << round;
            }
        }
        m_rankKeys.newBest = mask;
        m_rankKeys.newBestFrom = stageFirstRound;
    }
    return (m_rankKeys.newBest >> lastRound) & 1;
}

namespace {
std::atomic<uint64_t> g_raceChanges{0};
} // namespace

void Driver::CountRaceChange()
{
    // Relaxed order is enough for a bare count: it publishes no other data, and a reader only
    // compares it with the value it saw before.
    g_raceChanges.fetch_add(1, std::memory_order_relaxed);
}

uint64_t Driver::GetRaceChangeCount()
{
    return g_raceChanges.load(std::memory_order_relaxed);
}

// Writes the fields directly, so it works on a locked driver and sends no notification. Race
// results, round points and the reserved bytes are left as they are.
void Driver::Reset()
{
    m_locked = false;
    m_overallResult.Clear();
    for (auto& mark : m_tieMarks)
        mark = 0;
    m_memberNo = 0;
    m_paid = false;
    m_race = cNoRace;
    m_carNo = cNoSlot;
    m_heatRace = cNoRace;
    m_heatSlot = cNoSlot;
    // Race and heat race were set without their setters, so the change is counted here.
    CountRaceChange();
    m_bestConsecLapsTime = 0;
    m_excludeFromFinals = false;
    m_meetingTransponder = 0;
    m_predictorPos = -1;
    m_improved = false;
    RaceResult::SetChangeHook(&Driver::ForwardResultChange);
}

// ---- Change notification --------------------------------------------------------------------

void Driver::SetChangeHook(ChangeHook hook)
{
    g_driverChangeHook = hook;
}

void Driver::EnableChangeCallbacks()
{
    g_driverChangeCallbacksEnabled = true;
}

bool Driver::AreChangeCallbacksEnabled()
{
    return g_driverChangeCallbacksEnabled;
}

void Driver::SetMeetingQueries(const IDriverMeetingQueries* queries)
{
    g_meetingQueries = queries;
}

void Driver::ForwardResultChange(uint8_t what)
{
    // Read once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the hook in between.
    ChangeHook hook = g_driverChangeHook.load();
    if (g_driverChangeCallbacksEnabled.load() && hook)
        hook(what);
}

void Driver::NotifyChanged() const
{
    if (!m_constructing)
        ForwardResultChange(0);
}

void Driver::NotifyLoaded() const
{
    // Unlike NotifyChanged, this does not look at the constructing flag.
    ForwardResultChange(1);
}

// ---- Setters --------------------------------------------------------------------------------

void Driver::TestNotLocked() const
{
    if (m_locked)
        throw KVTException(cLockedCode);
}

void Driver::RaiseBadRound(uint8_t round)
{
    throw InvalidValueException("round number", round + 1);
}

void Driver::SetMemberNo(int16_t memberNo)
{
    if (memberNo == m_memberNo)
        return;
    TestNotLocked();
    m_memberNo = memberNo;
    NotifyChanged();
}

// No lock test: payment may change while the race runs. The same holds for the finals exclusion,
// the meeting transponder, the heat race and the heat slot.
void Driver::SetPaid(bool paid)
{
    if (paid == m_paid)
        return;
    m_paid = paid;
    NotifyChanged();
}

void Driver::SetRace(uint8_t race)
{
    // Folded before the comparison, so 20 to 254 count as no race, and giving one of them to a
    // driver without a race is no change.
    if (race >= cRaceCount)
        race = cNoRace;
    if (race == m_race)
        return;
    TestNotLocked();
    m_race = race;
    CountRaceChange();
    NotifyChanged();
}

void Driver::SetCarNo(uint8_t carNo)
{
    if (carNo == m_carNo)
        return;
    TestNotLocked();
    m_carNo = carNo;
    NotifyChanged();
}

void Driver::SetExcludeFromFinals(bool exclude)
{
    if (exclude == m_excludeFromFinals)
        return;
    m_excludeFromFinals = exclude;
    NotifyChanged();
}

void Driver::SetMeetingTransponder(uint32_t transponder)
{
    if (transponder == m_meetingTransponder)
        return;
    m_meetingTransponder = transponder;
    NotifyChanged();
}

void Driver::SetHeatRace(uint8_t race)
{
    if (race >= cRaceCount)
        race = cNoRace;
    if (race == m_heatRace)
        return;
    m_heatRace = race;
    CountRaceChange();
    NotifyChanged();
}

void Driver::SetHeatSlot(uint8_t slot)
{
    if (slot == m_heatSlot)
        return;
    m_heatSlot = slot;
    NotifyChanged();
}

// A working value of the ranking: stored without lock test or notification, as the tie marks are.
void Driver::SetOverallResult(uint32_t time, uint16_t laps, uint32_t fastestLap)
{
    m_overallResult.SetValues(time, laps, fastestLap);
}

void Driver::SetTieMark(uint8_t round, uint8_t mark)
{
    CheckRound(round);
    m_tieMarks[round] = mark;
}

// ---- Getters --------------------------------------------------------------------------------

uint8_t Driver::GetTieMark(uint8_t round) const
{
    CheckRound(round);
    return m_tieMarks[round];
}

const char* Driver::GetName() const
{
    return LookUpMember(m_memberNo).GetName();
}

uint8_t Driver::GetClass() const
{
    return LookUpMember(m_memberNo).GetClass();
}

uint8_t Driver::GetFormula() const
{
    return LookUpMember(m_memberNo).GetFormula();
}

uint8_t Driver::GetMemberType() const
{
    return LookUpMember(m_memberNo).GetMemberType();
}

uint8_t Driver::GetAbility() const
{
    return LookUpMember(m_memberNo).GetAbility();
}

uint8_t Driver::GetFinalRank() const
{
    // The range test also catches cNoRace, so the race table is asked only about races 0 to 19.
    if (m_race >= cRaceCount || !g_meetingQueries)
        return 255;
    return g_meetingQueries->GetRaceFinalRank(m_race);
}

const char* Driver::GetRaceText() const
{
    thread_local char text[8];
    return NumberPlusOneText(text, sizeof(text), m_race);
}

const char* Driver::GetCarNoText() const
{
    thread_local char text[8];
    return NumberPlusOneText(text, sizeof(text), m_carNo);
}

const char* Driver::GetHeatSlotText() const
{
    thread_local char text[8];
    return NumberPlusOneText(text, sizeof(text), m_heatSlot);
}

const char* Driver::GetPaidText() const
{
    return m_paid ? "Paid" : "Unpaid";
}

// ---- Transponders ---------------------------------------------------------------------------

bool Driver::HasTransponder() const
{
    if (m_meetingTransponder != 0)
        return true;
    // Tested first because the look-up raises for a missing member; here such a driver simply has
    // no transponder.
    if (!GetArchive().MemberExists(static_cast<uint16_t>(m_memberNo)))
        return false;
    return LookUpMember(m_memberNo).HasAnyTransponder();
}

bool Driver::UsesTransponder(uint32_t transponder) const
{
    // Looked up before the zero test, so a missing member raises even for transponder 0.
    const ArchiveMember& member = LookUpMember(m_memberNo);
    // 0 means none; without this test it would match a driver with no meeting transponder.
    if (transponder == 0)
        return false;
    return transponder == m_meetingTransponder || member.HasTransponder(transponder);
}

bool Driver::FindSharedTransponder(const Driver& other, uint32_t& transponder) const
{
    const ArchiveMember& member = LookUpMember(m_memberNo);
    // The order decides which shared number is reported: the meeting transponder first, then the
    // member's two. The output stays untouched when nothing is shared.
    const uint32_t candidates[] = {m_meetingTransponder, member.GetTransponder1(), member.GetTransponder2()};
    for (uint32_t candidate : candidates) {
        if (candidate != 0 && other.UsesTransponder(candidate)) {
            transponder = candidate;
            return true;
        }
    }
    return false;
}

// ---- Results --------------------------------------------------------------------------------

void Driver::SetRaceResultFromUnknown(const UnknownResult& unknown, uint8_t round)
{
    if (round >= cMaxNoOfMeetingRounds)
        return;
    m_results[round].TakeResultOf(unknown);
    NotifyChanged();
}

void Driver::ResetOverall(uint8_t firstRound, uint8_t lastRound)
{
    m_overallResult.Clear();
    // Rounds inside the meeting are cleared; the first beyond it then raises.
    int last = std::min<int>(lastRound, cMaxNoOfMeetingRounds - 1);
    for (int round = firstRound; round <= last; ++round)
        m_tieMarks[round] = 0;
    // For rounds 48 to 52 the marks of 48 and 49 are cleared, then round 50 raises, reported as
    // 51. For 60 to 60 nothing is cleared and round 60 itself raises. An empty range raises
    // nothing.
    if (lastRound >= cMaxNoOfMeetingRounds && firstRound <= lastRound)
        CheckRound(std::max<uint8_t>(firstRound, cMaxNoOfMeetingRounds));
}

void Driver::UpdateImproved(uint8_t stageFirstRound, uint8_t lastRound, uint8_t compareType, uint8_t lapCount)
{
    // Rankings set the flag for every driver each time: on laps and time it is one bit, kept
    // until a result changes.
    if (compareType == eSortOnLapsAndTime && stageFirstRound <= lastRound && lastRound < cMaxNoOfMeetingRounds) {
        m_improved = IsNewBestRound(stageFirstRound, lastRound);
        return;
    }
    // Improved means that the last round is itself the best of the range. Laps-and-time ranges
    // that fail the test above, such as a last round of 50, come here too.
    m_improved = GetBestRoundNo(compareType, stageFirstRound, lastRound, lapCount) == lastRound;
}

// ---- Filters --------------------------------------------------------------------------------

bool Driver::IsMemberTypeAllowed(const uint8_t allowed[DriverFilter::cMemberTypeCount]) const
{
    uint8_t type = GetMemberType();
    if (type < DriverFilter::cMemberTypeCount)
        return allowed[type] != 0;
    // A type outside the table has no entry of its own, so it passes only when every type is
    // allowed, that is, when the filter does not restrict types.
    for (int i = 0; i < DriverFilter::cMemberTypeCount; ++i)
        if (allowed[i] == 0)
            return false;
    return true;
}

bool Driver::MatchesFilter(const DriverFilter& filter) const
{
    // In a filter 255 means any race, heat race or formula. These tests need only the driver's own
    // fields and so come before the archive look-up.
    if (filter.race != 255 && filter.race != m_race)
        return false;
    if (filter.heatRace != 255 && filter.heatRace != m_heatRace)
        return false;
    if (m_race == cNoRace && filter.excludeDriversWithoutRace)
        return false;
    // The exclusion counts only for a driver who has a race; one without is left to the test
    // above.
    if (m_excludeFromFinals && m_race != cNoRace && filter.excludeExcludedFromFinals)
        return false;
    // The rest asks the archive member, looked up once: every ranking tests every driver. A
    // missing member raises; a filter that asks nothing of the member reads none of it.
    const ArchiveMember& member = LookUpMember(m_memberNo);
    // memchr looks for a zero byte among the member types; finding none means all types are
    // allowed.
    if (filter.formula == 255 && filter.classes.IsEmpty() &&
        std::memchr(filter.memberTypes, 0, sizeof(filter.memberTypes)) == nullptr)
        return true;
    if (filter.formula != 255 && filter.formula != member.GetFormula())
        return false;
    if (!filter.classes.IsEmpty() && !filter.classes.IsSet(member.GetClass()))
        return false;
    uint8_t type = member.GetMemberType();
    if (type < DriverFilter::cMemberTypeCount)
        return filter.memberTypes[type] != 0;
    for (int i = 0; i < DriverFilter::cMemberTypeCount; ++i)
        if (filter.memberTypes[i] == 0)
            return false;
    return true;
}

// ---- File -----------------------------------------------------------------------------------

uint32_t Driver::GetSaveSize() const
{
    // The fixed fields: 2 for the member, 5 single bytes, 2 for the round count, then 1 + 4 + 1 +
    // 1 after the results. The four bytes of the count itself are left out.
    uint32_t size = 16;
    for (const auto& result : m_results)
        size += result.GetSaveSize();
    return size;
}

void Driver::Save(BinaryWriter& writer) const
{
    // The nested blocks' counts leave out their own four bytes and so does this one's sum,
    // so the count cannot come from the writer's block bookkeeping.
    writer.WriteU32(GetSaveSize());
    writer.WriteI16(m_memberNo);
    writer.WriteBool(m_paid);
    writer.WriteU8(m_race);
    writer.WriteU8(m_carNo);
    writer.WriteU8(m_reserved1);
    writer.WriteU8(m_reserved2);
    writer.WriteU16(cMaxNoOfMeetingRounds);
    for (const auto& result : m_results)
        result.Save(writer);
    writer.WriteBool(m_excludeFromFinals);
    writer.WriteU32(m_meetingTransponder);
    writer.WriteU8(m_heatRace);
    writer.WriteU8(m_heatSlot);
    NotifyLoaded();
}

uint32_t Driver::Load(BinaryReader& reader)
{
    TestNotLocked();
    BlockReader block(reader, false);
    block.Read(m_memberNo);
    block.Read(m_paid);
    uint8_t race = m_race;
    // Goes through the setter so that a stored race out of range becomes no race. Fields the block
    // is too short to hold keep their present value, except the heat race and slot below.
    if (block.Read(race))
        SetRace(race);
    block.Read(m_carNo);
    block.Read(m_reserved1);
    block.Read(m_reserved2);
    uint16_t roundCount = 0;
    // The nested results read straight from the reader, so this block has to be told how many
    // bytes each one took.
    if (block.Read(roundCount) && block.HasMore()) {
        for (uint16_t round = 0; round < roundCount; ++round) {
            if (round < cMaxNoOfMeetingRounds) {
                block.AddConsumed(m_results[round].Load(reader));
            } else {
                // Rounds beyond the 50 held are read and thrown away, which leaves the reader at
                // the field after the results.
                RaceResult scratch;
                block.AddConsumed(scratch.Load(reader));
            }
        }
    }
    block.Read(m_excludeFromFinals);
    block.Read(m_meetingTransponder);
    uint8_t heatRace = 0;
    // A block that ends before the heat fields takes them from the booking: race 3 and car slot 2
    // give heat race 3 and heat slot 2.
    if (block.Read(heatRace))
        SetHeatRace(heatRace);
    else
        m_heatRace = m_race;
    // Covers the direct assignment of the heat race just above, which bypasses the counting
    // setter.
    CountRaceChange();
    if (!block.Read(m_heatSlot))
        m_heatSlot = m_carNo;
    uint32_t size = block.Finish();
    NotifyLoaded();
    return size;
}

namespace {

BlockPool& DriverPool()
{
    // Never destroyed: the meeting's drivers may outlive it at exit.
    static BlockPool* const pool = new BlockPool(sizeof(Driver));
    return *pool;
}

} // namespace

void* Driver::operator new(size_t size)
{
    // The pool hands out blocks of exactly one Driver; a derived class of another size goes to the
    // global heap.
    return size == sizeof(Driver) ? DriverPool().Allocate() : ::operator new(size);
}

void Driver::operator delete(void* driver, size_t size) noexcept
{
    // Must make the same choice by size as operator new, or a block would go back to the wrong
    // allocator.
    if (size == sizeof(Driver))
        DriverPool().Free(driver);
    else
        ::operator delete(driver);
}
