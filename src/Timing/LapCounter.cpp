/*
 * Turns loop passings and manual laps into the results of the race's entries and keeps the
 * standings order. A passing comes in through LapCounterHitCallback and OnPassing, which finds or
 * makes its entry; CountPassing then updates the entry, predicts its result, plays the cue and
 * calls the lap hook. The standings are a list of indexes into m_entries, built from remembered
 * comparisons, so code that changes an entry has to report it through StandingChanged or
 * ChangedAll. A race goes through SetUpRace, Connect, Start, Stop and Disconnect in that order.
 */
#include "Timing/LapCounter.h"

#include <algorithm>
#include <optional>

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Driver.h"
#include "Model/RaceResultPredictor.h"
#include "Timing/AudioOut.h"
#include "Timing/IRaceTimer.h"
#include "Timing/LightsControl.h"

namespace {
// The hit callback is a plain function with no counter argument, so it finds the connected counter
// here. It is atomic because the callback reads it before any lock is taken.
std::atomic<LapCounter*> g_connected{nullptr};

bool UsesPersonalTransponders(uint8_t decoderType)
{
    return decoderType == eDecoderAmbRc || decoderType == eDecoderAmbRc3 || decoderType == eDecoderVostok;
}
} // namespace

// "RaceTimerMutex" then "LapCounterMutex"; released the other way round, on every path out.
class LapCounter::RaceLocks
{
public:
    // The timer pointer is read once and kept, so the destructor unlocks the timer that was locked
    // even if SetRaceTimer has stored another meanwhile.
    explicit RaceLocks(LapCounter& counter) : m_raceTimer(counter.m_raceTimer.load())
    {
        if (m_raceTimer)
            m_raceTimer->Lock();
        // Held in an optional so that it can be taken after the timer's lock and dropped before
        // it. A plain member would be built before this body and destroyed after the destructor's,
        // reversing both orders.
        m_lock.emplace(counter.m_mutex);
    }
    ~RaceLocks()
    {
        m_lock.reset();
        if (m_raceTimer)
            m_raceTimer->Unlock();
    }
    RaceLocks(const RaceLocks&) = delete;
    RaceLocks& operator=(const RaceLocks&) = delete;

private:
    IRaceTimer* m_raceTimer;
    std::optional<MutexLock> m_lock;
};

LapCounter::LapCounter(const Dependencies& dependencies)
    : m_controller(*dependencies.controller), m_audio(*dependencies.audio), m_lights(*dependencies.lights),
      m_predictor(*dependencies.predictor), m_settings(*dependencies.settings), m_raceTimer(dependencies.raceTimer)
{
    for (uint8_t i = 0; i < cMaxCars; ++i)
        m_carTable[i] = i;
}

LapCounter::~LapCounter()
{
    // Clears the pointer only if it still names this counter, so another counter's connection
    // survives. The exchange overwrites its first argument on a mismatch, hence the local copy.
    LapCounter* self = this;
    g_connected.compare_exchange_strong(self, nullptr);
}

LapCounter& LapCounter::Get()
{
    // The lambda runs once, on first use. The race timer is not filled in here; SetRaceTimer
    // supplies it.
    static LapCounter counter([] {
        Dependencies dependencies;
        dependencies.controller = &TimingHardwareController::Get();
        dependencies.audio = &AudioOut::Get();
        dependencies.lights = &LightsControl::Get();
        dependencies.predictor = &RaceResultPredictor::Get();
        dependencies.settings = &Settings::Get();
        return dependencies;
    }());
    return counter;
}

void LapCounter::SetRaceTimer(IRaceTimer* raceTimer)
{
    m_raceTimer = raceTimer;
}

LapCounter* LapCounter::GetConnected()
{
    return g_connected.load();
}

void LapCounter::SetUpRace(uint8_t race, uint8_t round, const RaceDuration& raceLength, uint8_t minLap,
                           uint8_t overdueTime, uint8_t compareType, uint8_t consecLaps, uint8_t startType,
                           uint8_t roundType, const uint8_t carToGrid[cMaxCars], const std::vector<Driver*>& drivers)
{
    (void)race;
    (void)round;
    MutexLock lock(m_mutex);
    // The snapshot is kept, and Connect reads the decoder type from it too, so the decoder
    // connected is the one this transponder map was built for.
    m_snapshot = m_settings.Snapshot();
    const Settings& settings = *m_snapshot;
    m_entries.clear();
    m_transponderMap.clear();
    ChangedAll();
    DriverRaceData::SetRaceParameters(raceLength, minLap, overdueTime, compareType, consecLaps, startType, roundType,
                                      settings.GetEnableLoopInMidGrid() != 0, m_raceTimer.load());
    m_predictor.Initialise(raceLength, compareType);
    settings.GetCarNumberTable(m_carTable);
    m_allowMultipleTransponders = settings.GetAllowMultipleTranspondersPerCar() != 0;

    const uint8_t decoderType = settings.GetLapCounterType();
    const bool personal = UsesPersonalTransponders(decoderType);
    for (const Driver* driver : drivers) {
        if (!driver)
            continue;
        try {
            uint8_t carSlot = driver->GetCarNo();
            int16_t memberNo = driver->GetMemberNo();
            // Looked up before the entry is added, so that a throw here leaves no half-made entry
            // for the driver.
            const ArchiveMember& member = GetArchive().GetMember(static_cast<uint16_t>(memberNo));
            uint8_t grid = carSlot < cMaxCars ? carToGrid[carSlot] : cNoCar;
            m_entries.emplace_back(memberNo, carSlot, grid);
            if (personal) {
                // A meeting transponder replaces only the member's first one; the second is mapped
                // either way. Zero means none and is skipped.
                uint32_t first = driver->GetMeetingTransponder();
                if (first == 0)
                    first = member.GetTransponder1();
                for (uint32_t transponder : {first, member.GetTransponder2()})
                    if (transponder != 0)
                        m_transponderMap.push_back({transponder, carSlot, 0});
            }
        } catch (KVTException&) {
            // A driver missing from the archive does not race.
        }
    }
    if (personal) {
        std::vector<TrMap2> loans;
        settings.GetLoanTransponderCarMap(loans);
        for (const TrMap2& loan : loans) {
            if (loan.carIndex == cNoCar)
                continue;
            // A loan transponder that one of this race's drivers already uses is left out. The
            // remaining loans go in after the drivers' own, and CarForTransponder takes the first
            // match.
            bool held = false;
            for (const Driver* driver : drivers)
                held = held || (driver && driver->UsesTransponder(loan.transponder));
            if (!held)
                m_transponderMap.push_back(loan);
        }
    } else if (decoderType == eDecoderAmb20) {
        // The 20-car decoder reports car numbers: number n is the table's position n - 1.
        for (uint8_t i = 0; i < cMaxCars; ++i)
            m_transponderMap.push_back({static_cast<uint32_t>(i + 1), i, 1});
    }
    m_order.reserve(m_entries.size() + 16);
}

void LapCounter::Connect()
{
    MutexLock lock(m_mutex);
    AssertCheck(!m_connected, "!connected", __FILE__, __LINE__, "");
    AssertCheck(!m_started, "!started", __FILE__, __LINE__, "");
    // Used when no race has been set up yet; otherwise the snapshot from SetUpRace stays in force.
    if (!m_snapshot)
        m_snapshot = m_settings.Snapshot();
    if (m_snapshot->GetLapCounterType() != eDecoderNone) {
        // Set before the controller connects, so a hit reported during that call finds the
        // counter. It waits for this lock and is then ignored, as the race is not started. A
        // failed connect takes the pointer back.
        g_connected = this;
        try {
            m_controller.Connect(cClient, LapCounterHitCallback);
        } catch (KVTException&) {
            LapCounter* self = this;
            g_connected.compare_exchange_strong(self, nullptr);
            throw;
        }
        m_usesDecoder = true;
    } else {
        // With no decoder the hardware is only reserved, and laps can still come in through
        // AddManualLap.
        m_controller.Reserve(cClient);
        m_usesDecoder = false;
        g_connected = this;
    }
    m_connected = true;
}

void LapCounter::Start(LapHook lapOccurred)
{
    MutexLock lock(m_mutex);
    AssertCheck(m_connected, "connected", __FILE__, __LINE__, "");
    AssertCheck(!m_started, "!started", __FILE__, __LINE__, "");
    // A passing that arrives as soon as the controller starts waits for this lock, so it finds
    // both m_started and the hook set. If the controller throws, the counter stays stopped.
    if (m_usesDecoder)
        m_controller.Start(cClient);
    m_started = true;
    m_lapOccurred = std::move(lapOccurred);
}

void LapCounter::Stop()
{
    MutexLock lock(m_mutex);
    AssertCheck(m_connected, "connected", __FILE__, __LINE__, "");
    AssertCheck(m_started, "started", __FILE__, __LINE__, "");
    m_started = false;
    if (m_usesDecoder)
        m_controller.Stop(cClient);
    for (DriverRaceData& entry : m_entries)
        entry.FinishAtStop();
    ChangedAll();
}

void LapCounter::ReloadAfterRace()
{
    MutexLock lock(m_mutex);
    m_predictor.LoadAllClasses();
    // Entries with member number 0 are unknown transponders and have no earlier result to load.
    for (DriverRaceData& entry : m_entries)
        if (entry.GetMemberNo() != 0)
            entry.LoadEarlierResult();
    ChangedAll();
}

void LapCounter::Disconnect()
{
    MutexLock lock(m_mutex);
    AssertCheck(m_connected, "connected", __FILE__, __LINE__, "");
    AssertCheck(!m_started, "!started", __FILE__, __LINE__, "");
    // Goes by what Connect did, not by the present setting, so Connect is paired with Disconnect
    // and Reserve with Release.
    if (m_usesDecoder)
        m_controller.Disconnect(cClient);
    else
        m_controller.Release(cClient);
    m_connected = false;
    LapCounter* self = this;
    g_connected.compare_exchange_strong(self, nullptr);
}

void LapCounterHitCallback(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags)
{
    LapCounter* counter = LapCounter::GetConnected();
    if (!counter)
        return;
    HitRecord passing(source);
    passing.transponder = transponder;
    passing.time = time;
    // Strength is the low byte and the flags the high one: 0x0140 gives strength 64 and flags 1.
    passing.strength = static_cast<uint8_t>(strengthAndFlags & 0xFF);
    passing.flags = static_cast<uint8_t>(strengthAndFlags >> 8);
    counter->OnPassing(passing);
}

void LapCounter::OnPassing(const HitRecord& passing)
{
    try {
        // Declared inside the try so that both locks are released before the catch block runs,
        // because HandleFailure may put up a message.
        RaceLocks locks(*this);
        if (!m_started)
            return;
        DriverRaceData* entry = FindRaceData(static_cast<uint32_t>(passing.transponder), true);
        if (!AssertCheck(entry != nullptr, "pData != NULL", __FILE__, __LINE__, ""))
            return;
        CountPassing(entry, passing);
    } catch (KVTException& failure) {
        HandleFailure(failure);
    }
}

void LapCounter::AddManualLap(uint8_t carIndex, uint32_t raceTime)
{
    try {
        RaceLocks locks(*this);
        if (!m_started)
            return;
        // Unlike a passing, a manual lap makes no new entry: a car that is not in the race raises
        // the unknown transponder code, which HandleFailure answers with a sound.
        DriverRaceData* entry = FindByCarIndex(carIndex);
        if (!entry)
            throw KVTException(cUnknownTransponderCode);
        HitRecord passing(cHitSourceDecoder);
        passing.transponder = carIndex + 1;
        passing.time = raceTime;
        passing.strength = 0;
        passing.flags = cHitNoFlags;
        CountPassing(entry, passing);
    } catch (KVTException& failure) {
        HandleFailure(failure);
    }
}

// The caller holds RaceLocks. When CrossedLoop refuses the lap it throws, so the prediction, the
// cue, the hook and the finish test are all skipped for that passing.
void LapCounter::CountPassing(DriverRaceData* entry, const HitRecord& passing)
{
    AssertCheck(entry != nullptr, "pData != NULL", __FILE__, __LINE__, "");
    AssertCheck(m_lapOccurred != nullptr, "pfLapOccurred != NULL", __FILE__, __LINE__, "");
    // Marked before the crossing is counted, so the entry is compared again even if CrossedLoop
    // throws after changing it.
    StandingChanged(entry);
    entry->CrossedLoop(passing.time, passing.strength);
    // The predictor needs only the leader's time and laps: the entry itself, not a copy of the
    // standings, whose lap lists would make each passing cost as much as the laps already held.
    m_predictor.Predict(Leader(), entry);
    entry->PlayLapCue(m_audio, m_lights);
    if (m_lapOccurred)
        m_lapOccurred(*entry);
    // Cars that have not started do not count as running, so this event can come while some are
    // still waiting to start.
    if (CountRunning() == 0)
        if (IRaceTimer* raceTimer = m_raceTimer.load())
            raceTimer->OnAllCarsFinished();
}

// Called with no lock held.
void LapCounter::HandleFailure(KVTException& failure)
{
    // These three codes are ordinary refusals during a race and get only the invalid-lap sound;
    // anything else is shown to the user.
    uint8_t code = failure.GetTypeCode();
    if (code == cUnknownTransponderCode || code == DriverRaceData::cLapNotCountedCode || code == cInvalidAmbMessageCode)
        m_audio.Play(cLapInvalidSound);
    else
        failure.Show();
}

void LapCounter::AssignTransponder(uint32_t transponder, int16_t memberNo)
{
    MutexLock lock(m_mutex);
    DriverRaceData* source = FindRaceData(transponder, false);
    // Only the entry of an unknown transponder, member 0, can be handed over; a booked driver's
    // crossings stay where they are.
    if (!source || source->GetMemberNo() != 0)
        throw KVTException(cCannotAssignCode);
    DriverRaceData* target = FindByMemberNo(memberNo);
    // A driver whose car has crossed the loop once has no lap yet but has started: handing it
    // another car's crossings would lose its own start.
    if (!target || !target->IsEmpty() || target->GetState() != DriverRaceState_NotStarted)
        throw KVTException(cCannotAssignCode);
    source->CopyRaceState(*target);
    ChangedAll();
    // Erasing moves the later entries down one place, so the indexes in the order and pointers
    // such as target no longer hold. That is why ChangedAll is called and the driver is looked up
    // again below.
    m_entries.erase(m_entries.begin() + (source - m_entries.data()));
    AssertCheck(FindRaceData(transponder, false) == FindByMemberNo(memberNo), "pTransponderRaceData == NULL", __FILE__,
                __LINE__, "");
    target = FindByMemberNo(memberNo);
    if (!AssertCheck(target != nullptr, "pDriverRaceData != NULL", __FILE__, __LINE__, ""))
        return;
    m_predictor.Predict(Leader(), target);
    if (m_lapOccurred)
        m_lapOccurred(*target);
}

uint8_t LapCounter::FinishOverdueCars(int32_t raceSeconds)
{
    MutexLock lock(m_mutex);
    for (DriverRaceData& entry : m_entries)
        entry.FinishIfOverdue(raceSeconds);
    // The entries do not tell which of them finished, so all comparisons are dropped.
    // OnAllCarsFinished is not raised here; the caller gets the number still running instead.
    ChangedAll();
    return CountRunning();
}

void LapCounter::StandingChanged(const DriverRaceData* entry)
{
    // The entry must lie inside m_entries, as its index comes from its address. An index beyond
    // the compared count has no remembered answers, and the flag keeps an entry from being listed
    // twice.
    const size_t index = static_cast<size_t>(entry - m_entries.data());
    if (index < m_comparedCount && !m_recheck[index]) {
        m_recheck[index] = 1;
        m_rechecks.push_back(static_cast<uint16_t>(index));
    }
}

void LapCounter::ChangedAll()
{
    // A compared count of 0 makes the next OrderEntries throw away its table and compare afresh.
    m_comparedCount = 0;
    m_rechecks.clear();
    m_orderCurrent = false;
}

// Null when there are no entries. The pointer leads into m_entries, so it holds only until an
// entry is added or erased.
const BasicResult* LapCounter::Leader()
{
    OrderEntries();
    return m_order.empty() ? nullptr : &m_entries[m_order.front()];
}

void LapCounter::Recheck(uint8_t& answer, size_t inserted, size_t placed)
{
    // The insertion never needed this pair, so a change to it cannot alter the order.
    if (answer == cNotCompared)
        return;
    uint8_t fresh = cNotCompared;
    try {
        fresh = CompareRaceStanding(m_entries[inserted], &m_entries[placed]);
    } catch (KVTException&) {
        // Asked again, in its turn, by the insertion.
    }
    // A comparison that threw leaves the answer as not compared, which also differs from the old
    // one, so the order is rebuilt and the pair is asked again there.
    if (fresh != answer) {
        answer = fresh;
        m_orderCurrent = false;
    }
}

void LapCounter::OrderEntries()
{
    // Insertion by index: each entry goes before the first entry it is ahead of.
    const size_t count = m_entries.size();
    // A flood of unknown transponders must not make the table of answers huge.
    if (!DriverRaceData::IsStandingComparisonRepeatable() || count > cMaxComparedEntries) {
        m_comparedCount = 0;
        m_rechecks.clear();
        m_orderCurrent = false;
        m_order.clear();
        try {
            // An entry moves past placed entries only while they are ahead of it, so one that is
            // level with a placed entry goes in before it.
            for (size_t i = 0; i < count; ++i) {
                size_t position = 0;
                while (position < m_order.size() &&
                       CompareRaceStanding(m_entries[i], &m_entries[m_order[position]]) == cCompareSecondAhead)
                    ++position;
                m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(position), static_cast<uint16_t>(i));
            }
        } catch (KVTException&) {
            // The order built so far stands.
        }
        return;
    }

    // The comparison of two entries depends on them and the race parameters alone, so the
    // insertion is a function of the answers it asks for. They are kept; after a change only the
    // answers about the changed entries are asked again, and when none of them differs the
    // insertion would repeat itself and the order stands.
    const uint32_t version = DriverRaceData::GetRaceParametersVersion();
    if (m_comparedCount != count || m_comparedVersion != version) {
        // Row i, column j holds the answer for entry i against entry j: with three entries, 2
        // against 0 is at index 6. Adding an entry changes the row length, so the whole table
        // starts again.
        m_comparisons.assign(count * count, cNotCompared);
        m_recheck.assign(count, 0);
        m_rechecks.clear();
        m_comparedCount = count;
        m_comparedVersion = version;
        m_orderCurrent = false;
    }
    for (const uint16_t changed : m_rechecks) {
        m_recheck[changed] = 0;
        for (size_t other = 0; other < count; ++other) {
            // The entry's row and its column are both visited: for entry 1 of three, indexes 3, 4,
            // 5 and 1, 4, 7. Only pairs with the higher index first are ever filled, so at most
            // count - 1 of these are compared again.
            Recheck(m_comparisons[changed * count + other], changed, other);
            Recheck(m_comparisons[other * count + changed], other, changed);
        }
    }
    m_rechecks.clear();
    if (m_orderCurrent)
        return;

    m_order.clear();
    try {
        // If entry 1 is ahead of entry 0 and entry 2 falls between them, the order grows from 0 to
        // 1, 0 and then 1, 2, 0. Comparisons are made only when the walk reaches a pair with no
        // remembered answer.
        for (size_t i = 0; i < count; ++i) {
            uint8_t* answers = &m_comparisons[i * count];
            size_t position = 0;
            for (; position < m_order.size(); ++position) {
                const uint16_t placed = m_order[position];
                uint8_t answer = answers[placed];
                if (answer == cNotCompared)
                    answer = answers[placed] = CompareRaceStanding(m_entries[i], &m_entries[placed]);
                if (answer != cCompareSecondAhead)
                    break;
            }
            m_order.insert(m_order.begin() + static_cast<std::ptrdiff_t>(position), static_cast<uint16_t>(i));
        }
        // Reached only when each entry has been placed; after a throw the flag stays false, so the
        // next call builds the order again.
        m_orderCurrent = true;
    } catch (KVTException&) {
        // The order built so far stands; it is built again next time.
    }
}

void LapCounter::SortStandings(std::vector<DriverRaceData>& out)
{
    // The order, then one copy of each entry into the caller's list: a list kept by its reader
    // keeps its lap vectors' storage from one call to the next.
    OrderEntries();
    // Sized by the order and not by the entries, since a comparison that threw can leave the order
    // shorter.
    out.resize(m_order.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        out[i].CopyAll(m_entries[m_order[i]]);
}

void LapCounter::GetStandings(std::vector<DriverRaceData>& out)
{
    MutexLock lock(m_mutex);
    SortStandings(out);
}

// Matches are added after whatever the list already holds; it is not cleared first, unlike the
// list given to GetStandings.
void LapCounter::GetUnknownTransponders(std::vector<DriverRaceData>& out)
{
    MutexLock lock(m_mutex);
    for (const DriverRaceData& entry : m_entries)
        if (entry.GetMemberNo() == 0)
            out.push_back(entry);
}

void LapCounter::GetNotStartedEntries(std::vector<DriverRaceData>& out, bool includeUnknown)
{
    MutexLock lock(m_mutex);
    for (const DriverRaceData& entry : m_entries)
        if (entry.GetState() == DriverRaceState_NotStarted && (includeUnknown || entry.GetMemberNo() != 0))
            out.push_back(entry);
}

uint8_t LapCounter::GetRunningCount()
{
    MutexLock lock(m_mutex);
    return CountRunning();
}

uint8_t LapCounter::CountRunning() const
{
    uint8_t running = 0;
    for (const DriverRaceData& entry : m_entries)
        running = static_cast<uint8_t>(running + (entry.GetState() == DriverRaceState_Running ? 1 : 0));
    return running;
}

uint8_t LapCounter::GetCarForTransponder(uint32_t transponder)
{
    MutexLock lock(m_mutex);
    return CarForTransponder(transponder);
}

// The first match decides. With the table flag the index is a position in the car number table, so
// number 3 from the 20-car decoder, stored as index 2, gives m_carTable[2]. Without it the index
// is the car itself.
uint8_t LapCounter::CarForTransponder(uint32_t transponder) const
{
    for (const TrMap2& entry : m_transponderMap) {
        if (entry.transponder != transponder)
            continue;
        if (entry.useCarTable && entry.carIndex != cNoCar)
            return entry.carIndex < cMaxCars ? m_carTable[entry.carIndex] : cNoCar;
        return entry.carIndex;
    }
    return cNoCar;
}

DriverRaceData* LapCounter::FindRaceData(uint32_t transponder, bool create)
{
    for (DriverRaceData& entry : m_entries)
        if (entry.GetTransponder() == transponder)
            return &entry;
    if (!create)
        return nullptr;
    uint8_t car = CarForTransponder(transponder);
    if (car != cNoCar) {
        if (DriverRaceData* entry = FindByCarIndex(car)) {
            // The first transponder seen for a car is bound to its entry. A later, different one
            // counts for the same entry only if several per car are allowed; otherwise it gets an
            // unknown entry of its own.
            if (entry->GetTransponder() == 0) {
                entry->SetTransponder(transponder);
                StandingChanged(entry);
            }
            if (entry->GetTransponder() == transponder || m_allowMultipleTransponders)
                return entry;
        }
    }
    // Growing the vector can move all entries, so pointers taken earlier no longer hold. The new
    // count also makes OrderEntries rebuild its table.
    m_entries.emplace_back(transponder);
    DriverRaceData* created = &m_entries.back();
    AssertCheck(created != nullptr, "pRaceData != NULL", __FILE__, __LINE__, "");
    return created;
}

DriverRaceData* LapCounter::FindByMemberNo(int16_t memberNo)
{
    for (DriverRaceData& entry : m_entries)
        if (entry.GetMemberNo() == memberNo)
            return &entry;
    return nullptr;
}

DriverRaceData* LapCounter::FindByCarIndex(uint8_t carIndex)
{
    for (DriverRaceData& entry : m_entries)
        if (entry.GetCarIndex() == carIndex)
            return &entry;
    return nullptr;
}

void LapCounter::ReadStandings(const std::function<bool(const RaceStanding&)>& add)
{
    // All rows are gathered before the first is handed over, so the reader sees the standings of
    // one moment even if a car passes meanwhile.
    std::vector<RaceStanding> standings;
    {
        // Three fields a car: read from the entries in standings order, not from copies of them
        // (whose lap lists would make each read cost as much as the laps already held).
        MutexLock lock(m_mutex);
        OrderEntries();
        standings.reserve(m_order.size());
        for (const uint16_t index : m_order) {
            const DriverRaceData& entry = m_entries[index];
            standings.push_back({entry.GetCarIndex(), entry.GetLaps(), static_cast<uint8_t>(entry.HasImproved())});
        }
    }
    // The heat board's own code runs with no lock of ours held.
    for (const RaceStanding& standing : standings)
        if (!add(standing))
            return;
}

bool LapCounter::IsConnected()
{
    MutexLock lock(m_mutex);
    return m_connected;
}

// The answer may be out of date once the lock is released; OnPassing and AddManualLap test
// m_started again under their own locks.
bool LapCounter::IsStarted()
{
    MutexLock lock(m_mutex);
    return m_started;
}
