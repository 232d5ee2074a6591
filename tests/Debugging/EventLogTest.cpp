/*
 * Checks a fixed-size ring of events and the text log built on it: which entries survive once the
 * ring is full, where long texts are cut, and what a dump prints. Entries go in through the add
 * calls and come back as an array from CopyOut or as a file from Dump, which is closed before it
 * is read. Each test builds its own logs, so none depends on another.
 */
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
    // A pair written together keeps its order across the end of the ring.
    log.Add({9}, {10});
    // Twelve values have now gone into five places, so 8 to 12 remain and out[i] holds i + 8.
    log.Add({11}, {12});
    Numbered out[5];
    ASSERT_TRUE(log.CopyOut(out, 5));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i].value, i + 8);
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
    // The one text added comes out last, at index 3, because the unused entries fill the front. Of
    // its 600 characters 511 remain.
    EXPECT_EQ(std::string(entries[3].text), std::string(511, 'x'));

    StringEventLogEntry zeroTime;
    // A time of 0 marks an entry as unused, so Dump leaves this text out although it was added.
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

TEST(StringEventLog, NumbersFormattedWhenReadGiveTheTextsOfAnImmediateAdd)
{
    StringEventLog<3> later("Later");
    StringEventLog<3> now("Now");
    const char* format = "Car %i. Hit time %i. Start %i. Last %i. Hit %i";
    // Six entries go into each ring of three, so only the round with i = 3 stays, followed by the
    // two added below. The smallest int is written as -2147483647 - 1 because 2147483648 does not
    // fit an int.
    for (int i = 0; i < 4; ++i) {
        later.AddNumbers(format, i + 1, -i * 1000, 2147483647, -2147483647 - 1, i);
        now.Add(format, i + 1, -i * 1000, 2147483647, -2147483647 - 1, i);
    }
    later.Add("plain %s", "text");
    now.Add("plain %s", "text");
    later.AddNumbers("one number: %i", 7);
    now.Add("one number: %i", 7);
    StringEventLogEntry fromLater[3];
    StringEventLogEntry fromNow[3];
    ASSERT_TRUE(later.CopyOut(fromLater, 3));
    ASSERT_TRUE(now.CopyOut(fromNow, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_STREQ(fromLater[i].text, fromNow[i].text) << i;
    EXPECT_STREQ(fromLater[0].text, "Car 4. Hit time -3000. Start 2147483647. Last -2147483648. Hit 3");
    EXPECT_STREQ(fromLater[2].text, "one number: 7");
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
