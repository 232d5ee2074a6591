#pragma once
// A broadcast manager of its own over the program's fresh meeting, with the recording library,
// the manual clock, the debug trace in a folder of its own, canned standings and a race that runs
// when the test says so. Two members are booked in race 1: 7 Ann (class 0) and 8 Bob (class 1).
#include "BroadcastTestSupport.h"
#include "Championship/Championship.h"
#include "Debugging/AssertCheck.h"
#include "FakeVantorLibrary.h"
#include "Platform/PlatformTime.h"
#include "ResultsOutput/VantorManager.h"
#include "Timing/DriverRaceData.h"
#include "support/FreshMeeting.h"
#include "support/ManualClock.h"
#include "support/Raised.h"

#include <memory>
#include <mutex>
#include <vector>

class ManagerFixture : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        clock.SetLocalNow(2026, 3, 1, 9);
        meeting.SetDescription("Club Meeting");
        meeting.SetDate("01/03/2026");
        meeting.SetQualifyingRounds(2);
        AddMember(7, "Ann", 0);
        AddMember(8, "Bob", 1);
        AddMember(9, "Cat", 1);
        Book(7, 0, 0);
        Book(8, 0, 1);
        m_reports = GetAssertionReportCount();
        manager = std::make_unique<VantorManager>(Dependencies());
    }

    void TearDown() override
    {
        fake.Open();
        manager.reset();
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
        FreshMeetingTest::TearDown();
    }

    // The client library's exports the manager calls.
    virtual VantorLibrary Library() { return fake.Table(); }

    VantorManager::Dependencies Dependencies()
    {
        VantorManager::Dependencies deps;
        deps.meeting = &meeting;
        deps.archive = &GetArchive();
        deps.settings = &Settings::Get();
        deps.championship = &GetChampionship();
        deps.library = Library();
        deps.serviceHost = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return host;
        };
        deps.isRacing = [this] {
            std::lock_guard<std::mutex> lock(m_mutex);
            return racing;
        };
        // The lap counter's lock comes before the manager's: its standings are never read under it.
        deps.standings = [this](std::vector<DriverRaceData>& out) {
            EXPECT_NE(manager->GetMutex().GetOwner(), GetCurrentThreadId());
            std::lock_guard<std::mutex> lock(m_mutex);
            out = standings;
        };
        return deps;
    }

    void Connect()
    {
        manager->ConnectMeeting();
        ASSERT_TRUE(manager->WaitUntilIdle(10000));
    }
    bool Idle() { return manager->WaitUntilIdle(10000); }
    // For standings changed while another thread may read them.
    void SetStandings(std::vector<DriverRaceData> cars)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        standings = std::move(cars);
    }

    TraceFile trace;
    ManualClock clock;
    FakeVantorLibrary fake;
    std::string host = "results.example.net";
    bool racing = false;
    std::vector<DriverRaceData> standings;
    std::unique_ptr<VantorManager> manager;

private:
    std::mutex m_mutex;
    int m_reports = 0;
};
