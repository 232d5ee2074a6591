/*
 * Follows the manager from login to a live race by reading the operations, requests and endpoints
 * that a fake library records. Connecting logs in, creates the meeting and queues its
 * configuration; results and live events are then sent through the same queue, so tests wait for
 * it to be idle before they compare. The fixture's host, clock, racing and standings values stand
 * for the program around the manager. Races and rounds count from zero in the manager's calls and
 * from one in the requests, and 255 means not set.
 */
#include "ManagerFixture.h"
#include "Model/Driver.h"
#include "PersonalBests/PersonalBestRecords.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace VantorDll;
using Ops = std::vector<std::string>;

namespace {
// Adds nothing to the fixture; it only gives these tests their own suite name.
class BroadcastManagerTest : public ManagerFixture
{
};

TEST_F(BroadcastManagerTest, ConnectingLogsInCreatesTheMeetingAndQueuesItsConfiguration)
{
    Connect();
    // The order is forced by the data: creating the meeting needs token T1 from the login, and the
    // configuration needs meeting code M1 from the creation.
    EXPECT_EQ(fake.Operations(), Ops({"Authenticate", "CreateMeeting", "ConfigureMeeting"}));
    EXPECT_EQ(fake.Endpoints(),
              Ops({"http://results.example.net/writer140/Vantor.Writer.Service.svc 15000 10000 30000"}));
    EXPECT_STREQ(meeting.GetMeetingCode(), "M1");
    EXPECT_TRUE(manager->IsConnected());
    // The library receives at most the first 16 characters of the version string.
    EXPECT_EQ(fake.Calls()[0].version, ApplicationInfo::Get().GetVersionString(false).substr(0, 16));

    auto created = fake.Requests<CreateMeetingRequest>("CreateMeeting")[0];
    EXPECT_STREQ(created->Token, "T1");
    EXPECT_STREQ(created->MeetingTitle, "Club Meeting");
    EXPECT_STREQ(created->MeetingDate, "01/03/2026");

    auto config = fake.Requests<ConfigureMeetingRequest>("ConfigureMeeting")[0];
    EXPECT_STREQ(config->MeetingCode, "M1");
    ASSERT_EQ(config->MeetingSegments.GetSize(), 3);
    for (int32_t s = 0; s < 3; ++s)
        EXPECT_EQ(config->MeetingSegments[s].SegmentType, s);
    ASSERT_EQ(config->CarClasses.GetSize(), 2);
    // Class numbers are sent from one upwards, so the first class is 1 and Bob's class is 2.
    EXPECT_EQ(config->CarClasses[0].ClassNumber, 1);
    EXPECT_STREQ(config->CarClasses[1].Name, "Class1");
    ASSERT_EQ(config->Drivers.GetSize(), 2);
    EXPECT_EQ(config->Drivers[1].ArchiveNumber, 8);
    EXPECT_EQ(config->Drivers[1].ClassNumber, 2);
    EXPECT_STREQ(config->Drivers[1].Name, "Bob");

    // Again on the same day: no call of its own; the unchanged configuration is not sent again.
    Connect();
    EXPECT_EQ(fake.Operations().size(), 3u);
    // The trace shows that the configuration was reached and skipped, not merely forgotten.
    EXPECT_EQ(trace.Count("ConfigureMeeting - Skipping as same as last successful request"), 1u);

    // A new host configures the library again before the next connection.
    host = "other.example.net";
    Connect();
    EXPECT_EQ(fake.Endpoints().size(), 2u);
    EXPECT_EQ(fake.Endpoints()[1], "http://other.example.net/writer140/Vantor.Writer.Service.svc 15000 10000 30000");

    // A host taken away leaves no endpoint pointing at the old one.
    host = "";
    manager->ConfigureEndpoint();
    // Once an endpoint has been given, clearing the host does cause another call, with an empty
    // address before the same three numbers. The next test covers an empty host from the start,
    // where no call is made.
    ASSERT_EQ(fake.Endpoints().size(), 3u);
    EXPECT_EQ(fake.Endpoints()[2], " 15000 10000 30000");
}

TEST_F(BroadcastManagerTest, WithoutAHostTheLibraryIsNotGivenAnEndpoint)
{
    // The old manager is replaced because it was built with a host. The gate is opened first so
    // that nothing held in the library stands in the way of its destruction, and the host is
    // cleared before the new manager is built.
    fake.Open();
    manager.reset();
    host = "";
    const size_t before = fake.Endpoints().size();
    manager = std::make_unique<VantorManager>(Dependencies());
    manager->ConfigureEndpoint();
    EXPECT_EQ(fake.Endpoints().size(), before);
    EXPECT_EQ(trace.Count("ConfigureEndpoint - no results-service host is set"), 1u);
    // An address put together from an empty host would show up in the trace as this text.
    EXPECT_EQ(trace.Count("http:///"), 0u);
}

TEST_F(BroadcastManagerTest, ATokenIsUsedForTwoMoreDaysAndRenewedOnTheThird)
{
    Connect();
    // The login before the loop gives T1, which still serves on days 2 and 3. Day 4 logs in again
    // and gets T2, and day 5 uses that one.
    const struct
    {
        int day;
        const char* token;
    } days[] = {{2, "T1"}, {3, "T1"}, {4, "T2"}, {5, "T2"}};
    for (const auto& step : days) {
        clock.SetLocalNow(2026, 3, step.day, 9);
        Connect();
        EXPECT_EQ(manager->GetToken(), step.token) << "day " << step.day;
    }
    // The login date moves only with a new login, so connecting on day 5 leaves it at 4.
    EXPECT_EQ(manager->GetLoginDate().day, 4);
}

TEST_F(BroadcastManagerTest, RefusedLoginOrMeetingKeepsWhatWasStoredAndTracesTheDetail)
{
    // The prepared answer meets the next library call, here the login. The short text is raised to
    // the caller, while the detail goes to the trace, and no token is stored.
    fake.PushAnswer(Error, "Service unavailable", "HTTP/1.1 503 at login");
    EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), "Service unavailable");
    EXPECT_EQ(manager->GetToken(), "");
    EXPECT_EQ(trace.Count("HTTP/1.1 503 at login"), 1u);

    // Now the login succeeds, and the missing description stops the connection before
    // CreateMeeting is called. The token is kept, so the attempts that follow need no further
    // login.
    meeting.SetDescription("");
    EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), "Meeting needs a description");
    EXPECT_EQ(manager->GetToken(), "T1");
    EXPECT_FALSE(meeting.HasMeetingCode());
    meeting.SetDescription("Club Meeting");
    meeting.SetDate("");
    EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), "Meeting needs a date");

    meeting.SetDate("01/03/2026");
    // With a token already stored, this refusal meets CreateMeeting instead of the login, and no
    // meeting code may be kept from it.
    fake.PushAnswer(InvalidParameter, "Bad date", "date refused");
    EXPECT_EQ(TextOf([&] { manager->ConnectMeeting(); }), "Bad date");
    EXPECT_FALSE(meeting.HasMeetingCode());
    ASSERT_TRUE(Idle());
    // One refused and one successful login, then the refused creation; the two attempts with
    // missing meeting data made no library call of their own.
    EXPECT_EQ(fake.Operations(), Ops({"Authenticate", "Authenticate", "CreateMeeting"}));
}

TEST_F(BroadcastManagerTest, NothingIsSentBeforeTheLoginAndANoToTheQuestionMakesNoCall)
{
    DriverList list;
    EXPECT_EQ(TextOf([&] { manager->SendRaceResult(list, 0, 0); }), "Meeting is not being Broadcast");
    EXPECT_EQ(TextOf([&] { manager->SendChampionship({}, false); }), "Meeting is not being Broadcast");
    EXPECT_EQ(TextOf([&] { manager->SendPersonalBests({}); }), "Meeting is not being Broadcast");
    int asked = 0;
    // The question is put once, and a No returns false before the login, so the library sees
    // nothing.
    EXPECT_FALSE(manager->ConnectIfPossible([&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(fake.Operations().empty());

    // Connected, nothing is asked.
    EXPECT_TRUE(manager->ConnectIfPossible(nullptr));
    EXPECT_TRUE(manager->ConnectIfPossible([&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
}

TEST_F(BroadcastManagerTest, ARaceResultOfRaceOrRound255QueuesNothingNotEvenTheConfiguration)
{
    Connect();
    const size_t before = fake.Operations().size();
    DriverList list;
    // The numbers are checked before the configuration is queued; otherwise a refused result could
    // still send one.
    EXPECT_EQ(TextOf([&] { manager->SendRaceResult(list, 255, 0); }), "Invalid race or round");
    EXPECT_EQ(TextOf([&] { manager->SendRaceResult(list, 0, 255); }), "Invalid race or round");
    manager->Disconnect();
    // The connection is checked before the numbers: the same invalid race now gives the other
    // message.
    EXPECT_EQ(TextOf([&] { manager->SendRaceResult(list, 255, 0); }), "Meeting is not being Broadcast");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fake.Operations().size(), before);
    EXPECT_EQ(manager->GetPendingCount(), 0);
}

TEST_F(BroadcastManagerTest, ARaceResultGoesOutRankedWithTheRaceConfiguration)
{
    Connect();
    std::vector<::Driver*> drivers;
    meeting.GetDriversOfRace(drivers, 0);
    ASSERT_EQ(drivers.size(), 2u);
    DriverList list;
    // The list order is the ranking. Swapping the drivers puts member 8 first, although he is
    // second in the race.
    list.GetDrivers() = {drivers[1], drivers[0]};
    manager->SendRaceResult(list, 0, 0);
    ASSERT_TRUE(Idle());
    auto sent = fake.Requests<SetRaceResultsRequest>("SetRaceResults");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_STREQ(sent[0]->MeetingCode, "M1");
    EXPECT_EQ(sent[0]->RaceConfig.RaceNumber, 1);
    EXPECT_EQ(sent[0]->RaceConfig.RoundNumber, 1);
    ASSERT_EQ(sent[0]->DriverRaceResults.GetSize(), 2);
    EXPECT_EQ(sent[0]->DriverRaceResults[0].ArchiveNumber, 8);
    EXPECT_EQ(sent[0]->DriverRaceResults[0].Position, 1);
    // The race slots follow the result order too: member 8, who drives car 2, takes slot 0. In a
    // live race configuration he is in slot 1.
    EXPECT_EQ(sent[0]->RaceConfig.RaceSlots[0].CarNumber, 2);
    EXPECT_EQ(sent[0]->DriverRaceResults[1].ArchiveNumber, 7);
}

TEST_F(BroadcastManagerTest, ALiveRaceSwitchedWhileDisconnectedIsRememberedForTheNextConnection)
{
    // The switch is stored even without a connection, unlike a change of state or time, which is
    // dropped when disconnected.
    manager->LiveRaceSwitched(0, 1);
    EXPECT_EQ(trace.Count("VantorManager::LiveRaceSwitched - Not Connected"), 1u);
    EXPECT_EQ(manager->GetLiveRace(), 0);
    EXPECT_EQ(manager->GetLiveRound(), 1);
    ASSERT_TRUE(Idle());
    EXPECT_TRUE(fake.Operations().empty());

    // With racing set, connecting also sends the stored live race after the meeting configuration.
    // Race 0 and round 1 go out as 1 and 2.
    racing = true;
    Connect();
    EXPECT_EQ(fake.Operations(), Ops({"Authenticate", "CreateMeeting", "ConfigureMeeting", "ConfigureLiveRace"}));
    auto live = fake.Requests<ConfigureLiveRaceRequest>("ConfigureLiveRace")[0];
    EXPECT_EQ(live->RaceConfig.RaceNumber, 1);
    EXPECT_EQ(live->RaceConfig.RoundNumber, 2);
    ASSERT_EQ(live->RaceConfig.RaceSlots.GetSize(), 2);
    EXPECT_EQ(live->RaceConfig.RaceSlots[1].ArchiveNumber, 8);
    EXPECT_EQ(live->RaceConfig.RaceSlots[1].CarNumber, 2);
}

TEST_F(BroadcastManagerTest, LiveEventsQueueTheRaceAndAFinishedRaceStaysFinished)
{
    standings.emplace_back(8, 1, 1);
    // This row is left out of the results and takes no place: member 7, third in the standings, is
    // sent as position 2.
    standings.emplace_back(0x1234u); // a transponder booked to nobody
    standings.emplace_back(7, 0, 0);
    Connect();
    manager->LiveRaceSwitched(0, 0);
    manager->LiveRaceStateOrTimeChanged(3, 10);
    manager->LiveResultsChanged();
    manager->LiveRaceFinished();
    // Arriving after the finish, this updates the clock to 300 but may not turn the state back
    // from finished.
    manager->LiveRaceStateOrTimeChanged(4, 300);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(manager->GetLiveRaceState(), eVantorFinished);
    EXPECT_EQ(manager->GetLiveClockTime(), 300u);

    auto states = fake.Requests<SetLiveRaceStateRequest>("SetLiveRaceState");
    // How many state requests are sent is left open; only the last one has to carry the final
    // state and time.
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back()->RaceState, eVantorFinished);
    EXPECT_EQ(states.back()->ClockTime, 300.0);
    auto results = fake.Requests<SetLiveRaceResultsRequest>("SetLiveRaceResults");
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.back()->LapTimesAreProvided);
    ASSERT_EQ(results.back()->DriverRaceResults.GetSize(), 2);
    EXPECT_EQ(results.back()->DriverRaceResults[0].ArchiveNumber, 8);
    EXPECT_EQ(results.back()->DriverRaceResults[1].ArchiveNumber, 7);
    EXPECT_EQ(results.back()->DriverRaceResults[1].Position, 2);
    EXPECT_EQ(results.back()->DriverRaceResults[1].ImprovementState, 1);

    // Not connected, nothing is stored.
    manager->Disconnect();
    // The clock stays at 300 rather than 5, and only the trace records the event.
    manager->LiveRaceStateOrTimeChanged(2, 5);
    EXPECT_EQ(manager->GetLiveClockTime(), 300u);
    EXPECT_EQ(trace.Count("VantorManager::LiveRaceStateOrTimeChanged - Not Connected"), 1u);
}

TEST_F(BroadcastManagerTest, AnUnsetOrUnsupportedLiveRaceRaisesAndQueuesNothing)
{
    Connect();
    const size_t before = fake.Operations().size();
    EXPECT_EQ(TextOf([&] { manager->LiveRaceSwitched(255, 0); }), "Current live race not set");
    manager->LiveRaceSwitched(0, 0);
    ASSERT_TRUE(Idle());
    // A second count is needed because the valid switch just above does queue requests. Only what
    // the unsupported state 9 might add is measured against it.
    const size_t switched = fake.Operations().size();
    EXPECT_GT(switched, before);
    EXPECT_EQ(TextOf([&] { manager->LiveRaceStateOrTimeChanged(9, 1); }), "Current Zorvel race state is unsupported");
    ASSERT_TRUE(Idle());
    EXPECT_EQ(fake.Operations().size(), switched);
}
} // namespace
