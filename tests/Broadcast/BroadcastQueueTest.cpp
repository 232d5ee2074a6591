/*
 * Drives a request queue whose worker thread calls a fake library that can be closed to hold the
 * worker inside a call, which fixes what is pending while a test looks at it. Tests add requests,
 * then inspect the pending ones or wait for idle and read the operations the fake recorded. The
 * debug trace shows what those operations cannot: replaced, skipped and failed requests. A test
 * that held the worker must open the library before it waits for idle.
 */
#include "BroadcastTestSupport.h"
#include "Debugging/AssertCheck.h"
#include "FakeVantorLibrary.h"
#include "support/Raised.h"

#include <gtest/gtest.h>

using namespace VantorDll;

namespace {
// Counts its own destruction through the caller's int, which must outlive the request, so a leak
// shows as 0 and a double free as 2.
struct CountedListing : CreateListingRequest
{
    explicit CountedListing(int* deleted) : deleted(deleted) {}
    ~CountedListing() override { ++*deleted; }
    int* deleted;
};

class BroadcastQueueTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // A worker still held in the fake library cannot return until it is opened, so this comes
        // before the queue is destroyed.
        fake.Open();
        queue.reset();
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }

    // The worker takes a listing and waits in the library, so what follows stays pending.
    void HoldWorker()
    {
        fake.Close();
        queue->AddRequest(std::make_unique<CreateListingRequest>());
        ASSERT_TRUE(fake.WaitUntilHeld());
    }

    TraceFile trace;
    FakeVantorLibrary fake;
    std::unique_ptr<VantorRequestQueue> queue = std::make_unique<VantorRequestQueue>(fake.Table());

private:
    int m_reports = GetAssertionReportCount();
};

TEST_F(BroadcastQueueTest, AFullQueueRefusesTheRequestFreesItOnceAndKeepsTheOthers)
{
    HoldWorker();
    for (size_t i = 0; i < VantorRequestQueue::cMaxPending; ++i)
        queue->AddRequest(std::make_unique<CreateListingRequest>());
    int deleted = 0;
    EXPECT_EQ(TextOf([&] { queue->AddRequest(std::make_unique<CountedListing>(&deleted)); }),
              "Vantor upload queue full");
    EXPECT_EQ(deleted, 1);
    // The listing the worker holds is not counted: 401 were accepted, 400 of them are pending, and
    // the refused one changed nothing.
    EXPECT_EQ(queue->GetPendingCount(), 400);
    // Coalescing requests are refused the same way.
    EXPECT_EQ(TextOf([&] { queue->AddRequest(LiveResults("M1", 2)); }), "Vantor upload queue full");
    EXPECT_EQ(queue->GetPendingCount(), 400);

    queue->EmptyQueue();
    EXPECT_EQ(queue->GetPendingCount(), 0);
}

TEST_F(BroadcastQueueTest, ALiveRequestReplacesTheWaitingOneOfTheSameRaceOnly)
{
    HoldWorker();
    auto a = LiveResults("M1", 2);
    auto b = LiveResults("M1", 2);
    auto c = LiveResults("M1", 2);
    auto d = LiveResults("M1", 3);
    auto e = LiveState("M1", 2);
    // The addresses serve only to tell the requests apart. All five exist before the first is
    // queued, so no two can share an address, even if a replaced request is freed later.
    const Request* A = a.get();
    const Request* B = b.get();
    const Request* C = c.get();
    const Request* D = d.get();
    const Request* E = e.get();
    using Pending = std::vector<const Request*>;
    queue->AddRequest(std::move(a));
    EXPECT_EQ(queue->GetPendingRequests(), Pending({A}));
    queue->AddRequest(std::move(b));
    EXPECT_EQ(queue->GetPendingRequests(), Pending({B}));
    queue->AddRequest(std::move(d));
    EXPECT_EQ(queue->GetPendingRequests(), Pending({B, D}));
    queue->AddRequest(std::move(e));
    EXPECT_EQ(queue->GetPendingRequests(), Pending({B, D, E}));
    // A replacement goes to the end instead of taking the old place: C removes B from the front
    // and lands behind D and E.
    queue->AddRequest(std::move(c));
    EXPECT_EQ(queue->GetPendingRequests(), Pending({D, E, C}));
    EXPECT_EQ(trace.Count("VantorRequestQueue::AddRequest - Removed SetLiveRaceResultsRequest from queue, as new "
                          "request is for the same race"),
              2u);

    // Another meeting code, round or state request is never replaced.
    queue->AddRequest(LiveResults("M2", 2));
    queue->AddRequest(LiveResults("M1", 2, 2));
    queue->AddRequest(LiveState("M1", 3));
    queue->AddRequest(LiveState("M1", 3));
    // D, E, C, the M2 results, the round 2 results and one state for race 3 make six, since the
    // second state for race 3 replaced the first.
    EXPECT_EQ(queue->GetPendingCount(), 6);
    EXPECT_EQ(trace.Count("Removed SetLiveRaceStateRequest"), 1u);

    fake.Open();
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    EXPECT_EQ(fake.Operations(),
              std::vector<std::string>({"CreateListing", "SetLiveRaceResults", "SetLiveRaceState", "SetLiveRaceResults",
                                        "SetLiveRaceResults", "SetLiveRaceResults", "SetLiveRaceState"}));
}

TEST_F(BroadcastQueueTest, AnUnchangedConfigurationIsSentOnceUnlessTheLastFailedOrTheTokenIsNew)
{
    queue->AddRequest(Configuration("T1"));
    queue->AddRequest(Configuration("T1"));
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    EXPECT_EQ(fake.Operations().size(), 1u);
    EXPECT_EQ(trace.Count("ConfigureMeeting - Skipping as same as last successful request"), 1u);

    queue->AddRequest(Configuration("T2"));
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    EXPECT_EQ(fake.Operations().size(), 2u);

    fake.PushAnswer(Error, "Refused", "the service said no");
    queue->AddRequest(Configuration("T3"));
    // The first T3 gets the scripted error and so is not the last successful request; the
    // identical second one is sent too, which makes 2 + 2 = 4 calls.
    queue->AddRequest(Configuration("T3"));
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    EXPECT_EQ(fake.Operations().size(), 4u);
    EXPECT_EQ(trace.Count("VantorRequestQueue::ExecuteRequest - ConfigureMeeting - ERROR - the service said no"), 1u);
}

TEST_F(BroadcastQueueTest, AFailedRequestIsTracedAndDroppedAndTheNextGoesOut)
{
    fake.PushAnswer(Error, "", "connection refused");
    queue->AddRequest(LiveState("M1", 1));
    queue->AddRequest(std::make_unique<SetRaceResultsRequest>());
    ASSERT_TRUE(queue->WaitUntilIdle(10000));
    EXPECT_EQ(fake.Operations(), std::vector<std::string>({"SetLiveRaceState", "SetRaceResults"}));
    EXPECT_EQ(trace.Count("VantorRequestQueue::ExecuteRequest - SetLiveRaceState - ERROR - connection refused"), 1u);
    EXPECT_EQ(trace.Count("VantorRequestQueue::ExecuteRequest - SetRaceResults - Begin"), 1u);
    EXPECT_EQ(trace.Count("VantorRequestQueue::ExecuteRequest - SetRaceResults - Done"), 1u);
}

TEST_F(BroadcastQueueTest, WithoutALibraryEveryRequestFailsAndIsDropped)
{
    // An empty function table, so the request ends in a traced error; becoming idle shows it did
    // not stay queued.
    VantorRequestQueue bare{VantorLibrary()};
    bare.AddRequest(std::make_unique<CreateListingRequest>());
    ASSERT_TRUE(bare.WaitUntilIdle(10000));
    EXPECT_EQ(trace.Count("CreateListing - ERROR - Results broadcast library not available"), 1u);
}
} // namespace
