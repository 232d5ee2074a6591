/*
 * Tests a queue that runs posted items one after another on its own worker thread, and a second
 * kind that runs posted methods on the GUI thread. The tests post small items that note their
 * number in a shared list, wait until the queue reports idle, and then compare the list with the
 * expected order. Where timing matters, a gate item holds the worker while the test fills, prunes
 * or inspects the queue. Items keep plain pointers to locals of the test, so a test has to see the
 * queue idle before those locals go away.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../Debugging/ReportTestSupport.h"
#include "Foundation/Fibre.h"
#include "Platform/PlatformTime.h"
#include "support/TestGuiRunner.h"

namespace {
// Records its number into a shared list when run, then deletes itself as items do.
struct RecordingFibre : Fibre
{
    RecordingFibre(int number, std::vector<int>* out, std::mutex* mutex, std::atomic<int>* busy)
        : Fibre(&RecordingFibre::Run), number(number), out(out), mutex(mutex), busy(busy)
    {
    }
    // Fibre is given a plain function pointer, so the item arrives as a Fibre pointer and has to
    // be cast down to reach its own fields.
    static void Run(Fibre* fibre)
    {
        auto* self = static_cast<RecordingFibre*>(fibre);
        // fetch_add returns the value before the addition, so 0 means that no other item is
        // between this line and the fetch_sub. An overlapping item would read 1.
        EXPECT_EQ(self->busy->fetch_add(1), 0); // one at a time
        {
            std::lock_guard<std::mutex> lock(*self->mutex);
            self->out->push_back(self->number);
        }
        self->busy->fetch_sub(1);
        // Must stay the last statement, as self is gone afterwards. The item therefore has to come
        // from new and may run only once.
        delete self;
    }
    int number;
    std::vector<int>* out;
    std::mutex* mutex;
    // Shared by the items of one test and back at 0 whenever none of them is running.
    std::atomic<int>* busy;
};

// Long enough for a slow machine, yet a queue that hangs still ends as a failed assertion instead
// of a stuck test run.
constexpr uint32_t cIdleTimeoutMs = 10000;

// Holds the worker inside one item until the test opens it; every wait is bounded.
class Gate
{
public:
    // Returns false if the worker has not reached the item within ten seconds. m_entered is not
    // reset, so a call made after the worker entered returns true at once.
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // The item deletes itself after Hold but keeps a plain pointer to this gate, so the gate must
    // outlive it.
    Fibre* MakeFibre() { return new GateFibre(this); }

private:
    struct GateFibre : Fibre
    {
        explicit GateFibre(Gate* gate) : Fibre(&GateFibre::Run), gate(gate) {}
        static void Run(Fibre* fibre)
        {
            auto* self = static_cast<GateFibre*>(fibre);
            self->gate->Hold();
            delete self;
        }
        Gate* gate;
    };
    // Announces the worker, then blocks it. The wait gives up m_mutex while it sleeps, which lets
    // WaitEntered and Open take it. After ten seconds the worker goes on even if nobody opened the
    // gate.
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_open; });
    }

    std::mutex m_mutex;
    // Serves both directions, entered and opened, so each waiter checks its own flag and the
    // signals go to all waiters.
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};
}

TEST(FibreThread, ItemsFromSeveralThreadsRunInPostingOrderOneAtATime)
{
    ReportFolder folder;
    FibreThread queue("TestFibreThread");
    EXPECT_EQ(queue.GetQueueSize(), 0u);
    std::vector<int> ran;
    std::mutex mutex;
    std::atomic<int> busy{0};
    std::vector<int> posted;
    std::mutex postMutex;
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                std::lock_guard<std::mutex> lock(postMutex); // fixes the posting order we compare with
                // Noted and posted under the same lock, so the two orders cannot differ. The
                // numbers run 0 to 19, 100 to 119 and 200 to 219, which shows in a failure which
                // thread posted an item.
                posted.push_back(t * 100 + i);
                queue.Post(new RecordingFibre(t * 100 + i, &ran, &mutex, &busy));
            }
        });
    // All posters must be finished before the idle wait. Otherwise the queue could be idle for a
    // moment between two posts and the lists would be compared too early.
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE(queue.WaitUntilIdle(cIdleTimeoutMs));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, posted);
    EXPECT_TRUE(folder.Reports().empty());
}

TEST(FibreThread, ItemPostingToItsOwnQueueRunsAfterIt)
{
    FibreThread queue("SelfPostingQueue");
    std::vector<int> ran;
    std::mutex mutex;
    // Each item posts its successor before it returns: 1 posts 2, 2 posts 3, and 3 posts nothing.
    // The queue thus has either a running or a waiting item until the chain ends.
    struct Chain : Fibre
    {
        Chain(FibreThread* q, std::vector<int>* o, std::mutex* m, int n) : Fibre(&Chain::Run), q(q), o(o), m(m), n(n) {}
        static void Run(Fibre* fibre)
        {
            auto* self = static_cast<Chain*>(fibre);
            {
                std::lock_guard<std::mutex> lock(*self->m);
                self->o->push_back(self->n);
            }
            if (self->n < 3)
                self->q->Post(new Chain(self->q, self->o, self->m, self->n + 1));
            delete self;
        }
        FibreThread* q;
        std::vector<int>* o;
        std::mutex* m;
        int n;
    };
    queue.Post(new Chain(&queue, &ran, &mutex, 1));
    // Idle only once the item posted from inside the last one has run too.
    ASSERT_TRUE(queue.WaitUntilIdle(cIdleTimeoutMs));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(FibreThread, ItemsBeyond512AreReportedAndStillRun)
{
    ReportFolder folder;
    FibreThread queue("FullQueue");
    std::vector<int> ran;
    std::mutex mutex;
    std::atomic<int> busy{0};
    // Hold the worker so the queue fills up.
    Gate gate;
    queue.Post(gate.MakeFibre());
    // The gate item has to leave the queue first, or it would take up one of the 512 places and
    // the count below would be off.
    ASSERT_TRUE(gate.WaitEntered());
    // With the worker held, items 0 to 511 fill the 512 places, and only item 512 finds the queue
    // full, which makes exactly one report.
    for (int i = 0; i < 513; ++i)
        queue.Post(new RecordingFibre(i, &ran, &mutex, &busy));
    EXPECT_EQ(GetAssertionReportCount(), 1);
    gate.Open();
    ASSERT_TRUE(queue.WaitUntilIdle(cIdleTimeoutMs));
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(ran.size(), 513u);
    // The item beyond the limit is neither dropped nor moved ahead: it runs last.
    EXPECT_EQ(ran.back(), 512);
}

TEST(FibreThread, WaitUntilIdleWaitsForTheRunningItemAndGivesUpAtItsTimeOut)
{
    FibreThread queue("IdleQueue");
    // A time-out of 0 only asks for the current state.
    EXPECT_TRUE(queue.WaitUntilIdle(0)) << "a fresh queue is idle";

    std::vector<int> ran;
    std::mutex mutex;
    std::atomic<int> busy{0};
    Gate gate;
    queue.Post(gate.MakeFibre());
    ASSERT_TRUE(gate.WaitEntered());
    // The queue is empty now, but its one item is still running.
    EXPECT_EQ(queue.GetQueueSize(), 0u);
    EXPECT_FALSE(queue.WaitUntilIdle(20));
    queue.Post(new RecordingFibre(1, &ran, &mutex, &busy));
    // Now one item runs and one waits, so the queue is still not idle.
    EXPECT_FALSE(queue.WaitUntilIdle(0));

    // Another thread waiting meanwhile is let go once the queue drains.
    std::atomic<bool> waiterSawIdle{false};
    // It makes no difference whether this thread starts waiting before or after the gate opens,
    // since both ways end in true. A time-out would leave the flag false.
    std::thread waiter([&] { waiterSawIdle = queue.WaitUntilIdle(cIdleTimeoutMs); });
    gate.Open();
    waiter.join();
    EXPECT_TRUE(waiterSawIdle);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, (std::vector<int>{1}));
}

TEST(FibreThread, PrunedItemsNeverRunAndTheWorkerCannotWaitForItself)
{
    FibreThread queue("PrunedQueue");
    std::vector<int> ran;
    std::mutex mutex;
    std::atomic<int> busy{0};
    Gate gate;
    queue.Post(gate.MakeFibre());
    ASSERT_TRUE(gate.WaitEntered());
    for (int i = 0; i < 4; ++i)
        queue.Post(new RecordingFibre(i, &ran, &mutex, &busy));
    {
        // Drop the odd items, as a queue owner withdrawing stale work does.
        std::deque<Fibre*>& items = queue.LockQueue();
        for (auto it = items.begin(); it != items.end();) {
            auto* item = static_cast<RecordingFibre*>(*it);
            if (item->number % 2 == 1) {
                // A pruned item does not get to run and so cannot delete itself; whoever removes
                // it has to.
                delete item;
                // erase returns the iterator to the next item, which is why only the other branch
                // advances.
                it = items.erase(it);
            } else {
                ++it;
            }
        }
        queue.UnlockQueue();
    }
    // Starts as true, so a false at the end can only come from the wait inside the item.
    std::atomic<bool> workerWaitReturned{true};
    // Waits for idleness from inside an item. The queue cannot become idle while this item runs,
    // so the wait has to answer false.
    struct SelfWait : Fibre
    {
        SelfWait(FibreThread* q, std::atomic<bool>* r) : Fibre(&SelfWait::Run), q(q), r(r) {}
        static void Run(Fibre* fibre)
        {
            auto* self = static_cast<SelfWait*>(fibre);
            *self->r = self->q->WaitUntilIdle(cIdleTimeoutMs);
            delete self;
        }
        FibreThread* q;
        std::atomic<bool>* r;
    };
    queue.Post(new SelfWait(&queue, &workerWaitReturned));
    gate.Open();
    // Nothing more can arrive: what ran once the queue is idle is all that ever runs.
    ASSERT_TRUE(queue.WaitUntilIdle(cIdleTimeoutMs));
    EXPECT_FALSE(workerWaitReturned);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(ran, (std::vector<int>{0, 2}));
}

TEST(VisualThread, PostedMethodsRunOnTheGuiThreadInOrderAfterThePosterReturned)
{
    TestGuiRunner gui;
    VisualThread visual;
    EXPECT_FALSE(visual.AmOnVisualThread());
    // Makes the test thread the GUI thread; until then no thread counted as such.
    visual.SetGuiThreadId(GetCurrentThreadId());
    EXPECT_TRUE(visual.AmOnVisualThread());

    std::vector<int> ran;
    std::atomic<bool> posterReturned{false};
    std::atomic<bool> ranOnGui{true};
    std::thread worker([&] {
        // The methods need no lock for the list because they run on the test thread during Pump.
        // The number is captured by value, as the loop variable is gone by then.
        for (int i = 0; i < 5; ++i)
            visual.Post([&, i] {
                ranOnGui = ranOnGui && visual.AmOnVisualThread();
                EXPECT_TRUE(posterReturned.load());
                ran.push_back(i);
            });
        posterReturned = true;
    });
    bool workerSeesGui = true;
    std::thread other([&] { workerSeesGui = visual.AmOnVisualThread(); });
    other.join();
    // With the worker joined, posterReturned is true before the first method can run.
    worker.join();
    // Not idle while the methods wait for the GUI thread; idle once it has run them.
    std::atomic<bool> idleBeforePump{true};
    // The wait runs on another thread while the GUI thread does not pump, so none of the five
    // methods can finish within the 20 ms.
    std::thread early([&] { idleBeforePump = visual.WaitUntilIdle(20); });
    early.join();
    EXPECT_FALSE(idleBeforePump);
    EXPECT_EQ(gui.Pump(5), 5);
    EXPECT_TRUE(visual.WaitUntilIdle(cIdleTimeoutMs));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(ranOnGui);
    EXPECT_FALSE(workerSeesGui);
}

// A redraw posted under a key while the GUI thread is busy takes the place of the one still waiting
// under that key; methods of other keys, or of none, keep their places.
TEST(VisualThread, AMethodPostedUnderAKeyReplacesTheOneStillQueuedUnderIt)
{
    ReportFolder folder;
    TestGuiRunner gui;
    VisualThread visual;
    std::vector<std::string> ran;
    int cars = 0;
    int laps = 0;
    visual.Post([&] { ran.push_back("busy"); }); // the worker waits in it until the first Pump
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the worker has taken the first method off the queue. While it still waited
    // there, the size below would be 4 instead of 3.
    while (visual.GetQueue().GetQueueSize() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // 3 * 512 = 1536 passes make 3072 keyed posts, six times what the queue holds. Only pass 1000
    // is a multiple of 1000, so there is one clock entry.
    for (int i = 1; i <= 3 * static_cast<int>(cMaxQueueSize); ++i) {
        // The address of the variable is the key; its value plays no part.
        visual.PostReplacing(&cars, [&, i] { ran.push_back("cars " + std::to_string(i)); });
        if (i % 1000 == 0)
            visual.Post([&, i] { ran.push_back("clock " + std::to_string(i)); });
        visual.PostReplacing(&laps, [&, i] { ran.push_back("laps " + std::to_string(i)); });
    }
    EXPECT_EQ(visual.GetQueue().GetQueueSize(), 3u);
    EXPECT_EQ(gui.Pump(4), 4);
    EXPECT_TRUE(visual.WaitUntilIdle(cIdleTimeoutMs));
    // Cars and laps took their places in pass 1 and kept them through each replacement, so they
    // run before the clock of pass 1000 but with the text of the last pass.
    EXPECT_EQ(ran, (std::vector<std::string>{"busy", "cars 1536", "laps 1536", "clock 1000"}));
    EXPECT_EQ(GetAssertionReportCount(), 0);
    EXPECT_TRUE(folder.Reports().empty());
}
