#pragma once
// The beeps and spoken announcements of race day. Every sound is a wave file of the folder
// "Sounds" beside the program, read into memory once at start-up; callers post requests, which the
// thread "AudioThread" plays one after another, and "AudioKeepAliveThread" keeps the output device
// awake so that an announcement starts at once.
//
// Threads: any thread posts (race timer, passing path, practice, timing-hardware controller, GUI).
// "AudioOutQueueMutex" guards the queue and is never held while a sound plays; the semaphore counts
// queued requests. Sounds play on "AudioThread" only, except PlayTestSounds on the caller's thread.
// The loaded sounds are published whole under a plain lock and never changed afterwards, so a
// thread that plays holds its own reference. Settings are read from a snapshot per request.
// Every pause and wait runs on the installed clock (Platform/Clock.h).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/PlatformThread.h"
#include "Platform/Semaphore.h"
#include "Platform/SoundDevice.h"

class Mutex;
class Settings;
class TimingHardwareController;

enum SoundKind : uint8_t
{
    SoundKind_StartOrder = 2,
    SoundKind_RaceWarning = 3,
    SoundKind_CountdownBeep = 4,
    SoundKind_StaggeredStart = 5,
    SoundKind_FinalStart = 6,
    SoundKind_LapBeep = 7,
    SoundKind_LapImproving = 8,
    SoundKind_LapNotImproving = 9,
    SoundKind_RunningOrder = 10,
    SoundKind_CarFinished = 11,
    SoundKind_LapInvalid = 12,
    SoundKind_RaceTimeUp = 13,
    SoundKind_FinishOrder = 14,
    SoundKind_Improvements = 15,
    SoundKind_OverallFinalPositions = 16,
    SoundKind_Alarm = 17
};

constexpr int cSoundListSize = 100;
constexpr uint8_t cNoCar = 255;

// One sound request; the list holds 0-based car slots, cNoCar where empty.
struct SoundData
{
    SoundData() { std::fill(std::begin(list), std::end(list), cNoCar); }
    explicit SoundData(uint8_t soundKind) : SoundData() { kind = soundKind; }
    uint8_t kind = 0;
    int16_t value = 0;
    uint8_t byte = 0;
    uint8_t list[cSoundListSize];
};

class AudioOut
{
public:
    static constexpr int cNoOfSounds = 59;
    static constexpr size_t cMaxQueuedRequests = 100;
    static constexpr uint32_t cKeepAliveIntervalMs = 1500;
    static constexpr uint32_t cMinStaggerGapMs = 750;

    // Image indexes (0-based) in the order of the file-name table.
    enum Image : int
    {
        eBeepLapImprove = 0,
        eBeepLapNotImprove,
        eBeepLapInvalid,
        eBeepFinalStart,
        eBeepRaceTimeUp,
        eBeepCarFinished,
        eBeepCountdown,
        eBeepCarStart,
        eNumber1 = 8,            // numbers 1 to 20
        eSecondFormNumber1 = 28, // their second forms
        eStartOrder = 48,
        eRaceWarningBeep,
        eRaceWarningSecs,
        eRaceWarningMins,
        eRaceOver,
        eFinishOrder,
        eImprovements,
        eNoImprovements,
        eRunningOrder,
        eMinutes,
        eOverallFinalPositions
    };
    // The file name of an image ("BeepLapImprove.wav", "07.wav", "07s.wav"...).
    static std::string GetFileName(int image);
    // The images in the order they are loaded: numbers, second forms, then the rest.
    static std::vector<int> GetLoadOrder();

    // soundsFolder ends with '/'; device plays what the thread plays.
    AudioOut(Settings& settings, SoundDevice& device, std::string soundsFolder);
    // Stops the threads.
    ~AudioOut();
    AudioOut(const AudioOut&) = delete;
    AudioOut& operator=(const AudioOut&) = delete;

    // The program-wide instance: the program's settings, the system sound output and the folder
    // "Sounds" beside the executable. Built on first use; its threads start with Start.
    static AudioOut& Get();

    void Start();
    // Ends both threads after the sound playing now; requests still queued are not played.
    void Stop();

    // Reads every file into memory; raises code 18 ("Sound file(s) not found.") at the first file
    // that is missing, empty or cut, leaving loaded false and the program without sound. A file
    // whose wave header cannot be read is kept, traced once and never played.
    void LoadSounds();
    bool IsLoaded() const { return m_loaded.load(); }

    // Queue a request; a full queue (100) drops it without a word.
    void Play(uint8_t kind);
    void Post(const SoundData& request);
    // Numbers 1, 2 and 3 with 100 ms pauses, at once on the calling thread.
    void PlayTestSounds();

    // The decoder-lost alarm of the timing-hardware controller plays through this queue.
    void InstallAlarm(TimingHardwareController& controller);

    // For tests: nothing queued and nothing playing.
    bool IsIdle();
    size_t GetQueueSize();

private:
    struct LoadedSound
    {
        std::vector<uint8_t> image;
        WaveSound wave;
        bool playable = false;
    };
    using SoundSet = std::vector<LoadedSound>;

    void AudioThread();
    void KeepAliveThread();
    void PlayRequest(const SoundData& request);
    void PlayImage(const SoundSet* sounds, int image);
    void PlayNumber(const SoundSet* sounds, int number);
    void PlaySecondForm(const SoundSet* sounds, int number);
    void SpeakCars(const SoundSet* sounds, const uint8_t* list, int count);
    void RaceWarning(const SoundSet* sounds, const Settings& settings, int race, int minutes);
    void Pause(uint32_t milliseconds);
    void Flush();
    std::shared_ptr<const SoundSet> GetSounds();

    Settings& m_settings;
    SoundDevice& m_device;
    std::string m_folder;

    Mutex* m_pQueueMutex;
    std::deque<SoundData> m_queue;
    Semaphore m_queued{cMaxQueuedRequests};
    std::atomic<bool> m_playing{false};

    std::mutex m_soundsLock;
    std::shared_ptr<const SoundSet> m_sounds;
    std::atomic<bool> m_loaded{false};
    std::atomic<bool> m_playFailureTraced{false};

    std::mutex m_stopLock;
    ClockCondition m_stopped;
    bool m_stop = false;
    ThreadHandle m_audioThread;
    ThreadHandle m_keepAliveThread;
};
