#pragma once
// The heat board at the track, on a serial port: a basic board gets one byte, the race number,
// whenever the race changes; a RIDE board gets text frames with the round, race, race clock and the
// leading ten cars, written by its own worker queue so that a slow port holds up no one.
//
// Threads: opening and closing (InitFromSettings, SetType, SetPort, Shutdown) on the GUI thread;
// ShowRace, SetClock and UpdateStandings on the display manager's worker (any thread may call them);
// frames are written on "HeatBoardFibreThread". "HeatBoardMutex" guards the queued-frame count and
// the state shown (race, round, clock, standings); the standings source is read outside it. The
// type and port are atomics, written by the GUI thread only.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Timing/RaceStandingsSource.h"

class CommControl;
class DevicePortRegistry;
class FibreThread;
class Mutex;
class Settings;

class HeatBoard
{
public:
    static constexpr int cMaxStandings = 10;
    static constexpr int cMaxQueuedFrames = 6;
    static constexpr size_t cFrameSize = 150;

    enum Type : uint8_t
    {
        eNone = 0,
        eBasicSerial = 1,
        eRide = 2
    };

    HeatBoard(CommControl& comm, DevicePortRegistry& registry, Settings& settings);
    ~HeatBoard();
    HeatBoard(const HeatBoard&) = delete;
    HeatBoard& operator=(const HeatBoard&) = delete;

    // The program-wide board on the program's ports, registry and settings; built on first use.
    static HeatBoard& Get();

    // Opens the board the settings name (nothing for type 0). Raises as SetPort does.
    void InitFromSettings();
    // The settings screen's choices. A port clash raises ResourceClashException and changes
    // nothing; a port that cannot be opened raises and resets the settings to no board.
    void SetType(uint8_t type);
    void SetPort(uint8_t code);

    void ShowRace(uint8_t race, uint8_t round);
    // -1 means no clock and changes nothing.
    void SetClock(int32_t seconds);
    void UpdateStandings();
    // Queues one RIDE frame of the current state; dropped with a trace line while six wait.
    void UpdateAdvancedBoardDisplay();

    void SetStandingsSource(RaceStandingsSource* source);

    // Closes the board and ends the worker; frames still waiting are dropped. At program end.
    void Shutdown();

    uint8_t GetType() const { return m_type; }
    uint8_t GetPortCode() const { return m_portCode; }
    // For tests: every queued frame has been written.
    bool WaitUntilIdle(uint32_t timeoutMs);

    // The basic board's byte for race number 1 to 99: two BCD digits.
    static uint8_t BasicBoardByte(int raceNumber);

private:
    class SendDataFibre;
    struct Standing
    {
        uint8_t carSlot = 255;
        uint16_t laps = 0;
        uint8_t improved = 0;
    };

    void Open(uint8_t type, uint8_t code);
    void Close();
    void RefreshStandings();
    std::string FormatFrame();
    static void SendFrame(class Fibre* fibre);

    CommControl& m_comm;
    DevicePortRegistry& m_registry;
    Settings& m_settings;
    std::atomic<uint8_t> m_portCode{255};
    std::atomic<uint8_t> m_type{0};
    std::unique_ptr<FibreThread> m_pFibreThread;
    Mutex* m_pMutex;
    int32_t m_queuedCount = 0;
    uint8_t m_race = 0;
    uint8_t m_round = 0;
    int32_t m_seconds = 0;
    int32_t m_minutes = 0;
    Standing m_standings[cMaxStandings];
    std::atomic<RaceStandingsSource*> m_source{nullptr};
};
