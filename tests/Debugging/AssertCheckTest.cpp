/*
 * Checks the reports that failed assertions write: their contents, the order of their sections,
 * their file names and the limit of 20. A ReportFolder at the start of a test holds its reports,
 * and the counts expected below take the numbering to start again with it. A ManualClock holds the
 * time still where file names matter, because a name is made of the time stamp and a running
 * number. The last two tests check version texts and the codes for Windows versions.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Platform/PlatformThread.h"
#include "ReportTestSupport.h"
#include "support/ManualClock.h"

TEST(AssertCheck, PassingCheckWritesNothingAndReturnsTheCondition)
{
    ReportFolder folder;
    EXPECT_TRUE(KVT_ASSERT(1 + 1 == 2));
    EXPECT_FALSE(KVT_ASSERT_MSG(1 + 1 == 3, "arithmetic"));
    // Two checks ran but the count is 1: the true condition added no report, the false one did.
    EXPECT_EQ(GetAssertionReportCount(), 1);
    ASSERT_EQ(folder.Reports().size(), 1u);
}

TEST(AssertCheck, ReportHasHeadLinesAndSectionsInOrder)
{
    ReportFolder folder;
    ThreadDatabase::GetOrCreate()->ClearForTesting(); // room for this test's thread
    Mutex mutex("ReportTestMutex", true);
    // The thread has ended before the report is written, yet its name must still be listed.
    CreateNamedThread("ReportTestThread", [] {})->Join();
    SetReportSectionWriter(ReportSection::Settings, [](FILE* file) { std::fprintf(file, "\n---- Settings ----\n\n"); });
    AssertCheck(false, "x == 1", "Widget.cpp", 42, "extra");
    SetReportSectionWriter(ReportSection::Settings, nullptr);

    ASSERT_EQ(folder.Reports().size(), 1u);
    std::string text = ReportFolder::Read(folder.Reports()[0]);
    // A search backwards from position 0 can match at 0 alone, so this asks whether the text
    // starts with these lines.
    EXPECT_EQ(
        text.rfind("Assertion: x == 1.\nFile:      Widget.cpp.\nLine:      42.\nString:    extra.\n\nThread ID: 0x", 0),
        0u);
    const char* sections[] = {
        "---- Application Info ----",    "---- System Info ----",    "---- Settings ----",    "---- Stack Trace ----",
        "---- Thread Database ----",     "---- Mutex Database ----", "---- Mutex Trace ----", "---- Memory Status ----",
        "---- Performance History ----", "---- Exception Log ----"};
    size_t position = 0;
    for (const char* section : sections) {
        // The search starts where the last heading was found, so a heading that stands too early
        // is missed and the order is checked too.
        size_t found = text.find(section, position);
        ASSERT_NE(found, std::string::npos) << section;
        position = found;
    }
    EXPECT_NE(text.find("   Zorvel Version  2025.1.0.0\n"), std::string::npos);
    EXPECT_NE(text.find(". ReportTestMutex.\n"), std::string::npos);
    EXPECT_NE(text.find(". ReportTestThread.\n"), std::string::npos);
    EXPECT_NE(text.find("---- Mutex Trace (ReportTestMutex) ----"), std::string::npos);
}

TEST(AssertCheck, ReportWithoutRegistriesLeavesTheirSectionsOut)
{
    // Only a fresh process has no thread registry and no mutex: the "threadsafe" style runs the
    // statement in a new run of this program that starts with this test, whatever ran before here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child answers through its exit code, 0 when all checks hold. Otherwise it prints the
    // report, and it flushes stderr itself because _Exit ends the process without the usual
    // cleanup.
    EXPECT_EXIT(
        {
            ReportFolder folder;
            bool fresh = ThreadDatabase::Get() == nullptr && MutexDatabase::Get() == nullptr;
            WriteAssertionReport("Main.cpp", 7, "", "Forced Dump", false);
            std::string text = ReportFolder::Read(folder.Reports().at(0));
            const bool ok = fresh && text.find("Thread Database") == std::string::npos &&
                            text.find("Mutex Database") == std::string::npos &&
                            text.find("Stack Trace") == std::string::npos &&
                            text.find("---- Exception Log ----") != std::string::npos &&
                            text.find("String:    Forced Dump.\n") != std::string::npos;
            if (!ok)
                std::fprintf(stderr, "fresh=%d, report:\n%s\n", fresh, text.c_str());
            std::fflush(stderr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AssertCheck, AtMostTwentyReportsAndABurstInOneSecondReplacesNone)
{
    ReportFolder folder;
    // The burst shares one time stamp.
    ManualClock clock;
    clock.SetLocalNow(2025, 4, 3, 13, 5, 2);
    // All six names share the stamp 20250403.130502 and differ in the number from 0 to 5. Finding
    // line i in file i shows that no report replaced another.
    for (int i = 0; i < 6; ++i)
        AssertCheck(false, "false", "Burst.cpp", i, "burst");
    ASSERT_EQ(folder.Reports().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const std::string text =
            ReportFolder::Read(folder.Folder().Path() + "dump.20250403.130502." + std::to_string(i) + ".dmp");
        EXPECT_NE(text.find("Line:      " + std::to_string(i) + ".\n"), std::string::npos) << i;
    }

    // Six reports exist, so 14 of these 19 still fit and the other 5 write nothing; the count
    // stops at 20 instead of going on to 25.
    for (int i = 0; i < 19; ++i)
        AssertCheck(false, "false", "Burst.cpp", 100 + i, "more");
    EXPECT_EQ(GetAssertionReportCount(), 20);
    EXPECT_EQ(folder.Reports().size(), 20u);
}

// Each thread takes its report's number before writing it, so a crowd failing at once stays
// within the limit, and none of them waits for a number it cannot have.
TEST(AssertCheck, ManyThreadsFailingAtOnceWriteNoMoreThanTwentyReports)
{
    ReportFolder folder;
    constexpr int cThreads = 64;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<ThreadHandle> threads;
    for (int i = 0; i < cThreads; ++i)
        threads.push_back(StartPlatformThread("ReportCrowd" + std::to_string(i), [&, i] {
            // The threads count themselves in and wait for go, so that the 64 failures fall close
            // together. The 30 second limits keep a thread that does not start from hanging the
            // test.
            ++ready;
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!go && std::chrono::steady_clock::now() < limit)
                std::this_thread::yield();
            AssertCheck(false, "false", "Crowd.cpp", i, "at once");
        }));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (ready < cThreads && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    go = true;
    // Joining comes before the counting because reports may still be being written until then.
    for (ThreadHandle& thread : threads)
        thread->Join();
    EXPECT_EQ(folder.Reports().size(), 20u);
    EXPECT_EQ(GetAssertionReportCount(), 20);
}

// A link under a report's name is never written through: the report takes the next number.
TEST(AssertCheck, AReportNeverWritesThroughALink)
{
    ReportFolder folder;
    ManualClock clock;
    clock.SetLocalNow(2025, 4, 3, 13, 5, 2);
    TempFolder elsewhere;
    const std::string victim = elsewhere.File("victim.txt");
    std::ofstream(victim) << "keep me";
    const std::string first = folder.Folder().File("dump.20250403.130502.0.dmp");
    std::filesystem::create_symlink(victim, first);
    // This link points to a file that does not exist. An existence check that follows links would
    // call the name free, and writing there would create nothing.txt.
    std::filesystem::create_symlink(elsewhere.File("nothing.txt"), folder.Folder().File("dump.20250403.130502.1.dmp"));
    char path[1100];
    // Numbers 0 and 1 are held by links, so 2 is next. Asking for the path does not use it up: the
    // report below goes to this same path.
    GetAssertionReportPath(path, sizeof(path));
    EXPECT_EQ(std::string(path), folder.Folder().File("dump.20250403.130502.2.dmp"));

    AssertCheck(false, "false", "Planted.cpp", 9, "");
    EXPECT_EQ(ReportFolder::Read(victim), "keep me");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.File("nothing.txt")));
    EXPECT_TRUE(std::filesystem::is_symlink(first));
    EXPECT_NE(ReportFolder::Read(path).find("File:      Planted.cpp.\n"), std::string::npos);
    EXPECT_EQ(GetAssertionReportCount(), 1);
}

TEST(ProgramVersion, ShortTextDropsZeroReleaseAndBuild)
{
    // A zero release is dropped when the build is zero too: release 0 with build 3 gives
    // 2025.1.0.3, while release 2 with build 0 gives 2025.1.2.
    struct Case
    {
        int release, build;
        bool withV;
        const char* expected;
    } cases[] = {{0, 0, true, "v2025.1"}, {0, 3, false, "2025.1.0.3"}, {2, 0, false, "2025.1.2"}};
    for (const Case& c : cases) {
        char text[32];
        ProgramVersion(2025, 1, c.release, c.build).GetShortText(c.withV, text, sizeof(text));
        EXPECT_STREQ(text, c.expected);
    }
    char full[32];
    ProgramVersion::Get().GetText(true, full, sizeof(full));
    EXPECT_STREQ(full, "v2025.1.0.0");
}

TEST(SystemInfo, WindowsVersionCodesFollowTheTable)
{
    EXPECT_EQ(SystemInfo::VersionCodeFor(6, 3, 2), 11);
    EXPECT_STREQ(SystemInfo::GetOsName(11), "Windows 8+");
    EXPECT_EQ(SystemInfo::VersionCodeFor(10, 0, 2), 12);
    // Version 4.0 has two codes, told apart by the third number.
    EXPECT_EQ(SystemInfo::VersionCodeFor(4, 0, 1), 1);
    EXPECT_EQ(SystemInfo::VersionCodeFor(4, 0, 2), 5);
    EXPECT_EQ(SystemInfo::VersionCodeFor(2, 0, 0), 0);
}
