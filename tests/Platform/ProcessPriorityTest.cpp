#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Platform/PlatformThread.h"
#include "Platform/ProcessPriority.h"

namespace {
std::vector<int> ThreadsOfThisProcess()
{
    std::vector<int> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.push_back(std::stoi(entry.path().filename().string()));
    return ids;
}

// The threads whose nice value is not `nice`, as "id:value" texts.
std::vector<std::string> ThreadsNotAt(int nice)
{
    std::vector<std::string> others;
    for (int id : ThreadsOfThisProcess()) {
        errno = 0;
        const int value = GetThreadNice(id);
        if (value == -1 && errno == ESRCH)
            continue; // ended since it was listed
        if (value != nice)
            others.push_back(std::to_string(id) + ":" + std::to_string(value));
    }
    return others;
}

void WaitUntil(const std::atomic<bool>& flag)
{
    while (!flag)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Threads parked until the end of the test, however it ends.
class ParkedThreads
{
public:
    ~ParkedThreads()
    {
        release = true;
        for (std::thread& thread : threads)
            thread.join();
    }
    void Start(std::function<void()> before = nullptr)
    {
        threads.emplace_back([this, before = std::move(before)] {
            if (before)
                before();
            WaitUntil(release);
        });
    }

    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
};
} // namespace

// A lower priority (a higher nice value) needs no privilege, so it shows the raise to any user;
// giving it back does need one.
TEST(ProcessPriorityTest, EveryThreadRunningOrStartedLaterIsRaisedAndGivenBack)
{
    const int before = GetThreadNice();
    const int raisedNice = std::min(before + 5, 19);
    ASSERT_LT(before, raisedNice);

    // A thread that keeps starting threads while the raise walks the task list: a thread it
    // makes just before it is raised itself starts at the old value.
    ParkedThreads spawned;
    std::atomic<bool> stopSpawning{false};
    std::atomic<int> spawnCount{0};
    std::thread spawner([&] {
        while (!stopSpawning && spawnCount < 400) {
            spawned.Start();
            ++spawnCount;
        }
    });
    while (spawnCount < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A thread that runs before the raise and is later asked to start one of its own.
    // Its child is joined after it (declared before), which last touched the list.
    ParkedThreads children;
    ParkedThreads early;
    std::atomic<bool> makeChild{false};
    std::atomic<int> childNice{-100};
    early.Start([&] {
        // A test that ends early releases it without a child.
        while (!makeChild && !early.release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (makeChild)
            children.Start([&] { childNice = GetThreadNice(); });
    });

    ProcessPriority priority(raisedNice);
    std::string error;
    const bool raised = priority.Raise(error);
    stopSpawning = true;
    spawner.join();
    ASSERT_TRUE(raised) << error;
    EXPECT_TRUE(priority.IsRaised());
    std::printf("%d threads started by the spawner\n", spawnCount.load());
    const std::vector<std::string> notRaised = ThreadsNotAt(raisedNice);
    EXPECT_TRUE(notRaised.empty()) << notRaised.size() << " threads, e.g. " << notRaised.front();

    // Threads started later, by a thread that ran before the raise and by this one, ours or not.
    makeChild = true;
    while (childNice == -100)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(childNice, raisedNice);
    std::atomic<int> platformNice{-100};
    ThreadHandle platform = StartPlatformThread("PriorityTest", [&] { platformNice = GetThreadNice(); });
    ASSERT_TRUE(platform);
    platform->Join();
    EXPECT_EQ(platformNice, raisedNice);

    // A thread that sets a lower priority of its own after the raise keeps it.
    const int lowered = raisedNice + 1;
    std::atomic<int> loweredId{0};
    ParkedThreads lowering;
    if (lowered <= 19) {
        lowering.Start([&] {
            ::setpriority(PRIO_PROCESS, 0, lowered);
            loweredId = static_cast<int>(::gettid());
        });
        while (loweredId == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const bool restored = priority.Restore();
    EXPECT_FALSE(priority.IsRaised());
    if (!restored)
        GTEST_SKIP() << "giving a priority back needs the privilege to raise it";
    std::vector<std::string> kept;
    if (loweredId != 0)
        kept.push_back(std::to_string(loweredId) + ":" + std::to_string(lowered));
    EXPECT_EQ(ThreadsNotAt(before), kept);
}
