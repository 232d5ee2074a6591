/*
 * Writes events to the debug trace and reads the file back to check its header, its line layout
 * and where it is put. The log is shared by the whole process, so the trace tests reset it before
 * and after use, and close it before reading so that the text is complete. The last test covers
 * the hook that passes status messages to an installed function.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"
#include "ReportTestSupport.h"

TEST(DebugLog, WholeLinesFromTwoThreadsAndExceptionsAreTraced)
{
    ReportFolder folder;
    ResetDebugLogForTesting();
    std::thread a([] {
        for (int i = 0; i < 50; ++i)
            DebugLog("alpha %i", i);
    });
    std::thread b([] {
        for (int i = 0; i < 50; ++i)
            DebugLog("beta %i", i);
    });
    a.join();
    b.join();
    // Constructing the exception is enough to trace it; it is not thrown. With the 50 lines of
    // each thread this makes 101, and the line sent after closing must not be among them.
    KVTException exception(13);
    CloseDebugLog();
    DebugLog("after close");

    std::istringstream text(ReportFolder::Read(folder.Folder().File("Zorvel_debug.txt")));
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "Time(ms)   ThreadID     Event");
    std::regex shape(
        R"( *\d+   0x[0-9A-F]{8}   (alpha|beta) \d+|.*EXCEPTION\. Type 13 \(Timing hardware is not configured\))");
    int lines = 0;
    while (std::getline(text, line)) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 101);
    ResetDebugLogForTesting();
}

// Whatever holds the trace's name is replaced by a new trace, never written through: a planted
// link, or the hard link an old trace kept under another name shares.
TEST(DebugLog, ALinkUnderTheTracesNameIsNeverWrittenThrough)
{
    for (bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        ReportFolder folder;
        const std::string victim = folder.Folder().File("Zorvel_debug.old.txt");
        std::ofstream(victim) << "keep me";
        const std::string trace = folder.Folder().File("Zorvel_debug.txt");
        if (symbolic)
            std::filesystem::create_symlink(victim, trace);
        else
            std::filesystem::create_hard_link(victim, trace);
        ResetDebugLogForTesting();
        DebugLog("fresh line");
        CloseDebugLog();
        // With a hard link both names share one file, so emptying the trace in place would destroy
        // the victim as well. The name has to be given to a new file instead.
        EXPECT_EQ(ReportFolder::Read(victim), "keep me");
        EXPECT_FALSE(std::filesystem::is_symlink(trace));
        const std::string text = ReportFolder::Read(trace);
        EXPECT_EQ(text.rfind("Time(ms)   ThreadID     Event\n", 0), 0u) << text;
        EXPECT_NE(text.find("fresh line"), std::string::npos);
        ResetDebugLogForTesting();
    }
}

TEST(DebugLog, AnEventWithLineBreaksStaysOnOneLine)
{
    ReportFolder folder;
    ResetDebugLogForTesting();
    // A run of line breaks inside the text becomes one " | ", and breaks at either end vanish. The
    // 600 letters below show that a long event is not cut.
    DebugLog("Platform.ini not read: %s", "File not found\r\n\r\n/home/a/Platform.ini\n");
    DebugLog("\nlibrary %s", std::string(600, 'x').c_str());
    CloseDebugLog();

    std::istringstream text(ReportFolder::Read(folder.Folder().File("Zorvel_debug.txt")));
    std::string line;
    std::vector<std::string> events;
    std::getline(text, line);
    // The cut drops the time and the thread ID: "0x", 8 digits and 3 spaces make the 13
    // characters.
    while (std::getline(text, line))
        events.push_back(line.substr(line.find("0x") + 13));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "Platform.ini not read: File not found | /home/a/Platform.ini");
    EXPECT_EQ(events[1], "library " + std::string(600, 'x'));
    ResetDebugLogForTesting();
}

TEST(DebugLog, BeforeTheFolderIsSetTheTraceGoesToTheCurrentFolder)
{
    TempFolder folder;
    char previous[4096];
    // The working folder belongs to the whole process, so it is kept here and put back before the
    // temporary folder goes.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const std::string previousFolder = ApplicationInfo::Get().GetDirectory();
    ApplicationInfo::Get().SetDirectory("");
    ResetDebugLogForTesting();
    DebugLog("early line");
    CloseDebugLog();
    EXPECT_NE(ReportFolder::Read(folder.File("Zorvel_debug.txt")).find("early line"), std::string::npos);
    ASSERT_EQ(chdir(previous), 0);
    ApplicationInfo::Get().SetDirectory(previousFolder.c_str());
    ResetDebugLogForTesting();
}

TEST(StatusMessageHook, PostsThroughTheInstalledFunctionOnly)
{
    StatusMessageHook::Post("nobody listens"); // no function yet: nothing happens
    std::vector<std::string> posted;
    StatusMessageHook::Install([&](const std::string& text) { posted.push_back(text); });
    StatusMessageHook::PostConnectionState(0);
    StatusMessageHook::PostConnectionState(1);
    StatusMessageHook::PostConnectionState(2);
    // The function holds a reference to posted, so it is removed before the vector goes. The text
    // posted after that must not arrive.
    StatusMessageHook::Install(nullptr);
    StatusMessageHook::Post("after removal");
    EXPECT_EQ(posted, (std::vector<std::string>{"!!! AMB DISCONNECTED !!!", "AMB Reconnected", ""}));
}
