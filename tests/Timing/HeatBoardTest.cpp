/*
 * Runs a HeatBoard against a pseudo terminal and checks the bytes it sends, together with the
 * settings, port claims and open counts it leaves behind. The fixture wires port code 2 to the
 * terminal and port code 3 to a path that does not exist. A test picks the board type first and
 * the port second, then changes race, clock or standings and reads the resulting frame back. Reads
 * take only as many bytes as expected, so silence is checked separately once the board is idle.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/Settings.h"
#include "Timing/HeatBoard.h"
#include "support/PortTestSupport.h"
#include "support/Raised.h"
#include "support/TempFolder.h"

namespace {

constexpr uint8_t cCom2 = 2; // port code 2 is COM2

// Hands the cars out in vector order until the receiver answers false. With failAt at 2, cars 0
// and 1 are delivered before the exception; the default of -1 matches no index, so nothing is
// thrown.
class FixedStandings : public RaceStandingsSource
{
public:
    void ReadStandings(const std::function<bool(const RaceStanding&)>& add) override
    {
        for (size_t i = 0; i < cars.size(); ++i) {
            if (static_cast<int>(i) == failAt)
                throw KVTException(1);
            if (!add(cars[i]))
                return;
        }
    }
    std::vector<RaceStanding> cars;
    int failAt = -1;
};

class HeatBoardTest : public ::testing::Test
{
protected:
    HeatBoardTest()
    {
        ThreadDatabase::GetOrCreate()->ClearForTesting(); // 20 threads a program: count this test's only
        // Kept so that the destructor can put it back; until then the debug log lands in the
        // temporary folder, where a test can read it.
        previousFolder = ApplicationInfo::Get().GetDirectory();
        ApplicationInfo::Get().SetDirectory(traceFolder.Path().c_str());
        ResetDebugLogForTesting();
        ResetAssertionReportCountForTesting();
        map.SetDevicePath(2, device.SlavePath());
        // Nothing creates this file, so opening port code 3 fails.
        map.SetDevicePath(3, traceFolder.File("no-such-device"));
        board = std::make_unique<HeatBoard>(comm, registry, settings);
        board->SetStandingsSource(&standings);
    }
    ~HeatBoardTest() override
    {
        // The board goes first, so that an assertion raised while it shuts down is still counted
        // by the check below.
        board.reset();
        EXPECT_EQ(GetAssertionReportCount(), 0);
        ResetDebugLogForTesting();
        ApplicationInfo::Get().SetDirectory(previousFolder.c_str());
    }

    // The type has to come before the port: with no type set, SetPort changes nothing.
    void OpenRide()
    {
        board->SetType(HeatBoard::eRide);
        board->SetPort(cCom2);
    }
    // The bytes the board sent since the last look.
    std::string Sent(size_t count)
    {
        std::vector<uint8_t> bytes = device.Read(count, 3000);
        return std::string(bytes.begin(), bytes.end());
    }
    // Takes exactly the expected number of bytes. A longer frame leaves its tail for the next
    // read, where it shows up as a mismatch or as unexpected output.
    std::string Frame(const std::string& expected) { return Sent(expected.size()); }
    bool NothingMoreSent()
    {
        // Without this wait a frame still in the queue could arrive after the short read below and
        // be missed.
        EXPECT_TRUE(board->WaitUntilIdle(3000));
        return device.Read(1, 100).empty();
    }

    // Built in this order and destroyed in reverse: comm takes map and lines, so both must be
    // declared before it.
    TempFolder traceFolder;
    std::string previousFolder;
    PseudoTerminal device;
    ComPortMap map;
    RecordingModemLines lines;
    CommControl comm{map, lines};
    DevicePortRegistry registry;
    Settings settings;
    FixedStandings standings;
    std::unique_ptr<HeatBoard> board;
};

TEST_F(HeatBoardTest, BasicBoardShowsTheRaceNumberInTwoDecimalDigits)
{
    board->SetType(HeatBoard::eBasicSerial);
    board->SetPort(cCom2);
    // The byte is the race index plus one with the tens in the high four bits: index 11 is race
    // 12, sent as 0x12. The round index 3 leaves no trace in it.
    const std::pair<uint8_t, uint8_t> cases[] = {{0, 0x01}, {9, 0x10}, {11, 0x12}, {19, 0x20}};
    for (const auto& [race, byte] : cases) {
        board->ShowRace(race, 3);
        EXPECT_EQ(device.Read(1, 3000), std::vector<uint8_t>{byte}) << "race index " << int(race);
    }
    // Clock and passings are for the RIDE board only.
    board->SetClock(30);
    board->UpdateStandings();
    EXPECT_TRUE(NothingMoreSent());
}

TEST_F(HeatBoardTest, RideFramesCarryRoundRaceClockAndTheLeadingCars)
{
    OpenRide();
    board->ShowRace(0, 0);
    // The fields are round, race, minutes and seconds, then three lists: car numbers, laps, and
    // the cars that improve. Each list ends with a colon, so three empty ones leave a row of
    // colons.
    EXPECT_EQ(Frame("[1:1:0:0::::]"), "[1:1:0:0::::]");

    standings.cars = {{4, 12, 0}, {1, 12, 1}, {6, 11, 0}};
    board->SetClock(245);
    EXPECT_EQ(Frame("[1:1:4:5::::]"), "[1:1:4:5::::]"); // the standings are read on a race or a passing
    board->ShowRace(2, 0);
    // Race index 2 is shown as 3, and car slots 4, 1 and 6 as 5, 2 and 7. Only slot 1 has its
    // improved mark set, hence the lone 2 in the last list.
    EXPECT_EQ(Frame("[1:3:4:5:5,2,7,:12,12,11,:2,:]"), "[1:3:4:5:5,2,7,:12,12,11,:2,:]");

    // 125 s is 2:5, without a leading zero. A clock change repeats the standings read last.
    board->SetClock(125);
    EXPECT_EQ(Frame("[1:3:2:5:5,2,7,:12,12,11,:2,:]"), "[1:3:2:5:5,2,7,:12,12,11,:2,:]");
    board->SetClock(-1);
    EXPECT_TRUE(NothingMoreSent());

    standings.cars = {{0, 300, 1}};
    board->UpdateStandings();
    // 300 laps go out as 44, which is 300 - 256.
    EXPECT_EQ(Frame("[1:3:2:5:1,:44,:1,:]"), "[1:3:2:5:1,:44,:1,:]");
}

TEST_F(HeatBoardTest, AtMostTenCarsAndAFailedReadKeepsWhatCameBeforeIt)
{
    OpenRide();
    for (uint8_t car = 0; car < 12; ++car)
        standings.cars.push_back({car, car, 0});
    board->ShowRace(0, 1);
    EXPECT_EQ(Frame("[2:1:0:0:1,2,3,4,5,6,7,8,9,10,:0,1,2,3,4,5,6,7,8,9,::]"),
              "[2:1:0:0:1,2,3,4,5,6,7,8,9,10,:0,1,2,3,4,5,6,7,8,9,::]");
    // Cars 0 and 1 are handed over before the exception; the frame still goes out with these two.
    standings.failAt = 2;
    board->UpdateStandings();
    EXPECT_EQ(Frame("[2:1:0:0:1,2,:0,1,::]"), "[2:1:0:0:1,2,:0,1,::]");
}

TEST_F(HeatBoardTest, SevenUpdatesOnABlockedPortQueueSixFrames)
{
    OpenRide();
    // The device stops the port's output with XOFF, so that the board's first write stalls.
    int port = ::open(device.SlavePath().c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(port, 0);
    termios settings{};
    ASSERT_EQ(::tcgetattr(port, &settings), 0);
    // With IXON set the terminal itself acts on 0x13 as stop and 0x11 as start.
    settings.c_iflag |= IXON;
    ASSERT_EQ(::tcsetattr(port, TCSANOW, &settings), 0);
    device.Write({0x13});
    // Bytes written until the XOFF took effect reach the device ahead of the frames.
    size_t early = 0;
    for (int tries = 0; tries < 1000 && ::write(port, "x", 1) == 1; ++tries) {
        ++early;
        ::usleep(1000);
    }
    ::close(port);

    std::vector<std::thread> requesters;
    // Clock values 0 to 6 keep each frame at 13 bytes, so the total length is known whatever order
    // the threads run in.
    for (int t = 0; t < 7; ++t)
        requesters.emplace_back([this, t] { board->SetClock(t); });
    for (std::thread& requester : requesters)
        requester.join();
    // Sent only after all seven requests have returned, so the queue cannot drain while they are
    // still being made.
    device.Write({0x11});

    std::string sent = Sent(early + 6 * std::string("[1:1:0:0::::]").size());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '['), 6);
    EXPECT_TRUE(NothingMoreSent());

    // Closed first, so that the file holds all its lines when it is read.
    CloseDebugLog();
    std::ifstream trace(traceFolder.File("Zorvel_debug.txt"));
    std::string line;
    int skipped = 0;
    while (std::getline(trace, line))
        skipped +=
            line.find("Heatboard::UpdateAdvancedBoardDisplay - skipping as queue is at max size") != std::string::npos;
    EXPECT_EQ(skipped, 1);

    // Drained, the board shows the current state again.
    board->SetClock(61);
    EXPECT_EQ(Frame("[1:1:1:1::::]"), "[1:1:1:1::::]");
}

TEST_F(HeatBoardTest, APortHeldByTheDecoderIsRefusedUnlessTheDecoderSharesIt)
{
    board->SetType(HeatBoard::eBasicSerial);
    registry.Claim(eOwnerTimingHardware, eDecoderAmbRc, cCom2);
    EXPECT_EQ(TextOf([&] { board->SetPort(cCom2); }), "This port is already in use by the Timing Hardware.");
    EXPECT_EQ(board->GetPortCode(), cPortCodeNone);
    EXPECT_EQ(settings.GetHeatBoardPort(), cPortCodeNone);
    EXPECT_EQ(comm.GetOpenCount(2), 0);

    registry.Release(eOwnerTimingHardware);
    registry.Claim(eOwnerTimingHardware, eDecoderAmb20, cCom2);
    // No second SetType is needed: the refusal above left the board's type in place.
    board->SetPort(cCom2);
    EXPECT_EQ(board->GetPortCode(), cCom2);
    EXPECT_EQ(settings.GetHeatBoardPort(), cCom2);
    EXPECT_EQ(comm.GetOpenCount(2), 1);
}

TEST_F(HeatBoardTest, APortThatCannotBeOpenedResetsTheSettingsToNoBoard)
{
    board->SetType(HeatBoard::eRide);
    // Unlike a refused port, a failed open also clears the type and gives the claim back.
    EXPECT_NE(CodeOf([&] { board->SetPort(3); }), Raised::kNothing);
    EXPECT_EQ(settings.GetHeatBoardType(), 0);
    EXPECT_EQ(settings.GetHeatBoardPort(), cPortCodeNone);
    EXPECT_EQ(board->GetType(), 0);
    EXPECT_EQ(registry.GetClaimCount(), 0);
}

TEST_F(HeatBoardTest, PortNoneClosesTheBoardAndAPortWithoutATypeChangesNothing)
{
    // No type is set yet, so this neither throws nor opens anything.
    board->SetPort(cCom2);
    EXPECT_EQ(settings.GetHeatBoardPort(), cPortCodeNone);
    EXPECT_EQ(comm.GetOpenCount(2), 0);
    EXPECT_EQ(board->GetPortCode(), cPortCodeNone);

    OpenRide();
    EXPECT_EQ(comm.GetOpenCount(2), 1);
    EXPECT_EQ(registry.GetClaimCount(), 1);
    // Closing by port also clears the type, so the next ShowRace has no board to send to.
    board->SetPort(cPortCodeNone);
    EXPECT_EQ(board->GetType(), 0);
    EXPECT_EQ(board->GetPortCode(), cPortCodeNone);
    EXPECT_EQ(comm.GetOpenCount(2), 0);
    EXPECT_EQ(registry.GetClaimCount(), 0);
    EXPECT_EQ(settings.GetHeatBoardPort(), cPortCodeNone);
    board->ShowRace(0, 0);
    EXPECT_TRUE(NothingMoreSent());
}

TEST_F(HeatBoardTest, StartUpOpensTheBoardTheSettingsName)
{
    settings.SetHeatBoardType(HeatBoard::eRide);
    settings.SetHeatBoardPort(cCom2);
    board->InitFromSettings();
    EXPECT_EQ(board->GetType(), HeatBoard::eRide);
    EXPECT_EQ(comm.GetOpenCount(2), 1);
    // Type 0 closes the port and clears the port setting as well.
    board->SetType(0);
    EXPECT_EQ(comm.GetOpenCount(2), 0);
    EXPECT_EQ(settings.GetHeatBoardType(), 0);
    EXPECT_EQ(settings.GetHeatBoardPort(), cPortCodeNone);
}

} // namespace
