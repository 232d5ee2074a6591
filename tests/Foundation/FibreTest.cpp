#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/Fibre.h"
#include "Platform/PlatformTime.h"
#include "support/TestGuiRunner.h"
#include "../Debugging/ReportTestSupport.h"

namespace {
// Records its number into a shared list when run, then deletes itself as items do.
struct RecordingFibre : Fibre
{
    RecordingFibre(int number, std::vector<int>* out, std::mutex* mutex, std::atomic<int>* busy)
        : Fibre(&RecordingFibre::Run), number(number), out(out), mutex(mutex), busy(busy)
    {
    }
    static void Run(Fibre* fibre)
    {
        auto* self = static_cast<RecordingFibre*>(fibre);
        EXPECT_EQ(self->busy->fetch_add(1), 0); // one at a time
        {
            std::lock_guard<std::mutex> lock(*self->mutex);
            self->out->push_back(self->number);
        }
        self->busy->fetch_sub(1);
        delete self;
    }
    int number;
    std::vector<int>* out;
    std::mutex* mutex;
    std::atomic<int>* busy;
};

bool WaitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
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
                posted.push_back(t * 100 + i);
                queue.Post(new RecordingFibre(t * 100 + i, &ran, &mutex, &busy));
            }
        });
    for (auto& poster : posters)
        poster.join();
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return ran.size() == posted.size();
    }));
    EXPECT_EQ(ran, posted);
    EXPECT_TRUE(folder.Reports().empty());
}

TEST(FibreThread, ItemPostingToItsOwnQueueRunsAfterIt)
{
    FibreThread queue("SelfPostingQueue");
    std::vector<int> ran;
    std::mutex mutex;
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
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return ran.size() == 3;
    }));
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
    std::atomic<bool> release{false};
    struct Gate : Fibre
    {
        explicit Gate(std::atomic<bool>* r) : Fibre(&Gate::Run), r(r) {}
        static void Run(Fibre* fibre)
        {
            auto* self = static_cast<Gate*>(fibre);
            while (!*self->r)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            delete self;
        }
        std::atomic<bool>* r;
    };
    queue.Post(new Gate(&release));
    ASSERT_TRUE(WaitFor([&] { return queue.GetQueueSize() == 0; }));
    for (int i = 0; i < 513; ++i)
        queue.Post(new RecordingFibre(i, &ran, &mutex, &busy));
    EXPECT_EQ(GetAssertionReportCount(), 1);
    release = true;
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(mutex);
        return ran.size() == 513;
    }));
    EXPECT_EQ(ran.back(), 512);
}

TEST(VisualThread, PostedMethodsRunOnTheGuiThreadInOrderAfterThePosterReturned)
{
    TestGuiRunner gui;
    VisualThread visual;
    EXPECT_FALSE(visual.AmOnVisualThread());
    visual.SetGuiThreadId(GetCurrentThreadId());
    EXPECT_TRUE(visual.AmOnVisualThread());

    std::vector<int> ran;
    std::atomic<bool> posterReturned{false};
    std::atomic<bool> ranOnGui{true};
    std::thread worker([&] {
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
    worker.join();
    EXPECT_EQ(gui.Pump(5), 5);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(ranOnGui);
    EXPECT_FALSE(workerSeesGui);
}
