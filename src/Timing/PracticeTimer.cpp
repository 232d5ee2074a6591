/*
 * Runs open practice: passings from the timing hardware become laps in a table with one entry per
 * transponder. Start connects to the controller, and each passing goes through the gate to
 * OnPassing, which finds or adds the entry, lets it judge the hit by the current rules, plays a
 * sound and calls the lap hook. The member behind a transponder is looked up on the GUI thread
 * when that has a queue, otherwise at once. m_mutex guards table, rules and hook; readers get
 * copies. The gate's lock is taken before m_mutex, not after it.
 */
#include "Timing/PracticeTimer.h"

#include <memory>

#include "Archive/Archive.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/DriverCompareType.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "Timing/AudioOut.h"
#include "Timing/DisplayManager.h"

namespace {
constexpr uint32_t cMinLapLowest = 1;
constexpr uint32_t cMinLapHighest = 60;
constexpr uint32_t cRuleLowest = 30;
constexpr uint32_t cRuleHighest = 86400;
} // namespace

PracticeTimer::PracticeTimer(const Dependencies& dependencies)
    : m_controller(*dependencies.controller), m_settings(*dependencies.settings),
      m_displayManager(*dependencies.displayManager), m_playSound(dependencies.playSound),
      m_gate(std::make_shared<PassingGate>())
{
    m_gate->timer = this;
}

// Passings and posted lookups hold the gate's lock while they use the timer. Taking it here waits
// for one in progress, and later ones find a null timer and do nothing. The gate itself lives on
// through the shared pointers they captured.
PracticeTimer::~PracticeTimer()
{
    // A timer that goes while practising must not leave the hardware calling into it.
    if (m_running) {
        try {
            Stop();
        } catch (KVTException&) {
        }
    }
    MutexLock lock(m_gate->mutex);
    m_gate->timer = nullptr;
}

PracticeTimer& PracticeTimer::Get()
{
    static PracticeTimer timer([] {
        Dependencies dependencies;
        dependencies.controller = &TimingHardwareController::Get();
        dependencies.settings = &Settings::Get();
        dependencies.displayManager = &DisplayManager::Get();
        // AudioOut is fetched at each sound, so building the timer does not build the audio
        // output.
        dependencies.playSound = [](uint8_t kind) { AudioOut::Get().Play(kind); };
        return dependencies;
    }());
    return timer;
}

void PracticeTimer::LoadSettings()
{
    // All four rules come from one snapshot, so they belong together even if the settings change
    // meanwhile.
    std::unique_ptr<const Settings> settings = m_settings.Snapshot();
    MutexLock lock(m_mutex);
    m_minLap = settings->GetPracticeMinLap();
    m_minRunGap = settings->GetPracticeMinRunGap();
    m_bestRunTime = settings->GetPracticeBestRunTime();
    m_sortType = settings->GetPracticeSortType();
}

void PracticeTimer::SetMinLap(uint32_t seconds)
{
    if (seconds < cMinLapLowest || seconds > cMinLapHighest)
        throw InvalidTimeException(static_cast<int32_t>(seconds));
    MutexLock lock(m_mutex);
    m_minLap = static_cast<uint8_t>(seconds);
    m_settings.SetPracticeMinLap(m_minLap);
}

void PracticeTimer::SetMinRunGap(uint32_t seconds)
{
    if (seconds < cRuleLowest || seconds > cRuleHighest)
        throw InvalidTimeException(static_cast<int32_t>(seconds));
    // The gap is a 16-bit field here and in the settings file: a longer one would be stored cut.
    if (seconds > cMaxRunGapStored)
        throw InvalidValueException("run gap", static_cast<int>(seconds));
    MutexLock lock(m_mutex);
    m_minRunGap = static_cast<uint16_t>(seconds);
    m_settings.SetPracticeMinRunGap(m_minRunGap);
}

void PracticeTimer::SetBestRun(uint32_t seconds)
{
    if (seconds < cRuleLowest || seconds > cRuleHighest)
        throw InvalidTimeException(static_cast<int32_t>(seconds));
    MutexLock lock(m_mutex);
    m_bestRunTime = seconds;
    m_settings.SetPracticeBestRunTime(seconds);
}

void PracticeTimer::SetSortType(uint8_t sortType)
{
    MutexLock lock(m_mutex);
    m_sortType = sortType;
    m_settings.SetPracticeSortType(sortType);
}

// no
uint8_t PracticeTimer::GetMinLap()
{
    MutexLock lock(m_mutex);
    return m_minLap;
}

uint16_t PracticeTimer::GetMinRunGap()
{
    MutexLock lock(m_mutex);
    return m_minRunGap;
}

uint32_t PracticeTimer::GetBestRun()
{
    MutexLock lock(m_mutex);
    return m_bestRunTime;
}

uint8_t PracticeTimer::GetSortType()
{
    MutexLock lock(m_mutex);
    return m_sortType;
}

bool PracticeTimer::IsRunning()
{
    MutexLock lock(m_mutex);
    return m_running != 0;
}

// The lock is held throughout, so a passing that arrives on another thread before the hook is
// stored waits in OnPassing and then finds it.
void PracticeTimer::Start(LapHook lapOccurred)
{
    MutexLock lock(m_mutex);
    // The callback owns a share of the gate rather than a bare timer pointer, so a late call can
    // still ask whether the timer exists. The low byte is the strength and the high byte the
    // flags: 0x0280 gives strength 128 and flags 2.
    m_controller.Connect(
        cClient, [gate = m_gate](uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags) {
            MutexLock passing(gate->mutex);
            if (gate->timer)
                gate->timer->OnPassing(source, static_cast<uint32_t>(transponder), time,
                                       static_cast<uint8_t>(strengthAndFlags & 0xFF),
                                       static_cast<uint8_t>(strengthAndFlags >> 8));
        });
    try {
        m_controller.Start(cClient);
    } catch (KVTException&) {
        // A failed start must not leave the client connected, since m_running stays 0 and the
        // destructor would not call Stop.
        m_controller.Disconnect(cClient);
        throw;
    }
    m_pfLapOccurred = std::move(lapOccurred);
    m_running = 1;
}

// The hook is cleared under the lock OnPassing calls it with, so a passing handled afterwards no
// longer reaches it.
void PracticeTimer::Stop()
{
    MutexLock lock(m_mutex);
    m_controller.Stop(cClient);
    m_controller.Disconnect(cClient);
    m_pfLapOccurred = nullptr;
    m_running = 0;
}

void PracticeTimer::OnPassing(uint8_t source, uint32_t transponder, uint32_t time, uint8_t strength, uint8_t flags)
{
    (void)source;
    (void)flags;
    const bool beeps = m_settings.Snapshot()->GetPracticeLapBeeps() != cLapBeepsOff;
    VisualThread* guiQueue = pVisualThread;
    // Without the GUI-thread queue nobody else touches the meeting or the archive.
    const int16_t memberNo = guiQueue ? 0 : LookupMember(transponder);

    MutexLock lock(m_mutex);
    DriverPracticeData* entry = FindEntry(transponder);
    if (!entry)
        entry = &FindOrAddEntry(transponder, memberNo);
    const bool counted = entry->AddHit(time, strength, m_minLap, m_minRunGap, m_bestRunTime);
    if (beeps && m_playSound)
        m_playSound(counted ? SoundKind_LapBeep : SoundKind_LapInvalid);
    // The task carries the transponder, not the entry pointer, because the table may be cleared
    // before it runs. It is posted at every passing, so a transponder booked later gets its member
    // at its next one.
    if (guiQueue)
        guiQueue->Post([gate = m_gate, transponder] {
            MutexLock lookup(gate->mutex);
            if (gate->timer)
                gate->timer->UpdateMemberNo(transponder);
        });
    else
        entry->ResolveMember(memberNo);
    // Called with m_mutex held: a hook that waits for another thread needing this timer would
    // block both.
    if (m_pfLapOccurred)
        m_pfLapOccurred(transponder);
}

// The loaded meeting takes precedence over the archive; 0 from both means an unknown transponder.
// Reads both without a lock of its own, so it belongs on the GUI thread whenever that has a queue.
int16_t PracticeTimer::LookupMember(uint32_t transponder)
{
    Meeting& meeting = GetMeeting();
    uint16_t memberNo = meeting.IsLoaded() ? meeting.FindDriverByTransponder(transponder) : 0;
    if (memberNo == 0)
        memberNo = GetArchive().FindMemberByTransponder(transponder);
    return static_cast<int16_t>(memberNo);
}

// Uses FindEntry and not FindOrAddEntry, so a lookup that runs after ClearAll does not bring a
// removed entry back.
void PracticeTimer::UpdateMemberNo(uint32_t transponder)
{
    const int16_t memberNo = LookupMember(transponder);
    MutexLock lock(m_mutex);
    // The name and class are copied here, on the GUI thread: the display thread reads copies of
    // the table and must not read the archive the GUI thread edits.
    if (DriverPracticeData* entry = FindEntry(transponder))
        entry->ResolveMember(memberNo);
}

// Only the laps go; the rules stay and a running practice continues, with new entries added at the
// next passings.
void PracticeTimer::ClearAll()
{
    MutexLock lock(m_mutex);
    m_table.clear();
    m_displayManager.PostPracticeCleared();
}

void PracticeTimer::DockBestLap(uint32_t transponder)
{
    MutexLock lock(m_mutex);
    DriverPracticeData* entry = FindEntry(transponder);
    // A transponder without an entry gets one with member 0, so it shows up in the table from then
    // on.
    if (!entry)
        entry = &FindOrAddEntry(transponder, 0);
    entry->RemoveFastestLap(m_minRunGap, m_bestRunTime);
    m_displayManager.PostPracticeRefresh();
}

// Answers false and leaves out unchanged when the transponder has no entry.
bool PracticeTimer::GetDriverData(uint32_t transponder, DriverPracticeData& out)
{
    MutexLock lock(m_mutex);
    const DriverPracticeData* entry = FindEntry(transponder);
    if (!entry)
        return false;
    out = *entry;
    return true;
}

void PracticeTimer::GetSortedTable(std::vector<DriverPracticeData>& out)
{
    const uint16_t lapCount = m_settings.Snapshot()->GetLapCntToAveForBestNLaps();
    MutexLock lock(m_mutex);
    // Capped before the cast: 300 laps become 255, where a plain cast would give 44.
    SortTable(out, static_cast<uint8_t>(lapCount > 255 ? 255 : lapCount));
}

// Insertion sort, run under the caller's lock. An entry moves past those already placed while the
// comparison puts them ahead, and goes in at the first other answer. Of two entries that compare
// as level, the later one in the table therefore comes first.
void PracticeTimer::SortTable(std::vector<DriverPracticeData>& out, uint8_t lapCount)
{
    out.clear();
    out.reserve(m_table.size());
    try {
        for (const DriverPracticeData& entry : m_table) {
            auto place = out.begin();
            while (place != out.end() &&
                   entry.Compare(&*place, m_sortType, lapCount, m_minRunGap) == cCompareSecondAhead)
                ++place;
            out.insert(place, entry);
        }
    } catch (KVTException&) {
        // What was sorted so far is shown.
    }
}

// Works on a copy, so m_mutex is free while the output runs and passings are not held up. Without
// an installed output nothing is printed.
void PracticeTimer::PrintSummary(const OutputDestination& destination)
{
    std::vector<DriverPracticeData> table;
    GetSortedTable(table);
    if (std::shared_ptr<IPracticeResultsOutput> output = GetPracticeResultsOutput())
        output->OutputPracticeSession(destination, table);
}

void PracticeTimer::PrintDriverLaps(const OutputDestination& destination, uint32_t transponder)
{
    DriverPracticeData entry;
    // Tested before the output is fetched, so the exception comes even when no output is
    // installed.
    if (!GetDriverData(transponder, entry))
        throw KVTException(cNoPracticeResultsCode);
    if (std::shared_ptr<IPracticeResultsOutput> output = GetPracticeResultsOutput())
        output->OutputPracticeDriver(destination, entry);
}

// The caller holds m_mutex and uses the pointer only under it, as adding or clearing entries may
// invalidate it.
DriverPracticeData* PracticeTimer::FindEntry(uint32_t transponder)
{
    for (DriverPracticeData& entry : m_table)
        if (entry.GetTransponder() == transponder)
            return &entry;
    return nullptr;
}

// Searching again before adding keeps the table at one entry per transponder. For an existing
// entry memberNo is ignored.
DriverPracticeData& PracticeTimer::FindOrAddEntry(uint32_t transponder, int16_t memberNo)
{
    if (DriverPracticeData* entry = FindEntry(transponder))
        return *entry;
    m_table.emplace_back(memberNo, transponder);
    return m_table.back();
}

// Splits the packed word as the callback in Start does, but goes to the program-wide timer, which
// is built here if need be.
void PracticeHitCallback(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags)
{
    PracticeTimer::Get().OnPassing(source, static_cast<uint32_t>(transponder), time,
                                   static_cast<uint8_t>(strengthAndFlags & 0xFF),
                                   static_cast<uint8_t>(strengthAndFlags >> 8));
}
