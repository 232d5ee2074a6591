// The atomic save: its temporary file after crashes and beside running saves, targets it must
// not replace, and saves through symbolic links.
#include "Platform/AtomicFile.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "support/FailingFolderSync.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Save(const std::string& path, const std::string& text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A save killed after writing part of the new file: no destructor and no commit run.
void CrashMidSave(const std::string& path)
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFileWriter writer(path);
        if (writer.IsOpen()) {
            std::fputs("partial", writer.GetFile());
            std::fflush(writer.GetFile());
        }
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(AtomicFileTest, CrashesLeaveOneTemporaryFileThatTheNextSaveOrLoadRemoves)
{
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    ASSERT_TRUE(Save(path, "old"));
    EXPECT_EQ(GetTemporaryFilePath(path), path + ".tmp");

    for (int i = 0; i < 20; ++i)
        CrashMidSave(path);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"club.kar", "club.kar.tmp"}));
    EXPECT_EQ(ReadText(path), "old");

    ASSERT_TRUE(Save(path, "new"));
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"club.kar"}));
    EXPECT_EQ(ReadText(path), "new");

    CrashMidSave(path);
    ASSERT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_EQ(BinaryReader::FromFile(path, eArchiveFile, 100).GetSize(), 3u);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"club.kar"}));
}

TEST(AtomicFileTest, ALoadLeavesTheTemporaryFileOfARunningSaveAlone)
{
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    ASSERT_TRUE(Save(path, "old"));
    AtomicFileWriter writer(path);
    ASSERT_TRUE(writer.IsOpen());
    std::fputs("new", writer.GetFile());

    EXPECT_EQ(BinaryReader::FromFile(path, eArchiveFile, 100).GetSize(), 3u);
    RemoveStaleTemporaryFile(path);
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"club.kar"}));
}

// Two threads save the same file while a third reads it: every save succeeds and every read
// sees one whole version, never a mix or a cut one.
TEST(AtomicFileTest, ConcurrentSavesAndLoadsOfOneFileSeeWholeVersions)
{
    TempFolder folder;
    const std::string path = folder.File("meeting.kmt");
    const std::string a(4096, 'a');
    const std::string b(4096, 'b');
    ASSERT_TRUE(Save(path, a));
    constexpr int cRounds = 30;
    int failedSaves = 0;
    int badReads = 0;
    std::thread first([&] {
        for (int i = 0; i < cRounds; ++i)
            failedSaves += Save(path, a) ? 0 : 1;
    });
    int failedSecond = 0;
    std::thread second([&] {
        for (int i = 0; i < cRounds; ++i)
            failedSecond += Save(path, b) ? 0 : 1;
    });
    for (int i = 0; i < cRounds; ++i) {
        BinaryReader reader = BinaryReader::FromFile(path, eMeetingFile, 8192);
        std::string text(reader.GetSize(), '\0');
        reader.ReadBytes(text.data(), text.size());
        badReads += (text == a || text == b) ? 0 : 1;
    }
    first.join();
    second.join();
    EXPECT_EQ(failedSaves + failedSecond, 0);
    EXPECT_EQ(badReads, 0);
    const std::string last = ReadText(path);
    EXPECT_TRUE(last == a || last == b);
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"meeting.kmt"}));
}

TEST(AtomicFileTest, AReadOnlyFileIsNotReplacedEvenByRoot)
{
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    ASSERT_TRUE(Save(path, "old"));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);

    EXPECT_FALSE(Save(path, "new"));
    BinaryWriter writer(path, eArchiveFile);
    writer.WriteU32(7);
    try {
        writer.SaveToFile();
        ADD_FAILURE() << "saved over a read-only file";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetMessage(),
                  "Could not save to '" + path + "'.\nFile may be read-only or on a write-protected disk.");
    }
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0444));
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"club.kar"}));
}

// A file with a write bit, but not for this user, in a folder this user may write: the rename
// alone would replace it. As root the save runs in a child that has become "nobody".
TEST(AtomicFileTest, AFileThisUserMayNotWriteIsNotReplaced)
{
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    ASSERT_TRUE(Save(path, "old"));
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    if (::geteuid() != 0) {
        // The group may write, the owner may not.
        ASSERT_EQ(::chmod(path.c_str(), 0464), 0);
        EXPECT_FALSE(Save(path, "new"));
    } else {
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const gid_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(3);
            ::_exit(Save(path, "new") ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was replaced, 3: could not become nobody";
    }
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(Names(folder.Path()), (std::set<std::string>{"club.kar"}));
}

TEST(AtomicFileTest, SavesThroughSymbolicLinksWriteTheFileTheyPointTo)
{
    TempFolder folder;
    fs::create_directories(folder.File("real"));
    fs::create_directories(folder.File("links"));
    const std::string real = folder.File("real/club.kar");
    ASSERT_TRUE(Save(real, "old"));
    const std::string link = folder.File("links/club.kar");
    const std::string linkToLink = folder.File("links/again.kar");
    fs::create_symlink("../real/club.kar", link);
    fs::create_symlink("club.kar", linkToLink);

    EXPECT_EQ(ResolveFileLinks(linkToLink), folder.File("links/../real/club.kar"));
    ASSERT_TRUE(Save(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(real), "new");
    ASSERT_TRUE(Save(linkToLink, "newer"));
    EXPECT_TRUE(fs::is_symlink(linkToLink));
    EXPECT_EQ(ReadText(real), "newer");

    // A link to a file not there yet makes it.
    fs::create_symlink(folder.File("real/fresh.kar"), folder.File("links/fresh.kar"));
    ASSERT_TRUE(Save(folder.File("links/fresh.kar"), "fresh"));
    EXPECT_TRUE(fs::is_symlink(folder.File("links/fresh.kar")));
    EXPECT_EQ(ReadText(folder.File("real/fresh.kar")), "fresh");

    // Links in a loop, and a link to what is no regular file, are refused and stay as they
    // were. (A FIFO of our own stands for a device: a test must not risk a real one.)
    fs::create_symlink("loop2.kar", folder.File("links/loop1.kar"));
    fs::create_symlink("loop1.kar", folder.File("links/loop2.kar"));
    EXPECT_EQ(ResolveFileLinks(folder.File("links/loop1.kar")), "");
    EXPECT_FALSE(Save(folder.File("links/loop1.kar"), "x"));
    EXPECT_TRUE(fs::is_symlink(folder.File("links/loop1.kar")));
    ASSERT_EQ(::mkfifo(folder.File("real/pipe").c_str(), 0600), 0);
    fs::create_symlink("../real/pipe", folder.File("links/pipe.kar"));
    EXPECT_FALSE(Save(folder.File("links/pipe.kar"), "x"));
    EXPECT_TRUE(fs::is_symlink(folder.File("links/pipe.kar")));
    EXPECT_TRUE(fs::is_fifo(folder.File("real/pipe")));

    EXPECT_EQ(Names(folder.File("links")),
              (std::set<std::string>{"club.kar", "again.kar", "fresh.kar", "loop1.kar", "loop2.kar", "pipe.kar"}));
    EXPECT_EQ(Names(folder.File("real")), (std::set<std::string>{"club.kar", "fresh.kar", "pipe"}));
}

} // namespace

// The rename only lasts once the folder is synced: a failed sync is a failed save, while a file
// system that cannot sync folders at all saves as before.
TEST(AtomicFileTest, AFailedFolderSyncFailsTheSaveButAnUnsupportedOneDoesNot)
{
    TempFolder folder;
    const std::string path = folder.File("doc.kmt");
    ASSERT_TRUE(Save(path, "old"));
    {
        FailingFolderSync failing(EIO);
        EXPECT_FALSE(Save(path, "new"));
        EXPECT_EQ(1, FailingFolderSync::GetCalls());
        BinaryWriter writer(path, eChampionshipFile);
        writer.WriteU32(7);
        try {
            writer.SaveToFile();
            ADD_FAILURE() << "no exception";
        } catch (FileSaveException& e) {
            EXPECT_EQ(eChampionshipFile, e.GetFileType());
        }
    }
    {
        FailingFolderSync unsupported(EINVAL);
        EXPECT_TRUE(Save(path, "third"));
    }
    EXPECT_EQ("third", ReadText(path));
    EXPECT_EQ(std::set<std::string>{"doc.kmt"}, Names(folder.Path()));
}

