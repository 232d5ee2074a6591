#pragma once
// What the lap-counter benchmarks share: a 20-car qualifying race booked in the program's meeting,
// and a lap counter wired to a simulated Vostok decoder with silent sound, lights and a race timer
// that only locks.
#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Debugging/Mutex.h"
#include "Model/Meeting.h"
#include "Model/RaceResultPredictor.h"
#include "Platform/SoundDevice.h"
#include "Timing/AudioOut.h"
#include "Timing/IRaceTimer.h"
#include "Timing/LapCounter.h"
#include "Timing/LightsControl.h"
#include "support/ControllerRig.h"

#include <string>
#include <vector>

namespace bench {

constexpr int cCars = 20;

inline uint32_t Transponder(int car)
{
    return 2000000u + static_cast<uint32_t>(car);
}

// Race 0 of round 1 (the second qualifying round) with cCars drivers; with earlierLaps each has
// 30 laps in round 0, so the standings have a previous round to compare.
inline void BookRace(bool earlierLaps)
{
    Meeting& meeting = GetMeeting();
    meeting.NewMeeting(false);
    Archive& archive = GetArchive();
    archive.New();
    for (int car = 0; car < cCars; ++car) {
        uint16_t member = static_cast<uint16_t>(car + 1);
        archive.AddMember(ArchiveMember(member, ("Driver " + std::to_string(member)).c_str(), 0, 255, 50, 255, 255,
                                        Transponder(car), 0, 0),
                          true);
        Driver& driver = meeting.AddDriver(Driver(static_cast<int16_t>(member), true, 0, static_cast<uint8_t>(car), 0));
        if (earlierLaps) {
            LapTimeList laps(30, CDetailedResultLaptime(1000 + car, 1));
            driver.GetRaceResult(0).Set(30 * (1000 + car), 30, 1000 + car, laps);
        }
    }
    meeting.SetQualifyingRounds(2);
    meeting.SetCurrentRoundTypeOnly(eQualifyingRound);
    meeting.SetCurrentRaceAndRoundUnchecked(0, 1);
}

class RaceTimer : public IRaceTimer
{
public:
    void Lock() override { m_mutex.Lock(); }
    void Unlock() override { m_mutex.Unlock(); }
    void OnRaceLengthReached() override {}
    void OnAllCarsFinished() override {}

private:
    Mutex m_mutex{"RaceTimerMutex", true};
};

class SilentDevice : public SoundDevice
{
public:
    bool Play(const char*, const WaveSound&) override { return true; }
    bool OpenKeepAlive() override { return false; }
    bool KeepAlive() override { return true; }
};

struct VostokSettings : Settings
{
    VostokSettings() { SetLapCounterType(eDecoderVostok); }
};

// The lap counter of the booked race, connected to the rig's decoder; SetUpRace starts an hour's
// race afresh, ranked by compareType over consecLaps laps.
struct LapCounterRig
{
    LapCounterRig()
    {
        GetMeeting().GetDriversOfRace(drivers, 0);
        for (uint8_t i = 0; i < LapCounter::cMaxCars; ++i)
            carToGrid[i] = i;
        length.SetSeconds(3600);
        SetUpRace();
        counter.Connect();
    }
    ~LapCounterRig()
    {
        counter.Stop();
        counter.Disconnect();
    }

    void SetUpRace()
    {
        raceTimer.Lock();
        counter.SetUpRace(0, 0, length, 1, 30, compareType, consecLaps, 2, eQualifyingRound, carToGrid, drivers);
        raceTimer.Unlock();
    }

    // The decoder and the settings are chosen before the parts that read them are made.
    ControllerRig rig{decsim::SerialProtocol::Vostok};
    bool selected = (rig.controller->SelectHardware(eDecoderVostok, 1), true);
    VostokSettings settings;
    SilentDevice device;
    AudioOut audio{settings, device, "/nonexistent/"};
    LightsControl lights{*rig.comm, rig.registry, settings};
    RaceResultPredictor predictor;
    RaceTimer raceTimer;
    LapCounter counter{
        LapCounter::Dependencies{rig.controller.get(), &audio, &lights, &predictor, &settings, &raceTimer}};
    std::vector<Driver*> drivers;
    uint8_t carToGrid[LapCounter::cMaxCars];
    RaceDuration length;
    uint8_t compareType = eSortOnLapsAndTime;
    uint8_t consecLaps = 3;
};

} // namespace bench
