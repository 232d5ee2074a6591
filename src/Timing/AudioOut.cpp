/*
 * Turns posted sound requests into beeps and spoken phrases. LoadSounds must have succeeded before
 * anything is heard: until then a request is taken from the queue and ends without sound. Post
 * puts a request in a bounded queue and releases a semaphore; the loop in AudioThread takes one at
 * a time, and PlayRequest translates its kind into a series of images, pauses and list readings.
 * Long announcements end with Flush, which throws away what was queued while they were speaking. A
 * second thread only keeps the output device open, and Stop ends both threads through one flag and
 * its condition.
 */
#include "Timing/AudioOut.h"

#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Settings.h"
#include "Platform/DataFolder.h"
#include "Platform/PlatformTime.h"
#include "Platform/SoundsFolder.h"

#include <cstdio>
#include <fstream>

namespace {

constexpr uint8_t cSoundFilesNotFound = 18;
// Recordings exist for the numbers 1 to 20, so only the 0-based car slots 0 to 19 can be spoken.
constexpr int cMaxSpokenCar = 20;
// Announcements of running and finishing orders read only this many entries from the front of the
// 100-entry list.
constexpr int cShortList = 10;
// The longest time AudioThread sleeps without a request before it looks at the stop flag and the
// program's shutdown again.
constexpr uint32_t cIdleWaitMs = 1000;

// Indexed directly by Image values 0 to 7, so the order must match the enum.
const char* const cNamedFiles[] = {
    "BeepLapImprove.wav", "BeepLapNotImprove.wav", "BeepLapInvalid.wav", "BeepFinalStart.wav",
    "BeepRaceTimeUp.wav", "BeepCarFinished.wav",   "BeepCountdown.wav",  "BeepCarStart.wav",
};
// Indexed from eStartOrder: 11 names for images 48 to 58. A name inserted here needs its enum
// value at the same place, and cNoOfSounds must grow with it.
const char* const cPhraseFiles[] = {
    "StartOrder.wav",   "RaceWarningBeep.wav", "RaceWarningSecs.wav",       "RaceWarningMins.wav",
    "RaceOver.wav",     "FinishOrder.wav",     "Improvements.wav",          "NoImprovements.wav",
    "RunningOrder.wav", "Minutes.wav",         "OverallFinalPositions.wav",
};

bool IsEmptyList(const uint8_t* list)
{
    return std::all_of(list, list + cSoundListSize, [](uint8_t entry) { return entry == cNoCar; });
}

} // namespace

// The number ranges are computed and the rest looked up: image 14 gives 14 - 8 + 1 = 7, hence
// "07.wav", and image 34 gives 34 - 28 + 1 = 7, hence "07s.wav".
std::string AudioOut::GetFileName(int image)
{
    char name[16];
    if (image >= eBeepLapImprove && image <= eBeepCarStart)
        return cNamedFiles[image];
    if (image >= eNumber1 && image < eNumber1 + 20) {
        std::snprintf(name, sizeof name, "%02i.wav", image - eNumber1 + 1);
        return name;
    }
    if (image >= eSecondFormNumber1 && image < eSecondFormNumber1 + 20) {
        std::snprintf(name, sizeof name, "%02is.wav", image - eSecondFormNumber1 + 1);
        return name;
    }
    if (image >= eStartOrder && image <= eOverallFinalPositions)
        return cPhraseFiles[image - eStartOrder];
    // An index outside the four ranges has no file; callers get an empty name rather than an
    // error.
    return "";
}

// The four runs give 20 + 20 + 8 + 11 = 59 indexes, each image once. An image left out here would
// keep its default entry in the sound set, which is not playable, and stay silent without a trace.
std::vector<int> AudioOut::GetLoadOrder()
{
    std::vector<int> order;
    for (int i = 0; i < 20; ++i)
        order.push_back(eNumber1 + i);
    for (int i = 0; i < 20; ++i)
        order.push_back(eSecondFormNumber1 + i);
    for (int image = eBeepLapImprove; image <= eBeepCarStart; ++image)
        order.push_back(image);
    for (int image = eStartOrder; image <= eOverallFinalPositions; ++image)
        order.push_back(image);
    return order;
}

AudioOut::AudioOut(Settings& settings, SoundDevice& device, std::string soundsFolder)
    : m_settings(settings), m_device(device), m_folder(std::move(soundsFolder)),
      m_pQueueMutex(NewMutex("AudioOutQueueMutex", true))
{
}

// The threads use the queue mutex, so they must be joined before it is deleted.
AudioOut::~AudioOut()
{
    Stop();
    DeleteMutex(m_pQueueMutex);
}

AudioOut& AudioOut::Get()
{
    // Never destroyed: posters may still reach it while the program exits.
    static AudioOut* const instance =
        new AudioOut(Settings::Get(), GetSystemSoundDevice(), FindSoundsFolder(GetProgramFolder()));
    return *instance;
}

void AudioOut::Start()
{
    // A second call while the threads exist changes nothing; after Stop has reset the handles,
    // Start can run them again.
    if (m_audioThread)
        return;
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stop = false;
    }
    m_audioThread = CreateNamedThread("AudioThread", [this] { AudioThread(); });
    m_keepAliveThread = CreateNamedThread("AudioKeepAliveThread", [this] { KeepAliveThread(); });
}

void AudioOut::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopLock);
        m_stop = true;
    }
    // AudioThread may be waiting in Pause on the condition or in its loop on the semaphore, and
    // the keep-alive thread waits on the condition, so both have to be woken before the joins.
    m_stopped.NotifyAll();
    m_queued.Interrupt();
    if (m_audioThread)
        m_audioThread->Join();
    if (m_keepAliveThread)
        m_keepAliveThread->Join();
    m_audioThread.reset();
    m_keepAliveThread.reset();
}

void AudioOut::LoadSounds()
{
    // Cleared first, so that during a reload, and after a failed one, GetSounds returns null and
    // nothing plays.
    m_loaded = false;
    auto sounds = std::make_shared<SoundSet>(cNoOfSounds);
    for (int image : GetLoadOrder()) {
        std::string name = GetFileName(image);
        std::ifstream file(m_folder + name, std::ios::binary | std::ios::ate);
        // The file is opened at its end, so the position is its size; -1 marks a file that did not
        // open.
        std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
        LoadedSound& sound = (*sounds)[image];
        if (size > 0) {
            sound.image.resize(static_cast<size_t>(size));
            file.seekg(0);
            file.read(reinterpret_cast<char*>(sound.image.data()), size);
            // A short read is turned into an empty image, which the check below reports like a
            // missing file.
            if (file.gcount() != size)
                sound.image.clear();
        }
        if (sound.image.empty() || IsWaveImageCut(sound.image.data(), sound.image.size())) {
            DebugLog("AudioOut::LoadSounds - %s is missing, empty or cut", name.c_str());
            throw KVTException(cSoundFilesNotFound);
        }
        sound.playable = ParseWaveImage(sound.image.data(), sound.image.size(), sound.wave);
        if (!sound.playable)
            DebugLog("AudioOut::LoadSounds - %s has no playable wave header and will not be played", name.c_str());
    }
    {
        std::lock_guard<std::mutex> lock(m_soundsLock);
        // The set is stored before m_loaded becomes true, so a thread that sees the flag also
        // finds the sounds.
        m_sounds = std::move(sounds);
    }
    m_loaded = true;
}

std::shared_ptr<const AudioOut::SoundSet> AudioOut::GetSounds()
{
    if (!m_loaded)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_soundsLock);
    return m_sounds;
}

void AudioOut::Play(uint8_t kind)
{
    Post(SoundData(kind));
}

void AudioOut::Post(const SoundData& request)
{
    // Adding the request and releasing the semaphore happen under the same mutex as Flush, which
    // keeps the count in step with the queue. A request that is dropped must not release it.
    MutexLock lock(*m_pQueueMutex);
    if (!lock.IsLocked() || m_queue.size() >= cMaxQueuedRequests)
        return;
    m_queue.push_back(request);
    m_queued.Release();
}

// Does not touch m_playing, so IsIdle knows nothing of these sounds. Without loaded sounds only
// the three pauses remain.
void AudioOut::PlayTestSounds()
{
    std::shared_ptr<const SoundSet> sounds = GetSounds();
    for (int number = 1; number <= 3; ++number) {
        PlayNumber(sounds.get(), number);
        Pause(100);
    }
}

// The hook keeps a pointer to this object, which must therefore outlive the hook's use by the
// controller.
void AudioOut::InstallAlarm(TimingHardwareController& controller)
{
    controller.SetSoundHook([this](uint8_t kind) { Play(kind); });
}

bool AudioOut::IsIdle()
{
    MutexLock lock(*m_pQueueMutex);
    return m_queue.empty() && !m_playing;
}

size_t AudioOut::GetQueueSize()
{
    MutexLock lock(*m_pQueueMutex);
    return m_queue.size();
}

void AudioOut::AudioThread()
{
    // Linux gives no time-critical priority without privileges; the thread runs at normal priority.
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_stopLock);
            if (m_stop)
                return;
        }
        if (IsShutdownRequested())
            return;
        if (!m_queued.Acquire(cIdleWaitMs))
            continue;
        SoundData request;
        {
            MutexLock lock(*m_pQueueMutex);
            // Waking up does not prove that a request is waiting, so the queue is tested again
            // under the mutex.
            if (!lock.IsLocked() || m_queue.empty())
                continue;
            request = m_queue.front();
            m_queue.pop_front();
            // Set while the mutex is still held: otherwise IsIdle could find the queue empty and
            // nothing playing between the removal and the first sound.
            m_playing = true;
        }
        PlayRequest(request);
        m_playing = false;
        PauseMs(1);
    }
}

// Without a device this thread ends, but AudioThread goes on and tries each sound by itself.
void AudioOut::KeepAliveThread()
{
    if (!m_device.OpenKeepAlive()) {
        DebugLog("AudioOut - no wave output device could be opened; the keep-alive thread ends");
        return;
    }
    for (;;) {
        if (IsShutdownRequested())
            return;
        m_device.KeepAlive();
        std::unique_lock<std::mutex> lock(m_stopLock);
        // The wait ends early with true when Stop sets the flag; a plain timeout leads to the next
        // keep-alive.
        if (m_stopped.WaitFor(lock, cKeepAliveIntervalMs, [this] { return m_stop; }))
            return;
    }
}

void AudioOut::Pause(uint32_t milliseconds)
{
    // On the stop condition, so that Stop does not wait out a long pause.
    std::unique_lock<std::mutex> lock(m_stopLock);
    m_stopped.WaitFor(lock, milliseconds, [this] { return m_stop; });
}

// The semaphore is emptied together with the queue; a count left behind would wake AudioThread for
// requests that no longer exist.
void AudioOut::Flush()
{
    MutexLock lock(*m_pQueueMutex);
    m_queued.Clear();
    m_queue.clear();
}

void AudioOut::PlayImage(const SoundSet* sounds, int image)
{
    if (!sounds || image < 0 || image >= cNoOfSounds)
        return;
    const LoadedSound& sound = (*sounds)[image];
    if (!sound.playable)
        return;
    // The flag is exchanged only after a failure, so the first failed sound is traced and later
    // ones are silent, even for other images.
    if (!m_device.Play(GetFileName(image).c_str(), sound.wave) && !m_playFailureTraced.exchange(true))
        DebugLog("AudioOut - %s could not be played (no sound output?)", GetFileName(image).c_str());
}

void AudioOut::PlayNumber(const SoundSet* sounds, int number)
{
    if (number >= 1 && number <= cMaxSpokenCar)
        PlayImage(sounds, eNumber1 + number - 1);
}

void AudioOut::PlaySecondForm(const SoundSet* sounds, int number)
{
    if (number >= 1 && number <= cMaxSpokenCar)
        PlayImage(sounds, eSecondFormNumber1 + number - 1);
}

void AudioOut::SpeakCars(const SoundSet* sounds, const uint8_t* list, int count)
{
    for (int i = 0; i < count; ++i) {
        // This skips empty entries (255) as well as cars without a recording, and spends no pause
        // on them: the list 4, 255, 0 is spoken as 5, then 1.
        if (list[i] >= cMaxSpokenCar)
            continue;
        PlayNumber(sounds, list[i] + 1);
        Pause(100);
    }
}

// Zero minutes selects the seconds phrase. For race slot 2 and 5 minutes the sequence is the beep,
// "5", the minutes phrase and the second form of 3. A warning that is switched off or out of range
// returns before Flush and leaves the queue alone.
void AudioOut::RaceWarning(const SoundSet* sounds, const Settings& settings, int race, int minutes)
{
    if (!settings.GetRaceWarning(minutes) || race >= cMaxSpokenCar || minutes < 0 || minutes > 20)
        return;
    if (minutes > 0) {
        PlayImage(sounds, eRaceWarningBeep);
        PlayNumber(sounds, minutes);
        PlayImage(sounds, eRaceWarningMins);
    } else {
        PlayImage(sounds, eRaceWarningSecs);
    }
    PlaySecondForm(sounds, race + 1);
    Flush();
}

void AudioOut::PlayRequest(const SoundData& request)
{
    std::shared_ptr<const SoundSet> held = GetSounds();
    if (!held)
        return;
    const SoundSet* sounds = held.get();
    // Taken once, so a setting changed during a long announcement takes effect with the next
    // request.
    std::unique_ptr<const Settings> settings = m_settings.Snapshot();
    const bool startFinishVoices = settings->GetStartFinishVoices() != 0;
    const uint8_t lapBeeps = settings->GetLapBeepType();

    switch (request.kind) {
    case SoundKind_StartOrder:
        if (!startFinishVoices)
            break;
        RaceWarning(sounds, *settings, request.byte, 0);
        Pause(50);
        PlayImage(sounds, eStartOrder);
        SpeakCars(sounds, request.list, cSoundListSize);
        Flush();
        break;
    case SoundKind_RaceWarning:
        RaceWarning(sounds, *settings, request.byte, request.value);
        break;
    case SoundKind_CountdownBeep:
        PlayImage(sounds, eBeepCountdown);
        break;
    case SoundKind_StaggeredStart: {
        // A setting below the minimum is raised: 500 becomes 750, while 1000 stays 1000.
        const uint32_t gap = std::max<uint32_t>(settings->GetStaggerTimeMs(), cMinStaggerGapMs);
        Pause(123);
        for (uint8_t car : request.list) {
            if (car == cNoCar)
                continue;
            // The gap runs from the start of the beep, so the sounds are part of it: with a gap of
            // 1000 ms and 600 ms of sound, the pause is 400 ms. If the sounds take longer than the
            // gap, the next car starts at once and its own gap is measured afresh.
            const uint64_t carStart = Clock::Get().GetNowMs();
            PlayImage(sounds, eBeepCarStart);
            if (startFinishVoices)
                PlayNumber(sounds, car + 1);
            const uint64_t next = carStart + gap;
            const uint64_t now = Clock::Get().GetNowMs();
            if (now < next)
                Pause(static_cast<uint32_t>(next - now));
        }
        Flush();
        break;
    }
    case SoundKind_FinalStart:
        PlayImage(sounds, eBeepFinalStart);
        Flush();
        break;
    case SoundKind_LapBeep:
        PlayImage(sounds, eBeepLapImprove);
        break;
    case SoundKind_LapImproving:
        // Beep type 0 gives the same beep for improving and other laps, type 1 gives each its own,
        // and any other type silences both.
        if (lapBeeps == 0 || lapBeeps == 1)
            PlayImage(sounds, eBeepLapImprove);
        break;
    case SoundKind_LapNotImproving:
        if (lapBeeps == 0)
            PlayImage(sounds, eBeepLapImprove);
        else if (lapBeeps == 1)
            PlayImage(sounds, eBeepLapNotImprove);
        break;
    case SoundKind_RunningOrder:
        if (settings->GetAllVoices() == 0)
            break;
        PlayImage(sounds, eRunningOrder);
        // The value is the number of minutes; outside 1 to 20 the number is left out and the rest
        // is still spoken.
        PlaySecondForm(sounds, request.value);
        PlayImage(sounds, eMinutes);
        Pause(50);
        SpeakCars(sounds, request.list, cShortList);
        Flush();
        break;
    case SoundKind_CarFinished:
        PlayImage(sounds, eBeepCarFinished);
        if (startFinishVoices && request.byte < cMaxSpokenCar)
            PlayNumber(sounds, request.byte + 1);
        break;
    case SoundKind_LapInvalid:
        PlayImage(sounds, eBeepLapInvalid);
        break;
    case SoundKind_RaceTimeUp:
        PlayImage(sounds, eBeepRaceTimeUp);
        break;
    // There is no Flush here, so requests queued behind the finishing order are still played after
    // it.
    case SoundKind_FinishOrder:
        if (!startFinishVoices)
            break;
        PlayImage(sounds, eRaceOver);
        PlayImage(sounds, eFinishOrder);
        SpeakCars(sounds, request.list, cShortList);
        break;
    case SoundKind_Improvements:
        if (!startFinishVoices)
            break;
        Pause(1000);
        if (IsEmptyList(request.list)) {
            PlayImage(sounds, eNoImprovements);
        } else {
            PlayImage(sounds, eImprovements);
            SpeakCars(sounds, request.list, cShortList);
        }
        break;
    case SoundKind_OverallFinalPositions:
        if (!startFinishVoices)
            break;
        Pause(800);
        PlayImage(sounds, eOverallFinalPositions);
        SpeakCars(sounds, request.list, cShortList);
        break;
    // The alarm depends on no voice or beep setting.
    case SoundKind_Alarm:
        for (int i = 0; i < 10; ++i)
            PlayImage(sounds, eBeepLapImprove);
        PlayImage(sounds, eBeepCarFinished);
        break;
    default:
        break;
    }
}
