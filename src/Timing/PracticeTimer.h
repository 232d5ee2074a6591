#pragma once
// Free practice: while it runs, practice is client 3 of the timing hardware and every passing of
// any transponder goes to that transponder's practice entry, which splits its laps into runs.
// The timer holds the practice rules, plays the practice lap beeps, names each transponder's
// driver, hands sorted copies of the table to the screens and the spectator display, and prints.
//
// Threads: passings arrive on the decoder port's receive thread; the screens call on the GUI
// thread; the practice display reads sorted copies on the display manager's worker.
// "PracticeTimerPracticeDataMutex" guards the table, the rules, the hooks and the running flag,
// and is held for the whole of every operation on them, except that printing works on copies
// taken under it (a print may wait long for the printer). Display requests are only posted. Under it the timer takes
// the timing-hardware controller's lock (Start/Stop) and "SettingsMutex"; never the other way round. The meeting and
// the archive belong to the GUI thread: once the GUI-thread queue exists, a passing hands the driver's lookup to it,
// and the lookup sets the entry's member number under the lock; without the queue the lookup runs at once. Settings are
// read through a snapshot outside the lock. The hooks run under the lock and must only post.
#include <cstdint>
#include <functional>
#include <vector>

#include "Debugging/Mutex.h"
#include "Model/DriverPracticeData.h"

class DisplayManager;
class Settings;
class TimingHardwareController;
struct OutputDestination;

class PracticeTimer
{
public:
    static constexpr uint8_t cClient = 3;
    static constexpr uint8_t cNoPracticeResultsCode = 24;
    static constexpr uint8_t cLapBeepsOff = 2;
    static constexpr uint32_t cMaxRunGapStored = 65535;

    using LapHook = std::function<void(uint32_t transponder)>;
    using SoundHook = std::function<void(uint8_t kind)>;

    // What the timer works with; the program uses the program-wide objects.
    struct Dependencies
    {
        TimingHardwareController* controller = nullptr;
        Settings* settings = nullptr;
        DisplayManager* displayManager = nullptr;
        // Plays an AudioOut sound kind.
        SoundHook playSound;
    };

    explicit PracticeTimer(const Dependencies& dependencies);
    ~PracticeTimer();
    PracticeTimer(const PracticeTimer&) = delete;
    PracticeTimer& operator=(const PracticeTimer&) = delete;

    // The program-wide practice timer, built on first use.
    static PracticeTimer& Get();

    // Takes the four practice rules from the settings; once, at start-up.
    void LoadSettings();

    // Seconds. Out of range: InvalidTimeException, nothing stored. Each is stored in the settings too.
    void SetMinLap(uint32_t seconds);    // 1..60
    void SetMinRunGap(uint32_t seconds); // 30..86400; above 65535 InvalidValueException (16-bit field)
    void SetBestRun(uint32_t seconds);   // 30..86400
    void SetSortType(uint8_t sortType);
    uint8_t GetMinLap();
    uint16_t GetMinRunGap();
    uint32_t GetBestRun();
    uint8_t GetSortType();
    bool IsRunning();

    // Takes the timing hardware as the practice client; its exceptions (13, 14, 15) reach the
    // caller with the hardware released and practice stopped.
    void Start(LapHook lapOccurred);
    void Stop();

    // A passing (time in hundredths).
    void OnPassing(uint8_t source, uint32_t transponder, uint32_t time, uint8_t strength, uint8_t flags);

    // Empties the table; posts request 9.
    void ClearAll();
    // Removes the transponder's fastest lap (an empty entry is added for one never seen); posts
    // request 8.
    void DockBestLap(uint32_t transponder);
    // A copy of the transponder's entry; false, and nothing added, when it has none.
    bool GetDriverData(uint32_t transponder, DriverPracticeData& out);
    // Copies of all entries in the practice order.
    void GetSortedTable(std::vector<DriverPracticeData>& out);
    void PrintSummary(const OutputDestination& destination);
    // Code 24 ("Member has no practice results.") for a transponder not in the table.
    void PrintDriverLaps(const OutputDestination& destination, uint32_t transponder);

    // The driver's member number: the current meeting's driver using the transponder, else the
    // archive's member holding it who raced last, else 0. GUI thread.
    static int16_t LookupMember(uint32_t transponder);

    const Mutex& GetMutex() const { return m_mutex; }

private:
    DriverPracticeData* FindEntry(uint32_t transponder);
    DriverPracticeData& FindOrAddEntry(uint32_t transponder, int16_t memberNo);
    // On the GUI thread: names the transponder's entry.
    void UpdateMemberNo(uint32_t transponder);
    void SortTable(std::vector<DriverPracticeData>& out, uint8_t lapCount);

    TimingHardwareController& m_controller;
    Settings& m_settings;
    DisplayManager& m_displayManager;
    SoundHook m_playSound;

    Mutex m_mutex{"PracticeTimerPracticeDataMutex", true};
    std::vector<DriverPracticeData> m_table;
    LapHook m_pfLapOccurred;
    uint8_t m_running = 0;
    uint8_t m_minLap = 0;
    uint16_t m_minRunGap = 0;
    uint32_t m_bestRunTime = 0;
    uint8_t m_sortType = 2;
};

// The timing hardware's passing callback for the program-wide timer: (source, transponder, time,
// flags * 256 + strength).
void PracticeHitCallback(uint8_t source, int32_t transponder, uint32_t time, uint16_t strengthAndFlags);
