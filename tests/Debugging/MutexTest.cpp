/*
 * Exercises the mutex wrapper, its scoped lock and the registry that lists mutexes and their
 * events. Results are read in three ways: from return values and the owner, from dumps written to
 * a file and read back, and from the report files that a refused unlock or a timed-out wait leaves
 * in the test's folder. A ReportFolder comes first in each test because it also sets the assertion
 * count back to zero.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "Debugging/Mutex.h"
#include "Platform/PlatformTime.h"
#include "ReportTestSupport.h"

namespace {
int CountOf(const std::string& text, const std::string& what)
{
    int count = 0;
    // The search resumes one character after the last hit, so overlapping hits count: "aa" is
    // found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string DumpOf(Mutex& mutex)
{
    TempFolder folder;
    FILE* file = std::fopen(folder.File("trace.txt").c_str(), "w");
    mutex.DumpTrace(file);
    std::fclose(file);
    return ReportFolder::Read(folder.File("trace.txt"));
}
}

TEST(Mutex, RecursiveLockKeepsOwnerUntilLastUnlock)
{
    ReportFolder folder;
    Mutex mutex("RecursiveMutex", true);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mutex.Lock(), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(mutex.Unlock());
        EXPECT_EQ(mutex.GetOwner(), GetCurrentThreadId());
    }
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_EQ(mutex.GetOwner(), 0u);
    std::string trace = DumpOf(mutex);
    EXPECT_EQ(CountOf(trace, "LK TRY "), 3);
    EXPECT_EQ(CountOf(trace, "LK OK  "), 3);
    EXPECT_EQ(CountOf(trace, "UN OK  "), 3);
    EXPECT_TRUE(folder.Reports().empty());
}

TEST(Mutex, UnlockByAnotherThreadIsRefusedAndReported)
{
    ReportFolder folder;
    Mutex mutex("SharedMutex", true);
    ASSERT_EQ(mutex.Lock(), 0);
    // Starts as true so that the false checked below can only come from Unlock.
    bool released = true;
    std::thread other([&] { released = mutex.Unlock(); });
    other.join();
    EXPECT_FALSE(released);
    EXPECT_EQ(mutex.GetOwner(), GetCurrentThreadId());
    EXPECT_EQ(folder.Reports().size(), 1u);
    EXPECT_NE(folder.AllReports().find("Locked by thread"), std::string::npos);
    EXPECT_TRUE(mutex.Unlock());
}

TEST(Mutex, LockHeldElsewhereTimesOutAfterThreeSecondsWithOneReport)
{
    ReportFolder folder;
    Mutex mutex("BusyMutex", true);
    std::promise<void> locked, release;
    std::future<void> released = release.get_future();
    std::thread holder([&] {
        mutex.Lock();
        locked.set_value();
        // The wait outlasts the three seconds under test, and its limit lets the thread end even
        // if release is never set.
        released.wait_for(std::chrono::seconds(10));
        mutex.Unlock();
    });
    // EXPECT and not ASSERT: returning here would destroy holder while it is still joinable, which
    // ends the program.
    EXPECT_EQ(locked.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    auto start = std::chrono::steady_clock::now();
    {
        MutexLock lock(mutex);
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_NE(mutex.GetOwner(), GetCurrentThreadId());
    } // must not unlock (and report) a lock it never got
    auto waited = std::chrono::steady_clock::now() - start;
    release.set_value();
    holder.join();

    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
    auto reports = folder.Reports();
    ASSERT_EQ(reports.size(), 1u);
    std::string text = ReportFolder::Read(reports[0]);
    EXPECT_NE(text.find("Wait on mutex 0x"), std::string::npos);
    EXPECT_NE(text.find(". BusyMutex.\n"), std::string::npos);
    EXPECT_NE(text.find("LK FAIL"), std::string::npos);
}

TEST(MutexLock, CountsWhatItHolds)
{
    ReportFolder folder;
    Mutex mutex("ScopedMutex", true);
    {
        MutexLock lock(mutex);
        lock.Unlock();
        EXPECT_EQ(mutex.GetOwner(), 0u);
        // The lock is held again from here, so the destructor releases it once and the count goes
        // from 1 to 0.
        lock.Lock();
        EXPECT_EQ(mutex.GetLockCount(), 1);
    }
    EXPECT_EQ(mutex.GetOwner(), 0u);
    EXPECT_EQ(mutex.GetLockCount(), 0);
    EXPECT_TRUE(folder.Reports().empty());
}

TEST(MutexDatabase, FiftyFirstMutexWorksButIsNotListed)
{
    ReportFolder folder;
    std::vector<std::unique_ptr<Mutex>> mutexes;
    // Other mutexes of the program may hold places already, so the loop runs until the registry
    // reports that it is full; the last one made is the one turned away.
    for (int i = 0; i < 60 && GetAssertionReportCount() == 0; ++i)
        mutexes.push_back(std::make_unique<Mutex>(("Numbered" + std::to_string(i)).c_str(), true));
    Mutex& last = *mutexes.back();
    EXPECT_EQ(last.Lock(), 0);
    EXPECT_TRUE(last.Unlock());
    EXPECT_EQ(GetAssertionReportCount(), 1); // the registry-full check

    FILE* file = std::fopen(folder.Folder().File("db.txt").c_str(), "w");
    MutexDatabase::Get()->Dump(file);
    std::fclose(file);
    std::string text = ReportFolder::Read(folder.Folder().File("db.txt"));
    EXPECT_EQ(CountOf(text, "   Mutex Handle 0x"), cMaxNoMutexes);
    // The dots around the label make the match exact: Numbered4 would otherwise be found inside
    // Numbered49.
    EXPECT_EQ(text.find(std::string(". ") + last.GetLabel() + ".\n"), std::string::npos);
}

TEST(MutexDatabase, TraceKeepsTheNewest400Events)
{
    ReportFolder folder;
    Mutex mutex("TracedMutex", true);
    // Each round records three events, LK TRY, LK OK and UN OK, so 150 rounds give 450 and
    // overflow the 400 kept.
    for (int i = 0; i < 150; ++i) {
        mutex.Lock();
        mutex.Unlock();
    }
    FILE* file = std::fopen(folder.Folder().File("db.txt").c_str(), "w");
    MutexDatabase::Get()->Dump(file);
    std::fclose(file);
    std::string text = ReportFolder::Read(folder.Folder().File("db.txt"));
    std::string combined = text.substr(0, text.find("---- Mutex Trace (")); // the combined trace only
    // Drops the text in front, as the handles in the mutex list contain 0x too. Each event prints
    // three such values, hence 400 * 3.
    combined = combined.substr(combined.find("---- Mutex Trace ----"));
    EXPECT_EQ(CountOf(combined, "0x"), 400 * 3);
}
