#include <gtest/gtest.h>

#include <string>

#include "Debugging/EventLog.h"
#include "ReportTestSupport.h"

namespace {
struct Numbered
{
    int value = 0;
};
}

TEST(EventLog, KeepsTheNewestNOldestFirst)
{
    EventLog<Numbered, 5> log;
    for (int i = 1; i <= 8; ++i)
        log.Add({i});
    Numbered out[5];
    ASSERT_TRUE(log.CopyOut(out, 5));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i].value, i + 4);
    Numbered tooShort[4];
    EXPECT_FALSE(log.CopyOut(tooShort, 4));
}

TEST(StringEventLog, CutsLongTextsAndSkipsUnusedEntries)
{
    TempFolder folder;
    StringEventLog<4> log("Usb");
    log.Add("%s", std::string(600, 'x').c_str());
    StringEventLogEntry entries[4];
    ASSERT_TRUE(log.GetLog().CopyOut(entries, 4));
    EXPECT_EQ(std::string(entries[3].text), std::string(511, 'x'));

    StringEventLogEntry zeroTime;
    zeroTime.time = 0;
    std::snprintf(zeroTime.text, sizeof(zeroTime.text), "first tick");
    log.GetLog().Add(zeroTime);
    log.Add("port %i opened", 3);

    FILE* file = std::fopen(folder.File("log.txt").c_str(), "w");
    log.Dump(file);
    std::fclose(file);
    std::string text = ReportFolder::Read(folder.File("log.txt"));
    EXPECT_EQ(text.rfind("\n---- Usb Event Log ----\n\n   Time        Event\n", 0), 0u);
    EXPECT_NE(text.find("    port 3 opened\n"), std::string::npos);
    EXPECT_EQ(text.find("first tick"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST(StringEventLog, EmptyLogDumpsHeadingsOnly)
{
    TempFolder folder;
    StringEventLog<3> log("Printer");
    FILE* file = std::fopen(folder.File("log.txt").c_str(), "w");
    log.Dump(file);
    std::fclose(file);
    EXPECT_EQ(ReportFolder::Read(folder.File("log.txt")), "\n---- Printer Event Log ----\n\n   Time        Event\n\n");
}
