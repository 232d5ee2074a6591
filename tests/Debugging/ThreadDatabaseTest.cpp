/*
 * Checks the registry of named threads, the shutdown request that stops them and the run-once
 * helper. Threads created by name stay listed after they end, so the registry carries over between
 * tests, and so does the shutdown request. One test therefore clears the registry first and
 * another clears the request last.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Debugging/ThreadDatabase.h"
#include "ReportTestSupport.h"

namespace {
std::string DumpRegistry(const ReportFolder& folder)
{
    FILE* file = std::fopen(folder.Folder().File("threads.txt").c_str(), "w");
    ThreadDatabase::Get()->Dump(file);
    std::fclose(file);
    return ReportFolder::Read(folder.Folder().File("threads.txt"));
}
}

TEST(ThreadDatabase, TwentyFirstThreadRunsUnregisteredAndLongNamesAreCut)
{
    ReportFolder folder;
    ThreadDatabase::GetOrCreate()->ClearForTesting(); // the other tests' threads stay registered
    std::atomic<int> ran{0};
    std::vector<ThreadHandle> threads;
    threads.push_back(CreateNamedThread("AVeryLongThreadNameIndeed", [&] { ++ran; }));
    // The long name and Worker1 to Worker19 take the 20 places; Worker20 still runs but is not
    // listed, and that gives the single report. The long name keeps 19 characters.
    for (int i = 1; i < 21; ++i)
        threads.push_back(CreateNamedThread(("Worker" + std::to_string(i)).c_str(), [&] { ++ran; }));
    for (auto& thread : threads)
        thread->Join();

    EXPECT_EQ(ran.load(), 21);
    EXPECT_EQ(ThreadDatabase::Get()->GetCount(), cMaxNoThreads);
    std::string text = DumpRegistry(folder);
    EXPECT_NE(text.find(". AVeryLongThreadName.\n"), std::string::npos);
    EXPECT_NE(text.find(". Worker19.\n"), std::string::npos);
    EXPECT_EQ(text.find("Worker20"), std::string::npos);
    EXPECT_EQ(GetAssertionReportCount(), 1);
}

TEST(ThreadDatabase, SuspendAllThreadsStopsWorkersAtTheirNextCheck)
{
    std::atomic<bool> stopped{false};
    ThreadHandle worker = CreateNamedThread("Looper", [&] {
        while (!IsShutdownRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopped = true;
    });
    // No thread was made for this entry, so SuspendAllThreads has to cope with one that was given
    // only null and a number.
    ThreadDatabase::Get()->AddThread("VisualThread", nullptr, 1234);
    SuspendAllThreads();
    worker->Join();
    EXPECT_TRUE(stopped);
    // The request is shared by the whole program; left set, it would stop such loops in later
    // tests at their first check.
    ClearShutdownForTesting();
}

TEST(RunOnce, RunsExactlyOnceAcrossThreads)
{
    std::atomic<int> runs{0};
    RunOnce once([&] { ++runs; });
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { once.Run(); });
    for (auto& thread : threads)
        thread.join();
    // A late call, after the race is over, must also leave the count at 1.
    once.Run();
    EXPECT_EQ(runs.load(), 1);
}
