/*
 * Checks which lamp signals each race event gives, and when. A test posts events, moves the manual
 * clock until the lights are idle, and compares the recorded DTR and RTS changes with a list built
 * by AddAt. Times count from origin and advance with the manual clock, so they can be compared to
 * the millisecond. The last tests cover the port and type settings, where nothing may be queued
 * without a usable port.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Debugging/AssertCheck.h"
#include "Debugging/ThreadDatabase.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "Model/Settings.h"
#include "Timing/LightsControl.h"
#include "TimingTestSupport.h"
#include "support/PortTestSupport.h"
#include "support/Raised.h"
#include "support/TempFolder.h"

namespace {

using Lines = std::vector<std::string>;
constexpr uint8_t cCom2 = 2;

// The line states as the lamps see them.
const Lines cOff{"DTR-", "RTS-"};
// Switching on starts by dropping both lines, which is why RTS- stands here twice. Going from one
// lit state to another therefore records the full sequence again.
const Lines cDtrOn{"DTR-", "RTS-", "RTS-", "DTR+"};
const Lines cBothOn{"DTR-", "RTS-", "RTS+", "DTR+"};

// The text must match what Changes builds, character for character: "DTR+" at 600 becomes
// "DTR+@600".
void AddAt(Lines& lines, const Lines& state, uint64_t at)
{
    for (const std::string& change : state)
        lines.push_back(change + "@" + std::to_string(at));
}

class LightsControlTest : public ::testing::Test
{
protected:
    LightsControlTest()
    {
        ThreadDatabase::GetOrCreate()->ClearForTesting(); // 20 threads a program: count this test's only
        ResetAssertionReportCountForTesting();
        map.SetDevicePath(2, device.SlavePath());
        // A path that does not exist, so opening port 3 fails while port 2 leads to the pseudo
        // terminal.
        map.SetDevicePath(3, folder.File("no-such-device"));
        lights.SetType(1);
        lights.SetPort(cCom2);
        lines.Take(); // opening the port drops both lines
        origin = clock.GetNowMs();
    }
    ~LightsControlTest() override
    {
        // Shut down before the count is read, so an assertion raised while stopping is still seen.
        lights.Shutdown();
        EXPECT_EQ(GetAssertionReportCount(), 0);
    }

    bool Run()
    {
        return RunClockUntilIdle(clock, [this] { return lights.IsIdle(); });
    }
    // "DTR+@t": the line changes since the last look, t in milliseconds since the start.
    Lines Changes()
    {
        Lines changes;
        for (const TimedModemLineChange& timed : lines.TakeTimed())
            changes.push_back(std::string(timed.change.line == ModemLine::Dtr ? "DTR" : "RTS") +
                              (timed.change.raise ? "+" : "-") + "@" + std::to_string(timed.timeMs - origin));
        return changes;
    }

    ManualClock clock;
    TempFolder folder;
    PseudoTerminal device;
    ComPortMap map;
    RecordingModemLines lines;
    CommControl comm{map, lines};
    DevicePortRegistry registry;
    Settings settings;
    // Declared after comm, registry and settings, which it is built from, so it is destroyed
    // before them.
    LightsControl lights{comm, registry, settings};
    uint64_t origin = 0;
};

TEST_F(LightsControlTest, GridStartLightsBothLinesForTenSeconds)
{
    lights.Post(LightsEvent_FinalStart);
    ASSERT_TRUE(Run());
    Lines expected;
    AddAt(expected, cBothOn, 0);
    AddAt(expected, cOff, 10000);
    EXPECT_EQ(Changes(), expected);
}

TEST_F(LightsControlTest, TheWarningsHoldDtrOn)
{
    lights.Post(LightsEvent_StartOrder);
    ASSERT_TRUE(Run());
    lights.Post(LightsEvent_RaceWarning);
    ASSERT_TRUE(Run());
    Lines expected;
    AddAt(expected, cDtrOn, 0);
    AddAt(expected, cDtrOn, 0);
    EXPECT_EQ(Changes(), expected);
    // The clock has not moved: the warnings set DTR and wait for nothing, so no switching off
    // follows.
    EXPECT_EQ(clock.GetNowMs(), origin);
}

TEST_F(LightsControlTest, TheCountdownGivesTenDtrPulsesOneASecond)
{
    Lines expected;
    for (uint64_t second = 0; second < 10; ++second) {
        lights.Post(LightsEvent_Countdown);
        ASSERT_TRUE(Run());
        // Run ends with the pulse at 600 ms; 400 more reach the next full second. The pulse for
        // second 3 thus lasts from 3000 to 3600.
        clock.Advance(400);
        AddAt(expected, cDtrOn, second * 1000);
        AddAt(expected, cOff, second * 1000 + 600);
    }
    EXPECT_EQ(Changes(), expected);
}

TEST_F(LightsControlTest, AStaggeredStartPulsesBothLinesOncePerCar)
{
    for (const char* stagger : {"1.00", "0.75"}) {
        settings.SetStaggerTime(stagger);
        const uint64_t gap = settings.GetStaggerTimeMs();
        // The clock runs on from the previous stagger time, so each round needs its own zero.
        origin = clock.GetNowMs();
        lights.Post(LightsEvent_StaggeredStart, 4);
        ASSERT_TRUE(Run());
        Lines expected;
        for (uint64_t car = 0; car < 4; ++car) {
            AddAt(expected, cBothOn, car * gap);
            AddAt(expected, cOff, car * gap + 600);
        }
        EXPECT_EQ(Changes(), expected) << stagger;
        // The gap is waited out after the last car too: with 750 ms the pulses start at 0, 750,
        // 1500 and 2250, the last ends at 2850, and the lights are idle at 3000.
        EXPECT_EQ(clock.GetNowMs() - origin, 4 * gap) << stagger;
    }
}

TEST_F(LightsControlTest, ACarFinishingDuringTheGridStartLightsUpAfterIt)
{
    lights.Post(LightsEvent_FinalStart);
    // Waits until the grid start is blocked on the clock, so the next event is sure to be queued
    // behind it.
    ASSERT_TRUE(clock.WaitForWaiters(1));
    lights.Post(LightsEvent_CarFinished);
    ASSERT_TRUE(Run());
    Lines expected;
    AddAt(expected, cBothOn, 0);
    AddAt(expected, cOff, 10000);
    AddAt(expected, cDtrOn, 10000);
    AddAt(expected, cOff, 10600);
    EXPECT_EQ(Changes(), expected);
}

TEST_F(LightsControlTest, TheEndOfTheRaceDiscardsWhatIsQueuedBehindIt)
{
    lights.Post(LightsEvent_FinalStart);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    std::thread timer([this] {
        lights.Post(LightsEvent_CarFinished);
        lights.Post(LightsEvent_RaceOver);
    });
    // Joined before the second thread starts, so the queue order is fixed: car finished, race
    // over, then the two events to be discarded.
    timer.join();
    std::thread passings([this] {
        lights.Post(LightsEvent_CarFinished);
        lights.Post(LightsEvent_Countdown);
    });
    passings.join();
    ASSERT_TRUE(Run());
    Lines expected;
    AddAt(expected, cBothOn, 0);
    AddAt(expected, cOff, 10000);
    AddAt(expected, cDtrOn, 10000);
    AddAt(expected, cOff, 10600);
    // The car queued ahead of the race end still gets its 600 ms pulse; then DTR stays on for ten
    // seconds. The last two events would have added changes after 20600.
    AddAt(expected, cDtrOn, 10600);
    AddAt(expected, cOff, 20600);
    EXPECT_EQ(Changes(), expected);
}

TEST_F(LightsControlTest, TheHundredAndFirstQueuedEventIsDropped)
{
    lights.Post(LightsEvent_FinalStart);
    ASSERT_TRUE(clock.WaitForWaiters(1));
    std::vector<std::thread> posters;
    // Four threads with 25 events each fill the queue to 100. The grid start is already being
    // played and takes no place in it.
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([this] {
            for (int i = 0; i < 25; ++i)
                lights.Post(LightsEvent_CarFinished);
        });
    for (std::thread& poster : posters)
        poster.join();
    lights.Post(LightsEvent_CarFinished);
    ASSERT_TRUE(Run());
    Lines changes = Changes();
    EXPECT_EQ(std::count(changes.begin(), changes.end(), "DTR+@10000"), 1);
    EXPECT_EQ(
        std::count_if(changes.begin(), changes.end(), [](const std::string& c) { return c.rfind("DTR+", 0) == 0; }),
        1 + 100);
    // 10000 plus 100 pulses of 600 ms is 70000; had the extra event been kept, it would be 70600.
    EXPECT_EQ(clock.GetNowMs() - origin, 10000u + 100 * 600);
}

TEST_F(LightsControlTest, WithoutATypeOrAPortNothingIsPosted)
{
    lights.SetPort(cPortCodeNone);
    EXPECT_EQ(comm.GetOpenCount(2), 0);
    lights.Post(LightsEvent_FinalStart);
    // Nobody moves the clock here, so a queued grid start would still be waiting out its ten
    // seconds and the lights would not be idle.
    EXPECT_TRUE(lights.IsIdle());

    lights.SetType(1);
    lights.SetPort(cCom2);
    // Throws away the changes made by closing and reopening the port, so the empty list at the end
    // speaks for type 0 alone.
    lines.Take();
    lights.SetType(0);
    EXPECT_EQ(settings.GetLightsPort(), cPortCodeNone);
    lights.Post(LightsEvent_FinalStart);
    EXPECT_TRUE(lights.IsIdle());
    EXPECT_EQ(Changes(), Lines{});
}

TEST_F(LightsControlTest, APortClashChangesNothingAndAFailedOpenResetsTheSettings)
{
    EXPECT_EQ(comm.GetOpenCount(2), 1);
    EXPECT_EQ(settings.GetLightsType(), 1);
    EXPECT_EQ(settings.GetLightsPort(), cCom2);

    // A port an AMBrc decoder holds is refused, and the lights stay where they are.
    registry.Claim(eOwnerTimingHardware, 2, 4);
    EXPECT_EQ(TextOf([&] { lights.SetPort(4); }), "This port is already in use by the Timing Hardware.");
    EXPECT_EQ(lights.GetPortCode(), cCom2);
    EXPECT_EQ(settings.GetLightsPort(), cCom2);
    // Unlike the clash, which leaves the old port open, a failed open costs the lights that port
    // as well: type and port are reset and port 2 is closed.
    EXPECT_NE(CodeOf([&] { lights.SetPort(3); }), Raised::kNothing);
    EXPECT_EQ(settings.GetLightsType(), 0);
    EXPECT_EQ(settings.GetLightsPort(), cPortCodeNone);
    EXPECT_EQ(comm.GetOpenCount(2), 0);
    lights.Post(LightsEvent_FinalStart);
    EXPECT_TRUE(lights.IsIdle());

    // The failed open cleared both values, so they are written back directly before
    // InitFromSettings opens the port from them.
    settings.SetLightsType(1);
    settings.SetLightsPort(cCom2);
    lights.InitFromSettings();
    EXPECT_EQ(lights.GetType(), 1);
    EXPECT_EQ(comm.GetOpenCount(2), 1);
}

} // namespace
