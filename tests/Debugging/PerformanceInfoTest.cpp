/*
 * Feeds scripted processor readings to the performance sampler and checks the history it dumps. A
 * sample is worked out against the reading before it, so the first gives no line. The sampler is a
 * single shared object, so each test sets its own reader before calling Initialise.
 */
#include <gtest/gtest.h>

#include "Debugging/PerformanceInfo.h"
#include "ReportTestSupport.h"

namespace {
PerformanceInfo::Reading g_readings[3];
int g_next = 0;
PerformanceInfo::Reading Scripted()
{
    return g_readings[g_next++ % 3];
}

std::string History(PerformanceInfo& info, const ReportFolder& folder)
{
    FILE* file = std::fopen(folder.Folder().File("perf.txt").c_str(), "w");
    info.Dump(file);
    std::fclose(file);
    std::string text = ReportFolder::Read(folder.Folder().File("perf.txt"));
    return text.substr(text.find("---- Performance History ----"));
}
}

TEST(PerformanceInfo, FirstSampleRecordsNothingAndZeroElapsedIsSkipped)
{
    ReportFolder folder;
    PerformanceInfo& info = PerformanceInfo::Get();
    // 1 s apart with 0.25 s idle: 75 % busy; then a reading with no elapsed time.
    g_readings[0] = {1000000, 10000000, true};
    g_readings[1] = {3500000, 20000000, true};
    g_readings[2] = {3600000, 20000000, true};
    info.SetReaderForTesting(Scripted);
    info.Initialise(0);
    info.ResetForTesting();
    // Set back after Initialise, so that the first Sample gets g_readings[0] even if Initialise
    // took readings.
    g_next = 0;
    ASSERT_EQ(info.GetSource(), 1);

    info.Sample();
    EXPECT_EQ(History(info, folder), "---- Performance History ----\n\n   Time        CPU_Usage\n\n");
    // 2500000 idle out of 10000000 elapsed leaves 75 % busy. The third reading has the same time
    // as the second and adds no line, so the four line ends of the empty history become five.
    info.Sample();
    info.Sample();
    std::string history = History(info, folder);
    EXPECT_NE(history.find("     75\n"), std::string::npos);
    EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 5);
}

TEST(PerformanceInfo, WithoutASourceTheHistorySaysSo)
{
    ReportFolder folder;
    PerformanceInfo& info = PerformanceInfo::Get();
    info.SetReaderForTesting([] { return PerformanceInfo::Reading(); });
    info.Initialise(8);
    EXPECT_EQ(info.GetSource(), 0);
    EXPECT_NE(History(info, folder).find("No performance info available\n"), std::string::npos);
}
