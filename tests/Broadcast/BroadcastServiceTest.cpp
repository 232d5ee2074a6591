// The broadcast manager through the real client library against the scripted service on loopback.
#include "ManagerFixture.h"
#include "Model/Driver.h"
#include "VantorWriterClient.h"
#include "support/soap/TestService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {
class BroadcastServiceTest : public ManagerFixture
{
protected:
    void SetUp() override
    {
        host = "127.0.0.1:" + std::to_string(service->Port());
        ManagerFixture::SetUp();
    }

    VantorLibrary Library() override
    {
        VantorLibrary library;
        library.Authenticate = DllAuthenticate;
        library.CreateMeeting = DllCreateMeeting;
        library.ConfigureMeeting = DllConfigureMeeting;
        library.ConfigureLiveRace = DllConfigureLiveRace;
        library.SetLiveRaceResults = DllSetLiveRaceResults;
        library.Configure = DllConfigure;
        library.SetLiveRaceState = DllSetLiveRaceState;
        library.DateStringToDateTime = DllDateStringToDateTime;
        library.CreateListing = DllCreateListing;
        library.SetRaceResults = DllSetRaceResults;
        library.SetTraceFunctions = DllSetTraceFunctions;
        return library;
    }

    // The operations the service received, in order.
    std::vector<std::string> Received()
    {
        std::vector<std::string> operations;
        for (const TestService::Recorded& request : service->Requests()) {
            const size_t at = request.headers.find("IResultsWriter/");
            const size_t end = request.headers.find('"', at);
            operations.push_back(request.headers.substr(at + 15, end - at - 15));
        }
        return operations;
    }

    // The race as the display manager reports it, then its published result.
    void RunRace()
    {
        manager->LiveRaceSwitched(0, 0);
        // The switch's requests go out before the race's own: a state still queued is replaced by
        // a newer one at the end of the queue, so on a slow machine the order would be the queue's
        // pruning rule, not what these tests look at.
        EXPECT_TRUE(Idle());
        manager->LiveRaceStateOrTimeChanged(2, 10);
        manager->LiveRaceStateOrTimeChanged(3, 0);
        manager->LiveResultsChanged();
        manager->LiveRaceStateOrTimeChanged(4, 300);
        manager->LiveRaceFinished();
        std::vector<::Driver*> drivers;
        meeting.GetDriversOfRace(drivers, 0);
        DriverList list;
        list.GetDrivers() = drivers;
        manager->SendRaceResult(list, 0, 0);
    }

    std::unique_ptr<TestService> service = std::make_unique<TestService>();
};

size_t First(const std::vector<std::string>& operations, const std::string& name)
{
    return static_cast<size_t>(std::find(operations.begin(), operations.end(), name) - operations.begin());
}

TEST_F(BroadcastServiceTest, ARaceGoesOutInOrder)
{
    service->Push({TestService::Action::Reply,
                   TestService::SoapResponse("Authenticate", "Success", "", "<a:Token>tok</a:Token>")});
    service->Push({TestService::Action::Reply,
                   TestService::SoapResponse("CreateMeeting", "Success", "", "<a:MeetingCode>M9</a:MeetingCode>")});
    standings.emplace_back(7, 0, 0);
    OnFreshThread([&] { manager->ConnectMeeting(); });
    ASSERT_TRUE(Idle());
    EXPECT_STREQ(meeting.GetMeetingCode(), "M9");
    RunRace();
    ASSERT_TRUE(Idle());

    const std::vector<std::string> operations = Received();
    ASSERT_GE(operations.size(), 7u);
    EXPECT_EQ(operations[0], "Authenticate");
    EXPECT_EQ(operations[1], "CreateMeeting");
    EXPECT_EQ(operations[2], "ConfigureMeeting");
    EXPECT_EQ(operations[3], "ConfigureLiveRace");
    EXPECT_LT(First(operations, "ConfigureLiveRace"), First(operations, "SetLiveRaceState"));
    EXPECT_LT(First(operations, "SetLiveRaceState"), First(operations, "SetLiveRaceResults"));
    EXPECT_EQ(operations.back(), "SetRaceResults");
    // The last live results are the finished race's, with its lap times.
    std::string lastLive;
    for (const TestService::Recorded& request : service->Requests())
        if (request.headers.find("IResultsWriter/SetLiveRaceResults") != std::string::npos)
            lastLive = request.body;
    EXPECT_NE(lastLive.find("LapTimesAreProvided>true<"), std::string::npos);
    EXPECT_NE(lastLive.find(">M9<"), std::string::npos);
}

TEST_F(BroadcastServiceTest, WithTheServiceDownTheRaceRunsOnAndEachFailureIsTracedAndDropped)
{
    service->Push({TestService::Action::Reply,
                   TestService::SoapResponse("Authenticate", "Success", "", "<a:Token>tok</a:Token>")});
    service->Push({TestService::Action::Reply,
                   TestService::SoapResponse("CreateMeeting", "Success", "", "<a:MeetingCode>M9</a:MeetingCode>")});
    OnFreshThread([&] { manager->ConnectMeeting(); });
    ASSERT_TRUE(meeting.HasMeetingCode());
    service.reset(); // nothing answers on the port any more
    RunRace();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(manager->GetPendingCount(), 0);
    EXPECT_EQ(manager->GetLiveRaceState(), eVantorFinished);
    const std::string text = trace.Text();
    for (const char* operation : {"ConfigureLiveRace", "SetLiveRaceState", "SetLiveRaceResults", "SetRaceResults"})
        EXPECT_NE(text.find(std::string("VantorRequestQueue::ExecuteRequest - ") + operation + " - ERROR - "),
                  std::string::npos)
            << operation;
}
} // namespace
