#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "ReportTestSupport.h"
#include "support/ManualClock.h"

TEST(AssertCheck, PassingCheckWritesNothingAndReturnsTheCondition)
{
    ReportFolder folder;
    EXPECT_TRUE(KVT_ASSERT(1 + 1 == 2));
    EXPECT_FALSE(KVT_ASSERT_MSG(1 + 1 == 3, "arithmetic"));
    EXPECT_EQ(GetAssertionReportCount(), 1);
    ASSERT_EQ(folder.Reports().size(), 1u);
}

TEST(AssertCheck, ReportHasHeadLinesAndSectionsInOrder)
{
    ReportFolder folder;
    ThreadDatabase::GetOrCreate()->ClearForTesting(); // room for this test's thread
    Mutex mutex("ReportTestMutex", true);
    CreateNamedThread("ReportTestThread", [] {})->Join();
    SetReportSectionWriter(ReportSection::Settings, [](FILE* file) { std::fprintf(file, "\n---- Settings ----\n\n"); });
    AssertCheck(false, "x == 1", "Widget.cpp", 42, "extra");
    SetReportSectionWriter(ReportSection::Settings, nullptr);

    ASSERT_EQ(folder.Reports().size(), 1u);
    std::string text = ReportFolder::Read(folder.Reports()[0]);
    EXPECT_EQ(
        text.rfind("Assertion: x == 1.\nFile:      Widget.cpp.\nLine:      42.\nString:    extra.\n\nThread ID: 0x", 0),
        0u);
    const char* sections[] = {
        "---- Application Info ----",    "---- System Info ----",    "---- Settings ----",    "---- Stack Trace ----",
        "---- Thread Database ----",     "---- Mutex Database ----", "---- Mutex Trace ----", "---- Memory Status ----",
        "---- Performance History ----", "---- Exception Log ----"};
    size_t position = 0;
    for (const char* section : sections) {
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

TEST(AssertCheck, AtMostTwentyReportsAndTheSixthInOneSecondReplacesNumberFour)
{
    ReportFolder folder;
    // The burst shares one time stamp.
    ManualClock clock;
    clock.SetLocalNow(2025, 4, 3, 13, 5, 2);
    for (int i = 0; i < 6; ++i)
        AssertCheck(false, "false", "Burst.cpp", i, "burst");
    auto reports = folder.Reports();
    ASSERT_EQ(reports.size(), 5u);
    std::string fourth;
    for (const auto& name : reports)
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".4.dmp") == 0)
            fourth = ReportFolder::Read(name);
    EXPECT_NE(fourth.find("Line:      5.\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder.Folder().Path() + "/dump.20250403.130502.4.dmp"));

    for (int i = 0; i < 19; ++i)
        AssertCheck(false, "false", "Burst.cpp", 100 + i, "more");
    EXPECT_EQ(GetAssertionReportCount(), 20);
}

TEST(ProgramVersion, ShortTextDropsZeroReleaseAndBuild)
{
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
    EXPECT_EQ(SystemInfo::VersionCodeFor(4, 0, 1), 1);
    EXPECT_EQ(SystemInfo::VersionCodeFor(4, 0, 2), 5);
    EXPECT_EQ(SystemInfo::VersionCodeFor(2, 0, 0), 0);
}
