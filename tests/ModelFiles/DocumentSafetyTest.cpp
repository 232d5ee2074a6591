// Nothing lost and nothing half done: saves that fail at the folder sync, loads that check the
// file before clearing what is open, save questions answered Yes and not saved, and the save
// after a race that a killed program leaves behind.
#include "MeetingFilesSupport.h"

#include "Championship/Championship.h"
#include "PersonalBests/PersonalBestManager.h"
#include "support/FailingFolderSync.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// What the tests compare of the open meeting.
struct MeetingShape
{
    bool loaded;
    bool modified;
    size_t drivers;
    uint8_t races;
    std::string fileName;
    std::string archiveFile;
    bool operator==(const MeetingShape&) const = default;
};

MeetingShape ShapeOf(const Meeting& meeting)
{
    return {meeting.IsLoaded(),     meeting.IsModified(),  meeting.GetDriverCount(),
            meeting.GetNoOfRaces(), meeting.GetFileName(), meeting.GetArchiveFile()};
}

class DocumentSafetyTest : public MeetingFilesTest
{
protected:
    void TearDown() override
    {
        Meeting::SetAskToSaveHook(nullptr);
        Archive::SetSaveQueryCallback(nullptr);
        Championship::SetSaveQueryCallback(nullptr);
        Archive::SetFileNamePassOn(nullptr);
        GetChampionship().Clear(false);
        GetArchive().Clear(false);
        MeetingFilesTest::TearDown();
    }

    // A meeting of two drivers in one race, saved with its archive, then changed again.
    void OpenDay()
    {
        Championship::InstallHooks();
        AddMember(1, "Ann Lee", 0);
        AddMember(2, "Bob Ray", 0);
        GetArchive().SaveToFile(File("club.kar").c_str());
        Book(1, 0, 0);
        Book(2, 0, 1);
        meeting.SaveAs(File("day.kmt").c_str());
        meeting.SetDescription("Unsaved change");
        ASSERT_TRUE(meeting.IsModified());
        ASSERT_STREQ(meeting.GetArchiveFile(), File("club.kar").c_str());
    }
};

} // namespace

// The rename is only on the disk once its folder is synced: every document's save fails with
// its own file kind and stays unsaved, so it is offered again and may be saved elsewhere.
TEST_F(DocumentSafetyTest, AFailedFolderSyncFailsEachDocumentsSaveAndKeepsItModified)
{
    AddMember(1, "Ann Lee", 0);
    Book(1);
    Championship& championship = GetChampionship();
    championship.New();
    CPersonalBestManager personalBests;
    struct Case
    {
        const char* name;
        int16_t fileType;
        std::function<void()> save;
        std::function<bool()> modified;
    };
    const std::vector<Case> cases = {
        {"archive", eArchiveFile, [&] { GetArchive().Save(File("club.kar").c_str()); },
         [&] { return GetArchive().IsModified(); }},
        {"championship", eChampionshipFile, [&] { championship.Save(File("series.kch").c_str()); },
         [&] { return championship.IsModified(); }},
        // After the two above, whose new names are passed on to the meeting.
        {"meeting", eMeetingFile, [&] { meeting.SaveAs(File("day.kmt").c_str()); },
         [&] { return meeting.IsModified(); }},
        {"personal bests", ePersonalBestFile, [&] { personalBests.Save(File("best.kpb").c_str()); },
         [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.modified());
        {
            FailingFolderSync failing(EIO);
            try {
                c.save();
                ADD_FAILURE() << "the save said it was done";
            } catch (FileSaveException& e) {
                EXPECT_EQ(e.GetFileType(), c.fileType);
            }
            EXPECT_GE(FailingFolderSync::GetCalls(), 1);
        }
        EXPECT_TRUE(c.modified());
        // A file system that cannot sync folders saves as before.
        FailingFolderSync unsupported(EINVAL);
        EXPECT_NO_THROW(c.save());
    }
    EXPECT_FALSE(meeting.IsModified());
    EXPECT_FALSE(GetArchive().IsModified());
    EXPECT_FALSE(championship.IsModified());
}

// What can be checked before the meeting is cleared is checked: a file that is no regular file
// or cannot be read, and a name the meeting could not keep, leave the open meeting as it was,
// without even the save question.
TEST_F(DocumentSafetyTest, AFileThatCannotBeOpenedLeavesTheOpenMeetingAsItWas)
{
    OpenDay();
    int asked = 0;
    Meeting::SetAskToSaveHook([&] {
        ++asked;
        return true;
    });
    ASSERT_EQ(::mkfifo(File("fifo.kmt").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", File("zero.kmt"));
    fs::create_directory(File("folder.kmt"));
    fs::create_symlink("/dev/zero", File("zero.ktp"));
    const std::string longName = File(std::string(1100, 'x') + ".kmt");
    const MeetingShape before = ShapeOf(meeting);

    for (const std::string& path : {File("fifo.kmt"), File("zero.kmt"), File("folder.kmt"), File("zero.ktp"),
                                    File("absent.kmt"), longName}) {
        SCOPED_TRACE(path.substr(path.size() - 12));
        EXPECT_THROW(meeting.Load(path.c_str()), KVTException);
        EXPECT_EQ(ShapeOf(meeting), before);
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(GetArchive().GetMemberCount(), 2u);

    // Another user's file that this user may not read. As root the load runs as "nobody".
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
    meeting.SaveAs(File("private.kmt").c_str());
    meeting.SaveAs(File("day.kmt").c_str());
    meeting.SetDescription("Unsaved change");
    const MeetingShape open = ShapeOf(meeting);
    ASSERT_EQ(::chmod(File("private.kmt").c_str(), 0600), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        if (::geteuid() != 0 && ::chown(File("private.kmt").c_str(), 65534, 65534) == 0)
            ::_exit(4); // nobody else's file can be made here
        try {
            meeting.Load(File("private.kmt").c_str());
            ::_exit(1);
        } catch (FileLoadException&) {
        }
        ::_exit(ShapeOf(meeting) == open ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: loaded, 2: the meeting changed, 3: could not become nobody";
}

// A damaged archive, loaded on its own or named by a meeting, costs the meeting neither its
// link to its own archive file nor, after a save, that link in its file.
TEST_F(DocumentSafetyTest, ADamagedArchiveKeepsTheMeetingsLinkToItsArchive)
{
    OpenDay();
    WriteFileBytes(File("damaged.kar"), std::vector<uint8_t>{0x40, 0, 0, 0, 7});
    EXPECT_THROW(GetArchive().Load(File("damaged.kar").c_str(), true), FileLoadException);
    EXPECT_FALSE(GetArchive().IsLoaded());
    EXPECT_STREQ(meeting.GetArchiveFile(), File("club.kar").c_str());
    meeting.Save();
    meeting.Load(File("day.kmt").c_str());
    EXPECT_STREQ(meeting.GetArchiveFile(), File("club.kar").c_str());
    EXPECT_EQ(GetArchive().GetMemberCount(), 2u);

    // The meeting's own archive damaged on the disk: the meeting loads and keeps its link.
    fs::copy_file(File("damaged.kar"), File("club.kar"), fs::copy_options::overwrite_existing);
    EXPECT_THROW(meeting.Load(File("day.kmt").c_str()), FileLoadException);
    EXPECT_TRUE(meeting.IsLoaded());
    EXPECT_EQ(meeting.GetDriverCount(), 2u);
    EXPECT_STREQ(meeting.GetArchiveFile(), File("club.kar").c_str());

    // A championship file that fails to load keeps the meeting's championship link too.
    meeting.SetChampionshipFile(File("series.kch").c_str());
    WriteFileBytes(File("bad.kch"), std::vector<uint8_t>{1, 2, 3});
    EXPECT_THROW(GetChampionship().Load(File("bad.kch").c_str(), true), FileLoadException);
    EXPECT_STREQ(meeting.GetChampionshipFile(), File("series.kch").c_str());
}

// "Save?" answered Yes and the save not done (cancelled, failed): what asked stops and the
// documents stay as they were. New, a load and a new archive each ask through these hooks.
TEST_F(DocumentSafetyTest, ASaveAskedForAndNotDoneStopsWhatAskedForIt)
{
    OpenDay();
    const MeetingShape before = ShapeOf(meeting);
    Meeting::SetAskToSaveHook([] { return false; });
    EXPECT_THROW(meeting.NewMeeting(false), SaveNotDoneException);
    EXPECT_EQ(ShapeOf(meeting), before);
    EXPECT_THROW(meeting.Load(File("day.kmt").c_str()), SaveNotDoneException);
    EXPECT_EQ(ShapeOf(meeting), before);
    EXPECT_STREQ(meeting.GetDescription(), "Unsaved change");

    // The meeting saved on Yes, the archive's save then not done: the archive stays too.
    Meeting::SetAskToSaveHook([&] {
        meeting.Save();
        return true;
    });
    AddMember(3, "Cy Moss", 0);
    Archive::SetSaveQueryCallback([] { return false; });
    EXPECT_THROW(meeting.NewMeeting(false), SaveNotDoneException);
    EXPECT_TRUE(meeting.IsLoaded());
    EXPECT_EQ(meeting.GetDriverCount(), 2u);
    EXPECT_EQ(GetArchive().GetMemberCount(), 3u);
    EXPECT_THROW(GetArchive().Load(File("club.kar").c_str(), true), SaveNotDoneException);
    EXPECT_EQ(GetArchive().GetMemberCount(), 3u);

    Championship& championship = GetChampionship();
    championship.New();
    championship.SetDescription("Series");
    Championship::SetSaveQueryCallback([] { return false; });
    EXPECT_THROW(championship.New(), SaveNotDoneException);
    EXPECT_STREQ(championship.GetDescription(), "Series");

    // A save asked for on Yes that did write the file: a load of that very file reads it again.
    Archive::SetSaveQueryCallback([] { return true; });
    Championship::SetSaveQueryCallback([] { return true; });
    meeting.SetDescription("Saved on Yes");
    meeting.Load(File("day.kmt").c_str());
    EXPECT_STREQ(meeting.GetDescription(), "Saved on Yes");
}

// The program is killed after a race without Save All: the files it leaves hold every entry,
// the members they are, and the stored result.
TEST_F(DocumentSafetyTest, AProgramKilledAfterARaceLeavesItsEntriesAndResultsOnTheDisk)
{
    OpenDay();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A late entry, a new member of the archive, races; its result is stored.
        AddMember(3, "Cy Moss", 0);
        GiveResult(Book(3, 0, 2), 0, 12, 300000);
        GiveResult(meeting.GetDriver(1), 0, 11, 299000);
        meeting.SaveAfterRace();
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));

    GetArchive().Clear(false);
    meeting.Load(File("day.kmt").c_str());
    ASSERT_EQ(meeting.GetDriverCount(), 3u);
    EXPECT_STREQ(meeting.GetDescription(), "Unsaved change");
    ASSERT_TRUE(GetArchive().MemberExists(3));
    EXPECT_STREQ(GetArchive().GetMember(3).GetName(), "Cy Moss");
    EXPECT_EQ(meeting.GetDriver(3).GetRaceResult(0).GetLaps(), 12);
    EXPECT_EQ(meeting.GetDriver(1).GetRaceResult(0).GetTime(), 299000u);
}

// The archive save failing after a race still lets the meeting's results be saved; the
// archive's error follows.
TEST_F(DocumentSafetyTest, TheSaveAfterARaceSavesTheMeetingWhenTheArchiveCannotBeSaved)
{
    OpenDay();
    AddMember(3, "Cy Moss", 0);
    GiveResult(Book(3, 0, 2), 0, 12, 300000);
    fs::remove(File("club.kar"));
    fs::create_directory(File("club.kar"));
    try {
        meeting.SaveAfterRace();
        ADD_FAILURE() << "the archive's failure was not raised";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eArchiveFile);
    }
    EXPECT_FALSE(meeting.IsModified());
    EXPECT_TRUE(GetArchive().IsModified());
}
