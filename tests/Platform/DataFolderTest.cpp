/*
 * Exercises where the program keeps its files, how files from an old folder are moved there, and
 * which folders are refused because another user could tamper with them. Each test builds real
 * folders, links and owners under a temporary root, points the XDG variables or the arguments at
 * them, and compares the files left behind and the exact or partial wording of the reported
 * problem. Making folders and judging them are separate steps, so a folder can be made or found
 * successfully and still be refused by the check. Many cases change owners and therefore need to
 * run as root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <pwd.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/DataFolder.h"
#include "Platform/ProcessPriority.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {
// Sets a variable for the scope, restoring it after.
class ScopedVariable
{
public:
    // Keeps the name pointer without copying it, so the name must outlive the object; the callers
    // pass literals. A null value unsets the variable.
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied because the pointer from getenv may no longer be valid once the
        // variable is changed.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        // An empty optional means the variable was not set, which is kept apart from one that was
        // set to an empty text.
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Makes missing parent folders, so a test can write into old, config or state without preparing
// them, and replaces a file already there.
void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are on file
    // before the next step looks at them.
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty text. Tests that need to know a file is gone
// therefore ask fs::exists.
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
    // Fixes the home folder so the defaults can be written out in the table, whatever account runs
    // the tests.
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
        // The data folder shares the config column only when the variable holds an absolute path,
        // since its default is .local/share and not .config. The null check comes first because
        // the unset case has no character to look at.
        EXPECT_EQ(GetUserDataFolder(),
                  c.value && c.value[0] == '/' ? std::string(c.config) : "/home/club/.local/share/Zorvel/");
    }
}

// Gives each test its own root with old, config and state below it. None of the three exists at
// first: a test makes what it needs, and the move has to make its targets itself.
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
    // Five files were written and four are known to the move; notes.txt is the one that stays.
    EXPECT_EQ(result.moved.size(), 4u);
    EXPECT_EQ(Read(Config("Zorvel.ini")), "settings");
    EXPECT_EQ(Read(Config("Platform.ini")), "ports");
    // The start that moves it begins a new trace under the old name.
    EXPECT_EQ(Read(State("Zorvel_debug.old.txt")), "trace");
    EXPECT_FALSE(fs::exists(State("Zorvel_debug.txt")));
    EXPECT_EQ(Read(State("dump.20260101.101010.0.dmp")), "report");
    for (const char* name : {"Zorvel.ini", "Platform.ini", "Zorvel_debug.txt", "dump.20260101.101010.0.dmp"})
        EXPECT_FALSE(fs::exists(Old(name))) << name;
    EXPECT_EQ(Read(Old("notes.txt")), "mine");
    EXPECT_FALSE(fs::exists(Config("notes.txt")));

    // The settings written since are never replaced by a second run.
    Write(Config("Zorvel.ini"), "newer");
    // The old Zorvel.ini left in the first run, so this run finds nothing to move and no clash to
    // report, unlike the case where both names exist.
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
    // The clash stops only the file concerned: Platform.ini, which has no rival, still moves in
    // the same run.
    EXPECT_EQ(result.moved, std::vector<std::string>{"Platform.ini"});
    // An assertion and not an expectation, because the next line indexes the first problem.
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
    // The two files have different targets, so the blocked state folder fails only the trace, and
    // the settings still reach config.
    EXPECT_EQ(result.moved, std::vector<std::string>{"Zorvel.ini"});
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("Zorvel_debug.txt"), std::string::npos);
    EXPECT_EQ(Read(Old("Zorvel_debug.txt")), "trace");
    EXPECT_EQ(Read(Config("Zorvel.ini")), "settings");
    // The file in the way is kept as well; a move must not clear a path by deleting what it finds.
    EXPECT_EQ(Read(m_root.Path() + "state"), "not a folder");
}

// A kill between placing the new name and removing the old one, or during a copy to another file
// system, is finished by the next run; a name holding other bytes keeps both.
TEST_F(FolderMoveTest, AMoveCutShortIsFinishedByTheNextRun)
{
    struct Case
    {
        const char* what;
        // Recreates what an interrupted run left in config. It runs after the old file is written,
        // because the hard link needs an existing source.
        std::function<void()> leftOver;
        bool finished;
        std::string configText;
    } cases[] = {
        {"same file under both names",
         [this] {
             // The empty name gives the config folder itself, which must exist before a link can
             // be made in it.
             fs::create_directories(Config(""));
             // Both names now lead to one file, so finishing the move only means dropping the old
             // name.
             fs::create_hard_link(Old("Zorvel.ini"), Config("Zorvel.ini"));
         },
         true, "settings"},
        {"a copy with the same bytes", [this] { Write(Config("Zorvel.ini"), "settings"); }, true, "settings"},
        {"a copy and its stale copy file",
         [this] {
             Write(Config("Zorvel.ini"), "settings");
             Write(Config("Zorvel.ini.moving"), "settings");
         },
         true, "settings"},
        {"only a stale, partial copy file", [this] { Write(Config("Zorvel.ini.moving"), "sett"); }, true, "settings"},
        {"other bytes of the same length", [this] { Write(Config("Zorvel.ini"), "SETTINGS"); }, false, "SETTINGS"},
        {"other bytes", [this] { Write(Config("Zorvel.ini"), "settings, changed since"); }, false,
         "settings, changed since"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases use the same fixture root, so both folders are cleared to keep one case's
        // leftovers out of the next.
        fs::remove_all(m_root.Path() + "old");
        fs::remove_all(m_root.Path() + "config");
        Write(Old("Zorvel.ini"), "settings");
        c.leftOver();

        FolderMoveResult result = Move();
        EXPECT_EQ(Read(Config("Zorvel.ini")), c.configText);
        // Holds for every case: no temporary copy may remain, whether the move was finished or
        // refused.
        EXPECT_FALSE(fs::exists(Config("Zorvel.ini.moving")));
        if (c.finished) {
            EXPECT_EQ(result.moved, std::vector<std::string>{"Zorvel.ini"});
            EXPECT_TRUE(result.problems.empty());
            EXPECT_FALSE(fs::exists(Old("Zorvel.ini")));
        } else {
            EXPECT_TRUE(result.moved.empty());
            ASSERT_EQ(result.problems.size(), 1u);
            EXPECT_NE(result.problems[0].find("Zorvel.ini stays in"), std::string::npos);
            // In a refused case both versions survive, the old bytes here and the different ones
            // in config, so the user can choose.
            EXPECT_EQ(Read(Old("Zorvel.ini")), "settings");
        }
    }
}

// The old folder is on another file system than the new one where the system has a memory file
// system: the move copies, and a copy file left by a kill must not stop it.
TEST(DataFolderTest, AMoveToAnotherFileSystemFinishesOverAStaleCopy)
{
    struct stat shm;
    struct stat tmp;
    TempFolder target;
    // Equal device numbers mean one file system, where a plain rename would do and the copying
    // path would not be tested, so the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(target.Path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/dev/shm/zorvel-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string old = std::string(pattern) + "/";
    Write(old + "Platform.ini", "ports");
    // Holds only the first two of the five bytes of "ports", as if a copy had been cut off; the
    // result must be the full text and not a continuation of this one.
    Write(target.Path() + "config/Platform.ini.moving", "po");

    FolderMoveResult result = MoveOldDataFiles(old, target.Path() + "config/", target.Path() + "state/");
    EXPECT_EQ(result.moved, std::vector<std::string>{"Platform.ini"});
    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(Read(target.Path() + "config/Platform.ini"), "ports");
    EXPECT_FALSE(fs::exists(target.Path() + "config/Platform.ini.moving"));
    EXPECT_FALSE(fs::exists(old + "Platform.ini"));
    // This folder lies outside the TempFolder, so it is removed by hand.
    fs::remove_all(old);
}

TEST_F(FolderMoveTest, AFileOfAnotherUserIsNotTaken)
{
    Write(Old("Zorvel.ini"), "planted");
    // A numeric id needs no account for chown, but giving a file away needs root.
    ASSERT_EQ(::chown(Old("Zorvel.ini").c_str(), 4242, 4242), 0) << "the tests run as root";
    FolderMoveResult result = Move();
    EXPECT_TRUE(result.moved.empty());
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_NE(result.problems[0].find("another user"), std::string::npos);
    EXPECT_FALSE(fs::exists(Config("Zorvel.ini")));
}

// Files in the program's folders are opened by name, so nobody else may write into them.
TEST(DataFolderTest, OnlyAFolderOfThisUserAloneIsAccepted)
{
    TempFolder root;
    const uid_t other = 4242;
    struct Case
    {
        const char* name;
        mode_t mode;
        uid_t owner;
        const char* problem; // empty when accepted
    } cases[] = {
        {"private", 0700, ::geteuid(), ""},
        {"readable", 0755, ::geteuid(), ""},
        {"open to all", 0777, ::geteuid(), "other users may write into its folder"},
        {"shared with sticky bit", 01777, ::geteuid(), "other users may write into its folder"},
        {"group writes", 0770, ::geteuid(), "other users may write into its folder"},
        {"another's", 0700, other, "belongs to another user"},
        {"another's, open", 0777, other, "belongs to another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = root.Path() + c.name + "/";
        fs::create_directory(folder);
        // The mode is set explicitly because the umask limits the one create_directory gives;
        // under 022 the 0777 case would otherwise be 0755 and be accepted.
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0) << "the tests run as root";
        const std::string problem = CheckPrivateFolder(folder, "XDG_STATE_HOME");
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
            continue;
        }
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find(folder), std::string::npos) << problem;
        // The path in the suggested command is quoted because names such as "open to all" hold
        // spaces, which a shell would split into several arguments.
        const std::string quoted = "'" + root.Path() + c.name + "'";
        // Both ways out name the variable: chmod does nothing on a file system that ignores modes.
        EXPECT_NE(problem.find("set XDG_STATE_HOME to a folder of"), std::string::npos) << problem;
        // A user can change the mode of only his own folders, so the chmod advice is expected just
        // for those.
        if (c.owner != other) {
            EXPECT_NE(problem.find("chmod 700 " + quoted), std::string::npos) << problem;
        }
    }

    // A link to a private folder is that folder, unless another user made the link.
    fs::create_directory_symlink(root.Path() + "private", root.Path() + "mine");
    EXPECT_EQ(CheckPrivateFolder(root.Path() + "mine/", "XDG_STATE_HOME"), "");
    fs::create_directory_symlink(root.Path() + "private", root.Path() + "planted");
    // lchown changes the link and not its target. The target stays the accepted private folder, so
    // the refusal can come only from the link's owner.
    ASSERT_EQ(::lchown((root.Path() + "planted").c_str(), other, other), 0);
    EXPECT_NE(CheckPrivateFolder(root.Path() + "planted/", "XDG_STATE_HOME").find("belongs to another user"),
              std::string::npos);
}

// Another user made Zorvel/ first in a shared folder that XDG_STATE_HOME names.
TEST(DataFolderTest, AStateFolderAnotherUserMadeFirstIsRefused)
{
    TempFolder root;
    const std::string shared = root.Path() + "shared";
    fs::create_directory(shared);
    // Mode 01777 is that of a shared folder like /tmp: everyone may create entries, and the sticky
    // bit keeps others from removing or renaming them.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_directory(shared + "/Zorvel");
    ASSERT_EQ(::chmod((shared + "/Zorvel").c_str(), 0777), 0);
    ASSERT_EQ(::chown((shared + "/Zorvel").c_str(), 4242, 4242), 0);
    // Both variables point below the temporary root, so the real folders of the account are not
    // touched.
    ScopedVariable config("XDG_CONFIG_HOME", (root.Path() + "config").c_str());
    ScopedVariable state("XDG_STATE_HOME", shared.c_str());

    // Succeeds because the folder already exists; whose it is comes out only in CheckUserFolders,
    // so the two calls belong together in this order.
    ASSERT_TRUE(EnsureUserFolders());
    const std::string problem = CheckUserFolders();
    EXPECT_NE(problem.find(shared + "/Zorvel/ belongs to another user"), std::string::npos) << problem;
    EXPECT_NE(problem.find("XDG_STATE_HOME"), std::string::npos) << problem;

    // Folders the program makes itself are private whatever the umask.
    fs::remove_all(shared + "/Zorvel");
    // With a umask of 0, mkdir keeps every permission bit it is asked for, so the mode seen below
    // is the one the program chose. The umask belongs to the whole process and is put back before
    // the assertion, which could leave the test early.
    const mode_t umask = ::umask(0);
    const bool made = EnsureUserFolders();
    ::umask(umask);
    ASSERT_TRUE(made);
    EXPECT_EQ(CheckUserFolders(), "");
    struct stat st;
    ASSERT_EQ(::stat((shared + "/Zorvel").c_str(), &st), 0);
    // The mask 07777 also covers the setuid, setgid and sticky bits, so none of those may be set
    // either.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Another user could swap what lies below a folder he may change, after the check at start, and
// have the settings written through his link at close.
TEST(DataFolderTest, AFolderOnTheWayThatAnotherUserMayChangeIsRefused)
{
    TempFolder root;
    const uid_t user = 4242;
    const uid_t other = 4343;
    struct Case
    {
        const char* name;
        mode_t mode;      // of the folder that holds Zorvel/
        uid_t owner;      // of that folder
        // Zero stands both for no link and for a link owned by root; the word "link" in the case
        // name tells the two apart below.
        uid_t linkOwner;  // when the way to it is a link, its owner
        const char* problem; // empty when accepted
    } cases[] = {
        {"the user's", 0755, user, 0, ""},
        {"root's", 0755, 0, 0, ""},
        {"shared with sticky bit", 01777, 0, 0, ""},
        {"through the user's link", 0755, user, user, ""},
        {"through root's link", 0755, user, 0, ""},
        {"shared without sticky bit", 0777, 0, 0, "which other users may change"},
        {"group writes", 0775, 0, 0, "which other users may change"},
        {"the user's, open to all", 0777, user, 0, "which other users may change"},
        {"another's", 0755, other, 0, "which belongs to another user (4343)"},
        {"through another's link", 0755, user, other, "which belongs to another user (4343)"},
    };
    // The root lies on the way to every case, so it gets a mode that gives others no write access
    // and cannot cause a refusal of its own.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = root.Path() + c.name;
        const std::string holder = base + " folder";
        fs::create_directory(holder);
        fs::create_directory(holder + "/Zorvel");
        // Zorvel/ itself belongs to the user with mode 0700 in every case, so a refusal must come
        // from the folder or link that leads to it.
        ASSERT_EQ(::chown((holder + "/Zorvel").c_str(), user, user), 0) << "the tests run as root";
        ASSERT_EQ(::chmod((holder + "/Zorvel").c_str(), 0700), 0);
        ASSERT_EQ(::chown(holder.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(holder.c_str(), c.mode), 0);
        std::string way = holder;
        // The name test is needed for "through root's link", whose link owner is 0 like that of
        // the cases without a link.
        if (c.linkOwner != 0 || std::strstr(c.name, "link")) {
            way = base + " link";
            fs::create_directory_symlink(holder, way);
            ASSERT_EQ(::lchown(way.c_str(), c.linkOwner, c.linkOwner), 0);
        }
        const std::string folder = way + "/Zorvel/";
        // The third argument is the user the folder is judged for. The process stays root, which
        // it needs for the chown calls of the next case.
        const std::string problem = CheckPrivateFolder(folder, "XDG_CONFIG_HOME", user);
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "");
            continue;
        }
        // With another user's link the link is at fault, even though the folder behind it is the
        // user's with mode 0755; otherwise it is the holding folder.
        const std::string atFault = c.linkOwner == other ? way : holder;
        const char* where = c.linkOwner == other ? " is reached through " : " lies in ";
        EXPECT_NE(problem.find("its folder " + folder + where + atFault + ", which"), std::string::npos) << problem;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find("XDG_CONFIG_HOME to a folder of your own"), std::string::npos) << problem;
        // Only a folder of the user's own is one to chmod.
        const bool usersToChange = c.owner == user && c.linkOwner != other;
        // Compares two truth values, so advice that appears where it cannot help fails just like
        // advice that is missing.
        EXPECT_EQ(problem.find("chmod go-w") != std::string::npos, usersToChange) << problem;
        EXPECT_EQ(problem.find("chown"), std::string::npos) << problem;
    }
}

namespace {
// What `body` returns when run in a child process as `uid`.
std::string AsUser(uid_t uid, const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The group is changed first: after setuid the child would no longer have the right to
        // change it.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const std::string text = body();
        // A short write counts as a failure, so a truncated text is not mistaken for the result.
        // The child leaves by _exit, which skips the exit handlers and buffered output it
        // inherited from the test process.
        const bool written = ::write(channel[1], text.data(), text.size()) == ssize_t(text.size());
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    // Reads until the pipe reports its end, which happens only once no process holds the writing
    // side; that is why the parent closes its own copy first.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    ::close(channel[0]);
    // The start value -1 does not decode as a normal exit, so a waitpid that fails without filling
    // it in also counts as a failed child.
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "the child failed";
}
} // namespace

// What `sudo -E Zorvel` leaves behind, and what it meets: the user's folders.
TEST(DataFolderTest, FoldersOfRootAndUserAreRefusedWithAWayOutThatLocksNobodyOut)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempFolder root;
    // This id needs an account entry, because its name is looked up and expected in the messages.
    const uid_t user = 65534;
    const std::string home = root.Path() + "home";
    // Made while running as root, so .config belongs to root, as after a run under sudo. Only home
    // is given to the user below, and the chown does not descend into it.
    fs::create_directories(home + "/.config");
    // The user must be able to pass through the root folder to reach his home.
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    ASSERT_EQ(::chmod(home.c_str(), 0700), 0);
    ScopedVariable homeVariable("HOME", home.c_str());
    // With both variables unset the folders follow HOME, which gives the .config and .local/state
    // paths expected below.
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    ScopedVariable state("XDG_STATE_HOME", nullptr);

    // The configuration folder fails for its own reason, though the state folder is made.
    const std::string userName = AsUser(user, [] { return std::string(::getpwuid(::geteuid())->pw_name); });
    EXPECT_EQ(AsUser(user, [] { return MakeUserFolders(); }),
              "Zorvel cannot create its folder " + home + "/.config/Zorvel/: " + home +
                  "/.config belongs to root (Permission denied).\nHave it given back to you (sudo chown -R " +
                  userName + " " + home + "/.config), or set XDG_CONFIG_HOME to a folder of your own.");
    // The user owns home and could therefore make .local and everything under it, so the failure
    // in .config did not stop the second folder.
    EXPECT_TRUE(fs::is_directory(home + "/.local/state/Zorvel"));

    // Root is never told to take the user's folders.
    ASSERT_EQ(::chown(home.c_str(), user, user), 0);
    // Judged for user 0, the same folder is refused because home belongs to someone else. The
    // advice is to run as that user, not to change the owner.
    const std::string problem = CheckPrivateFolder(home + "/.local/state/Zorvel/", "XDG_STATE_HOME", 0);
    EXPECT_EQ(problem, "Zorvel cannot start: its folder " + home + "/.local/state/Zorvel/ lies in " + home +
                           ", which belongs to another user (" + userName +
                           "), who could make it write over your files.\nRun Zorvel as " + userName +
                           ", whose folder it is, instead of as root, or set XDG_STATE_HOME to a folder of root's "
                           "own.");
    // The user's own start is fine there.
    EXPECT_EQ(AsUser(user, [&] { return CheckPrivateFolder(home + "/.local/state/Zorvel/", "XDG_STATE_HOME"); }),
              "");
}

TEST(DataFolderTest, NoOldFolderMovesNothing)
{
    TempFolder root;
    // A missing old folder is the normal state of a new installation, so it is no problem to
    // report, and no target folder is made for nothing.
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
    // The config folder from the first call remains, so the state folder is the only one that can
    // fail now.
    fs::remove_all(GetStateFolder());
    // Puts a plain file exactly where the folder Zorvel/ would have to be.
    Write(root.Path() + "state/Zorvel", "");
    EXPECT_FALSE(EnsureUserFolders());
    // Asks again through the function that returns the reason, because EnsureUserFolders gives
    // only yes or no.
    EXPECT_EQ(MakeUserFolders(), "Zorvel cannot create its folder " + root.Path() + "state/Zorvel/: " + root.Path() +
                                     "state/Zorvel is a file, not a folder.\nMove that file away, or set "
                                     "XDG_STATE_HOME to another folder.");
}

TEST(ProcessPriorityTest, RaisedWhereAllowedAndRestoredAfter)
{
    errno = 0;
    const int before = ::getpriority(PRIO_PROCESS, 0);
    ProcessPriority priority;
    std::string error;
    // Raising the priority usually needs a privilege, so both outcomes are accepted and each is
    // checked for its own result.
    if (priority.Raise(error)) {
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), ProcessPriority::cRaisedNice);
        EXPECT_TRUE(priority.IsRaised());
    } else {
        // Without the privilege the refusal carries the system's reason and nothing changed.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
    }
    // Called after a refusal too, so Restore must leave the priority unchanged when nothing was
    // raised.
    priority.Restore();
    EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), before);
    EXPECT_FALSE(priority.IsRaised());
}
