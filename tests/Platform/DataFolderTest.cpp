#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/resource.h>

#include "Platform/DataFolder.h"
#include "Platform/ProcessPriority.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
// Sets a variable for the scope, restoring it after.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(DataFolderTest, FoldersFollowTheXdgVariablesWithTheUsualDefaults)
{
    ScopedVariable home("HOME", "/home/club");
    struct Case
    {
        const char* value;
        const char* config;
        const char* state;
    } cases[] = {
        {"/xdg", "/xdg/Zorvel/", "/xdg/Zorvel/"},
        {"/xdg/", "/xdg/Zorvel/", "/xdg/Zorvel/"},
        {nullptr, "/home/club/.config/Zorvel/", "/home/club/.local/state/Zorvel/"},
        {"", "/home/club/.config/Zorvel/", "/home/club/.local/state/Zorvel/"},
        // A relative path is invalid by the rules and ignored.
        {"relative", "/home/club/.config/Zorvel/", "/home/club/.local/state/Zorvel/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedVariable config("XDG_CONFIG_HOME", c.value);
        ScopedVariable state("XDG_STATE_HOME", c.value);
        ScopedVariable data("XDG_DATA_HOME", c.value);
        EXPECT_EQ(GetConfigFolder(), c.config);
        EXPECT_EQ(GetStateFolder(), c.state);
        EXPECT_EQ(GetUserDataFolder(),
                  c.value && c.value[0] == '/' ? std::string(c.config) : "/home/club/.local/share/Zorvel/");
    }
}

class FolderMoveTest : public ::testing::Test
{
protected:
    std::string Old(const std::string& name) { return m_root.Path() + "old/" + name; }
    std::string Config(const std::string& name) { return m_root.Path() + "config/" + name; }
    std::string State(const std::string& name) { return m_root.Path() + "state/" + name; }
    FolderMoveResult Move()
    {
        return MoveOldDataFiles(m_root.Path() + "old/", m_root.Path() + "config/", m_root.Path() + "state/");
    }
    TempFolder m_root;
};

TEST_F(FolderMoveTest, EachFileGoesToItsFolderOnceAndOthersStay)
{
    Write(Old("Zorvel.ini"), "settings");
    Write(Old("Platform.ini"), "ports");
    Write(Old("Zorvel_debug.txt"), "trace");
    Write(Old("dump.20260101.101010.0.dmp"), "report");
    Write(Old("notes.txt"), "mine");

    FolderMoveResult result = Move();
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.moved.size(), 4u);
    EXPECT_EQ(Read(Config("Zorvel.ini")), "settings");
    EXPECT_EQ(Read(Config("Platform.ini")), "ports");
    EXPECT_EQ(Read(State("Zorvel_debug.txt")), "trace");
    EXPECT_EQ(Read(State("dump.20260101.101010.0.dmp")), "report");
    for (const char* name : {"Zorvel.ini", "Platform.ini", "Zorvel_debug.txt", "dump.20260101.101010.0.dmp"})
        EXPECT_FALSE(fs::exists(Old(name))) << name;
    EXPECT_EQ(Read(Old("notes.txt")), "mine");
    EXPECT_FALSE(fs::exists(Config("notes.txt")));

    // The settings written since are never replaced by a second run.
    Write(Config("Zorvel.ini"), "newer");
    result = Move();
    EXPECT_TRUE(result.moved.empty());
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(Read(Config("Zorvel.ini")), "newer");
}

TEST_F(FolderMoveTest, ATakenNameIsNotOverwrittenAndTheOldFileStays)
{
    Write(Old("Zorvel.ini"), "old settings");
    Write(Old("Platform.ini"), "ports");
    Write(Config("Zorvel.ini"), "current settings");

    FolderMoveResult result = Move();
    EXPECT_EQ(result.moved, std::vector<std::string>{"Platform.ini"});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("Zorvel.ini"), std::string::npos);
    EXPECT_EQ(Read(Config("Zorvel.ini")), "current settings");
    EXPECT_EQ(Read(Old("Zorvel.ini")), "old settings");
}

TEST_F(FolderMoveTest, AFailedMoveLosesNothing)
{
    Write(Old("Zorvel_debug.txt"), "trace");
    Write(Old("Zorvel.ini"), "settings");
    // The state folder cannot be made: a file holds its name.
    Write(m_root.Path() + "state", "not a folder");

    FolderMoveResult result = Move();
    EXPECT_EQ(result.moved, std::vector<std::string>{"Zorvel.ini"});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("Zorvel_debug.txt"), std::string::npos);
    EXPECT_EQ(Read(Old("Zorvel_debug.txt")), "trace");
    EXPECT_EQ(Read(Config("Zorvel.ini")), "settings");
    EXPECT_EQ(Read(m_root.Path() + "state"), "not a folder");
}

TEST(DataFolderTest, NoOldFolderMovesNothing)
{
    TempFolder root;
    FolderMoveResult result = MoveOldDataFiles(root.Path() + "missing/", root.Path() + "c/", root.Path() + "s/");
    EXPECT_TRUE(result.moved.empty());
    EXPECT_TRUE(result.problems.empty());
    EXPECT_FALSE(fs::exists(root.Path() + "c"));
}

TEST(DataFolderTest, EnsureUserFoldersRefusesAFileInTheFoldersPlace)
{
    TempFolder root;
    ScopedVariable config("XDG_CONFIG_HOME", (root.Path() + "config").c_str());
    ScopedVariable state("XDG_STATE_HOME", (root.Path() + "state").c_str());
    EXPECT_TRUE(EnsureUserFolders());
    EXPECT_TRUE(fs::is_directory(GetConfigFolder()));
    EXPECT_TRUE(fs::is_directory(GetStateFolder()));
    fs::remove_all(GetStateFolder());
    Write(root.Path() + "state/Zorvel", "");
    EXPECT_FALSE(EnsureUserFolders());
}

TEST(ProcessPriorityTest, RaisedWhereAllowedAndRestoredAfter)
{
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, 0);
    ProcessPriority priority;
    std::string error;
    if (priority.Raise(error)) {
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), ProcessPriority::cRaisedNice);
        EXPECT_TRUE(priority.IsRaised());
    } else {
        // Without the privilege the refusal carries the system's reason and nothing changed.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
    }
    priority.Restore();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
    EXPECT_FALSE(priority.IsRaised());
}
