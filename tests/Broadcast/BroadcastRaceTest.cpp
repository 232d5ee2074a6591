// A race run by the race timer on the manual clock, broadcast through the client library to the
// scripted service on loopback: the display manager's live events and the published result.
#include "RaceTimer/RaceTimerRig.h"

#include "BroadcastTestSupport.h"

#include "Championship/Championship.h"
#include "Model/OutputServices.h"
#include "Publishing/PublishingTestSupport.h"
#include "ResultsOutput/VantorManager.h"
#include "ResultsOutput/VantorResultsOutput.h"
#include "VantorWriterClient.h"
#include "support/soap/TestService.h"

#include <algorithm>

namespace {
// Joins the race timer rig to a broadcast manager whose library table is the real client library,
// talking to a scripted service on a loopback port. Broadcasts start from two places: the display
// manager's sink carries the live race, and the publishing hooks carry the round's results.
class BroadcastRaceTest : public RaceTimerTest
{
protected:
    void SetUp() override
    {
        RaceTimerTest::SetUp();
        VantorManager::Dependencies deps;
        deps.meeting = &meeting;
        deps.archive = &GetArchive();
        deps.settings = &settings;
        deps.championship = &GetChampionship();
        deps.library.Authenticate = DllAuthenticate;
        deps.library.CreateMeeting = DllCreateMeeting;
        deps.library.ConfigureMeeting = DllConfigureMeeting;
        deps.library.ConfigureLiveRace = DllConfigureLiveRace;
        deps.library.SetLiveRaceResults = DllSetLiveRaceResults;
        deps.library.Configure = DllConfigure;
        deps.library.SetLiveRaceState = DllSetLiveRaceState;
        deps.library.CreateListing = DllCreateListing;
        deps.library.SetRaceResults = DllSetRaceResults;
        // The host is worked out when the manager asks for it, from the port this test's service
        // listens on. The lambdas here capture the fixture, so the manager must not outlive it.
        deps.serviceHost = [this] { return "127.0.0.1:" + std::to_string(service.Port()); };
        deps.isRacing = [this] { return timer->IsRacing(); };
        deps.standings = [this](std::vector<DriverRaceData>& out) { counter->GetStandings(out); };
        manager = std::make_unique<VantorManager>(deps);
        display.SetBroadcastSink(MakeVantorBroadcastSink(*manager));
        InstallVantorBroadcast(manager.get());
        InstallResultsPublishing();
        Settings::Get().SetHeatsPrintCopies(1);
        SetPrinterFactory([log = printLog] { return std::make_unique<RecordingPrinter>(log); });
    }
    void TearDown() override
    {
        // The sink and the broadcast hook lead to the manager, so they are taken away before it is
        // destroyed; the rig itself is torn down last.
        display.SetBroadcastSink(nullptr);
        InstallVantorBroadcast(nullptr);
        SetRaceResultsPublishing(nullptr);
        SetRecordsResultsOutput(nullptr);
        Meeting::SetRebroadcastHook(nullptr);
        SetPrinterFactory(nullptr);
        manager.reset();
        RaceTimerTest::TearDown();
    }

    std::vector<std::string> Received()
    {
        std::vector<std::string> operations;
        for (const TestService::Recorded& request : service.Requests()) {
            // The operation name stands between "IResultsWriter/", which is 15 characters long,
            // and the next quote, so IResultsWriter/CreateListing" gives CreateListing.
            const size_t at = request.headers.find("IResultsWriter/");
            operations.push_back(request.headers.substr(at + 15, request.headers.find('"', at) - at - 15));
        }
        return operations;
    }

    TestService service;
    std::shared_ptr<PrintLog> printLog = std::make_shared<PrintLog>();
    std::unique_ptr<VantorManager> manager;
};

// An absent name gives size(), which is past every real position, so in the order checks it counts
// as coming after everything that was received.
size_t First(const std::vector<std::string>& operations, const std::string& name)
{
    return static_cast<size_t>(std::find(operations.begin(), operations.end(), name) - operations.begin());
}
size_t Last(const std::vector<std::string>& operations, const std::string& name)
{
    // Searches backwards and turns the reverse offset into a forward index: a match in the last of
    // 5 entries has offset 0 and gives 5 - 0 - 1 = 4. An absent name gives size(), as in First.
    auto found = std::find(operations.rbegin(), operations.rend(), name);
    return found == operations.rend() ? operations.size() : static_cast<size_t>(operations.rend() - found - 1);
}

TEST_F(BroadcastRaceTest, ARaceSendsTheConfigurationTheLiveRaceAndTheRoundResultsInOrder)
{
    MakeMeeting(1, 2, 0, 1, 0, eStartRolling, Seconds(60));
    meeting.SetDescription("Club Meeting");
    // The replies are pushed in the order the calls will come: the login gets the token, then the
    // meeting creation gets code M9.
    service.Push({TestService::Action::Reply,
                  TestService::SoapResponse("Authenticate", "Success", "", "<a:Token>tok</a:Token>")});
    service.Push({TestService::Action::Reply,
                  TestService::SoapResponse("CreateMeeting", "Success", "", "<a:MeetingCode>M9</a:MeetingCode>")});
    OnFreshThread([&] { manager->ConnectMeeting(); });

    timer->RequestStart();
    RunCountdownToOne();
    // Each second the display manager catches up, as it does at the track's pace.
    auto second = [this] {
        // A failed ASSERT leaves only this lambda; the race goes on with the failure recorded.
        Second();
        ASSERT_TRUE(display.WaitUntilIdle(10000));
    };
    second();
    for (int at = 0; at <= 60; ++at) {
        // Both transponders pass at 0, 20 and 40, number 2 first each time: at 20 the times are
        // 2050 and 2060. The passings that end the race come after the loop, at 6150 and 6160.
        if (at % 20 == 0 && at < 60) {
            Pass(Transponder(2), static_cast<uint32_t>(at * 100 + 50));
            Pass(Transponder(1), static_cast<uint32_t>(at * 100 + 60));
        }
        second();
    }
    second();
    Pass(Transponder(2), 6150);
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    Pass(Transponder(1), 6160);
    EXPECT_EQ(RaceTimerState_Initial, timer->GetState());
    // The display manager feeds the broadcast manager, so it has to be idle first; the other way
    // round, a late event could add requests after the wait.
    ASSERT_TRUE(display.WaitUntilIdle(10000));
    ASSERT_TRUE(manager->WaitUntilIdle(10000));

    const std::vector<std::string> operations = Received();
    ASSERT_GE(operations.size(), 6u);
    EXPECT_EQ(operations[0], "Authenticate");
    EXPECT_EQ(operations[1], "CreateMeeting");
    EXPECT_EQ(operations[2], "ConfigureMeeting");
    EXPECT_LT(First(operations, "ConfigureMeeting"), First(operations, "ConfigureLiveRace"));
    // Live states and results follow the live race; a state may wait behind results it replaced.
    EXPECT_LT(First(operations, "ConfigureLiveRace"), First(operations, "SetLiveRaceState"));
    EXPECT_LT(First(operations, "ConfigureLiveRace"), First(operations, "SetLiveRaceResults"));
    // The round's results as a listing once the race is over. The end of the race publishes them
    // on the passing's thread while the display manager's worker delivers the finished race's
    // live results, so those two may go out in either order.
    EXPECT_LT(First(operations, "SetLiveRaceResults"), First(operations, "CreateListing"));
    // Equal first and last positions mean that no more than one listing went out; the checks on
    // its text below need that one to be there.
    EXPECT_EQ(Last(operations, "CreateListing"), First(operations, "CreateListing"));
    std::string lastLive;
    std::string listing;
    // Each match overwrites the one before, so the last live results remain, and those must be the
    // finished race's with its lap times.
    for (const TestService::Recorded& request : service.Requests()) {
        if (request.headers.find("IResultsWriter/SetLiveRaceResults") != std::string::npos)
            lastLive = request.body;
        if (request.headers.find("IResultsWriter/CreateListing") != std::string::npos)
            listing = request.body;
    }
    EXPECT_NE(lastLive.find("LapTimesAreProvided>true<"), std::string::npos);
    EXPECT_NE(listing.find("Qualifying - Round 1"), std::string::npos);
    EXPECT_NE(listing.find("Driver 2"), std::string::npos);
}
} // namespace
