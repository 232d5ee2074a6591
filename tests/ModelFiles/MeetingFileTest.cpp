// The meeting (kmt) and template (ktp) files: layouts, round trips, older and newer files,
// linked file paths, and damaged files.
#include "MeetingFilesSupport.h"

#include "Foundation/BlockIO.h"
#include "Model/MeetingTimetableQueries.h"

#include <filesystem>
#include <random>

namespace {
// The terms follow the template's layout and add up to 2049 bytes: among them 20 class records of
// 46, a u16 count of note lists, four empty lists of a u16 each, the 58-byte timetable block and
// the basic sequencer's 4. A field added to the template has to be added here too; the meeting's
// length below takes it over.
constexpr uint32_t cFreshTemplateLen = 1053 + 4 + 20 * 46 + 2 + 4 * 2 + 58 + 4;
// 2049 + 1362 + 2 + 2 + 800 + 22 = 4237. This holds for a meeting without drivers, since driver
// records lie inside the part LEN covers.
constexpr uint32_t cFreshMeetingLen = cFreshTemplateLen + 1362 + 2 + 2 + 20 * 40 + 22;
// Bytes of the blocks that LEN does not count: the class records', class groups' and race sort
// settings' own length fields.
constexpr size_t cFreshTemplateFileSize = 4 + cFreshTemplateLen + 20 * 4;
// The last 6 bytes are the race table block, a u32 and a u16 that follow the part LEN covers. In
// all the file has 4 + 4237 + 80 + 80 + 4 + 6 = 4411 bytes.
constexpr size_t cFreshMeetingFileSize = 4 + cFreshMeetingLen + 20 * 4 + 20 * 4 + 4 + 6;

// Gives the file type carried by the FileLoadException of a load, or 0 when none was raised. An
// unrelated exception passes through and fails the calling test, so comparing the result also
// checks which error was raised.
int16_t FileTypeOfLoad(Meeting& meeting, const std::string& path)
{
    try {
        meeting.Load(path.c_str());
    } catch (FileLoadException& e) {
        return e.GetFileType();
    }
    return 0;
}
} // namespace

// Pins the byte layout of both file kinds on a nearly empty meeting, where the offsets are fixed.
// Length fields come in two kinds: a class record's 46 leaves out its own four bytes, so records
// lie 50 bytes apart, while the timetable's 58 and the basic sequencer's 4 include theirs.
TEST_F(MeetingFilesTest, FreshTemplateAndMeetingLayouts)
{
    meeting.SetQualifyingRounds(3);
    meeting.SetFinalRounds(2);
    meeting.SetDescription("Club Night");
    meeting.SaveAs(File("fresh.ktp").c_str());
    std::vector<uint8_t> ktp = ReadFileBytes(File("fresh.ktp"));
    ASSERT_EQ(ktp.size(), cFreshTemplateFileSize);
    EXPECT_EQ(U32At(ktp, 0), cFreshTemplateLen);
    EXPECT_EQ(ktp[4], 0);    // archive path
    // The archive path field takes 1025 bytes from offset 4, so the round counts start at 4 + 1025
    // = 1029.
    EXPECT_EQ(ktp[1029], 3); // qualifying rounds
    EXPECT_EQ(ktp[1030], 2); // final rounds
    EXPECT_EQ(U16At(ktp, 1031), 20);
    EXPECT_EQ(U32At(ktp, 1033), 46u);
    EXPECT_STREQ(reinterpret_cast<const char*>(&ktp[1037]), "Class0");
    // Timetable, sequencer type 0 and the basic sequencer's block close the file.
    EXPECT_EQ(U32At(ktp, ktp.size() - 4), 4u);
    // Counted back from the end: 4 bytes of sequencer block and 1 of type make 5, the timetable's
    // 58 make 63, the four empty note lists make 71 and their count makes 73.
    EXPECT_EQ(ktp[ktp.size() - 5], 0);
    EXPECT_EQ(U32At(ktp, ktp.size() - 63), 58u);
    EXPECT_EQ(U16At(ktp, ktp.size() - 65), 0); // fourth note list
    EXPECT_EQ(U16At(ktp, ktp.size() - 73), 4); // note list count
    // A template save changes neither the file name nor the state.
    EXPECT_FALSE(meeting.HasFileName());
    EXPECT_TRUE(meeting.IsModified());

    // The extension chooses the kind. Only this save, as a meeting, gives the meeting its file
    // name and clears the modified flag.
    meeting.SaveAs(File("fresh.kmt").c_str());
    std::vector<uint8_t> kmt = ReadFileBytes(File("fresh.kmt"));
    ASSERT_EQ(kmt.size(), cFreshMeetingFileSize);
    EXPECT_EQ(U32At(kmt, 0), cFreshMeetingLen);
    EXPECT_STREQ(reinterpret_cast<const char*>(&kmt[15]), "Club Night");
    // Two path fields of 1025 bytes, at 80 and 1105, come before the round counts: 80 + 2 x 1025 =
    // 2130.
    EXPECT_EQ(kmt[2130], 3);
    EXPECT_EQ(kmt[2131], 2);
    EXPECT_EQ(kmt[2132], 0); // current race
    EXPECT_EQ(kmt[2134], 1); // current round type: qualifying
    EXPECT_EQ(U16At(kmt, 2135), 20);
    EXPECT_EQ(U32At(kmt, 2137), 46u);
    EXPECT_EQ(U16At(kmt, 2137 + 20 * 50), 0); // no drivers
    // The race table block ends the file: count 2, no races.
    EXPECT_EQ(U32At(kmt, kmt.size() - 6), 2u);
    EXPECT_EQ(U16At(kmt, kmt.size() - 2), 0);
    EXPECT_STREQ(meeting.GetFileName(), File("fresh.kmt").c_str());
    EXPECT_FALSE(meeting.IsModified());
}

// Equal bytes after save, load and save show that loading keeps what the file stores. A field that
// is never written would pass that comparison unseen, so getters check loaded values in between. A
// newly stored field needs a value other than its default here to be covered.
TEST_F(MeetingFilesTest, FullMeetingSaveLoadSaveIsByteIdentical)
{
    for (uint16_t m = 1; m <= 6; m++)
        AddMember(m, ("Driver " + std::to_string(m)).c_str(), m <= 3 ? 0 : 1);
    meeting.SetPracticeRounds(1);
    meeting.SetQualifyingRounds(3);
    meeting.SetFinalRounds(2);
    meeting.SetQualifyingType(1);
    meeting.SetRulesType(2);
    meeting.SetInterRoundGap(10);
    meeting.SetPracticeRaceLengthFromClass(false);
    meeting.SetPracticeRaceLength(RaceDuration("4m"));
    meeting.SetMeetingCode("ABC-123");
    meeting.GetClassGroup(0).AddClass(1);
    meeting.GetClassGroup(0).SetCombineOnOverall(1);
    meeting.GetClass(0).SetHeatLength(RaceDuration("5m"));
    meeting.GetClass(0).SetRaceGap(120);
    for (uint16_t m = 1; m <= 6; m++) {
        // Members 1 to 3 take cars 0 to 2 of race 0 and members 4 to 6 those of race 1, so member
        // 6 is found at race 1, car 2. Laps are 10 + m + round: driver 5 has 10 + 5 + 3 = 18 in
        // round 3.
        Driver& driver = Book(m, static_cast<uint8_t>((m - 1) / 3), static_cast<uint8_t>((m - 1) % 3));
        for (uint8_t round = 0; round < 4; round++)
            GiveResult(driver, round, static_cast<uint16_t>(10 + m + round), 30000 + 100 * m);
    }
    // A long race, its laps (some not counted, one docked by hand) more than the longest
    // pooled list holds and enough to make the file a large one.
    LapTimeList longRace;
    // Times run from 2500 to 2596 and every thirteenth lap, starting with lap 0, is not counted,
    // so laps stored a few places off would show in the comparison.
    for (uint32_t lap = 0; lap < 20000; ++lap)
        longRace.emplace_back(2500 + lap % 97, lap % 13 == 0 ? 0 : 1);
    RaceResult& endurance = meeting.GetDriver(6).GetRaceResult(3);
    endurance.Set(52000000, 20000, 2500, longRace);
    // Lap 5 was counted (5 % 13 is not 0), so taking it out makes the corrected laps differ from
    // the original ones. Both lists must survive the file, and the assertion below makes sure that
    // mixing them up would be noticed.
    endurance.SetLapCounted(5, false);
    const LapTimeList correctedRace = endurance.GetLapTimes();
    ASSERT_FALSE(correctedRace == longRace);
    meeting.GetDriver(2).SetPaid(true);
    meeting.GetUnknownResult(1234567, 0, 1).SetLaps(7);
    for (uint8_t list = 0; list < 4; list++) {
        ResultOutputNote note;
        note.SetTitle(("Note " + std::to_string(list)).c_str());
        note.SetText("Line one\r\nLine two");
        meeting.GetNotes(list).push_back(note);
    }
    meeting.GetTimetable().SetStartTime(TimetableTime(8 * 3600 + 1800));
    meeting.GetTimetable().SetPracticeBreak(TimetableDuration(900));
    RaceSequenceConfig config;
    config.SetSequencerType(1);
    config.GetSequence().AddRace(ScheduledRaceSequenceRaceId(0, 0, 0));
    config.GetSequence().AddRace(ScheduledRaceSequenceRaceId(0, 1, 0));
    meeting.SetFinalSequenceConfig(config);
    meeting.SetReserved(77);
    // Class names come from the linked archive.
    GetArchive().SaveToFile(File("club.kar").c_str());
    // The archive has to be on disk before the load below, which opens the path stored in the
    // meeting.
    meeting.SetArchiveFile(File("club.kar").c_str());

    meeting.SaveAs(File("full.kmt").c_str());
    std::vector<uint8_t> first = ReadFileBytes(File("full.kmt"));
    EXPECT_GT(first.size(), size_t{256} << 10);
    meeting.Load(File("full.kmt").c_str());
    EXPECT_FALSE(meeting.IsModified());
    EXPECT_EQ(meeting.GetDriverCount(), 6u);
    EXPECT_EQ(meeting.GetRaceTableCar(1, 2), 6);
    EXPECT_TRUE(meeting.GetDriver(2).GetPaid());
    EXPECT_EQ(meeting.GetDriver(5).GetRaceResult(3).GetLaps(), 18);
    EXPECT_TRUE(meeting.GetDriver(6).GetRaceResult(3).GetLapTimes() == correctedRace);
    EXPECT_TRUE(meeting.GetDriver(6).GetRaceResult(3).GetOriginal().GetLapTimes() == longRace);
    EXPECT_EQ(meeting.GetUnknownResultCount(), 1u);
    EXPECT_STREQ(meeting.GetNotes(3).at(0).GetTitle(), "Note 3");
    EXPECT_EQ(meeting.GetTimetable().GetStartTime().GetSeconds(), 8 * 3600 + 1800);
    EXPECT_EQ(meeting.GetFinalSequencerType(), 1);
    EXPECT_EQ(meeting.GetDetailedSequencer().GetSequence().GetCount(), 2u);
    EXPECT_STREQ(meeting.GetMeetingCode(), "ABC-123");
    EXPECT_EQ(meeting.GetReserved(), 77);
    EXPECT_EQ(meeting.GetQualifyingType(), 1);

    meeting.SaveAs(File("again.kmt").c_str());
    EXPECT_EQ(FirstDifference(ReadFileBytes(File("again.kmt")), first), -1);

    // The template of that meeting holds no drivers, results or race organisation.
    meeting.SaveAs(File("series.ktp").c_str());
    // A loaded template starts an unsaved meeting: it counts as modified and has no file name, so
    // a later Save cannot overwrite the template. Round counts, notes and the practice race length
    // stay, while class 1 is no longer in group 0.
    meeting.Load(File("series.ktp").c_str());
    EXPECT_TRUE(meeting.IsModified());
    EXPECT_FALSE(meeting.HasFileName());
    EXPECT_EQ(meeting.GetDriverCount(), 0u);
    EXPECT_EQ(meeting.GetUnknownResultCount(), 0u);
    EXPECT_EQ(meeting.GetCurrentRoundType(), ePracticeRound);
    EXPECT_EQ(meeting.GetQualifyingRounds(), 3);
    EXPECT_EQ(meeting.GetNotes(0).size(), 1u);
    EXPECT_FALSE(meeting.GetClassGroup(0).ContainsClass(1));
    EXPECT_TRUE(meeting.GetPracticeRaceLength().IsSet());
}

// The layouts differ by lengths and counts alone: the older file has a smaller LEN, the newer one
// has extra bytes inside LEN and a higher class count. The loader must fall back to defaults for
// what is absent and step over what it does not know.
TEST_F(MeetingFilesTest, OlderAndNewerLayoutsLoad)
{
    meeting.SetQualifyingRounds(2);
    meeting.SetPracticeRounds(2);
    meeting.GetTimetable().SetStartTime(TimetableTime(7200));
    RaceSequenceConfig config;
    config.SetSequencerType(1);
    meeting.SetFinalRounds(1);
    meeting.SetFinalSequenceConfig(config);
    meeting.SaveAs(File("full.ktp").c_str());

    // An older template whose block ends after the class records.
    std::vector<uint8_t> bytes = ReadFileBytes(File("full.ktp"));
    // LEN becomes 1025 + 2 + 2 + 920 = 1949: the path, two round counts, the class count and the
    // records without their own length fields. The later bytes stay in the file, so the loader has
    // to stop by LEN and not at the end of the file.
    PutU32(bytes, 0, 1025 + 2 + 2 + 20 * 46);
    WriteFileBytes(File("old.ktp"), bytes);
    meeting.NewMeeting(false);
    meeting.Load(File("old.ktp").c_str());
    EXPECT_EQ(meeting.GetQualifyingRounds(), 2);
    EXPECT_EQ(meeting.GetPracticeRounds(), 0);
    EXPECT_EQ(meeting.GetTimetable().GetStartTime().GetSeconds(), Timetable::cDefaultStartTime);
    EXPECT_EQ(meeting.GetFinalSequencerType(), 0);

    // A newer meeting file with more fields after the final sequencer, and a 21st class record.
    meeting.NewMeeting(false);
    AddMember(9, "Late", 0);
    Book(9, 0, 4);
    meeting.SaveAs(File("base.kmt").c_str());
    bytes = ReadFileBytes(File("base.kmt"));
    std::vector<uint8_t> newer = bytes;
    uint32_t len = U32At(bytes, 0);
    size_t tableStart = 0;
    // Searches backwards, because the booked driver moves the end of the meeting block away from
    // its place in a fresh file. A u32 of 4 could occur by chance, so the type byte before it and
    // the timetable's length at pos - 1 - 58 = pos - 59 must match too. The 4 counts just the
    // length field itself, hence the race table at pos + 4.
    for (size_t pos = bytes.size() - 6; pos > 0; pos--) {
        // The basic sequencer block (u32 4) preceded by sequencer type 0 ends the meeting block.
        if (U32At(bytes, pos) == 4 && bytes[pos - 1] == 0 && U32At(bytes, pos - 59) == 58) {
            tableStart = pos + 4;
            break;
        }
    }
    ASSERT_NE(tableStart, 0u);
    // 12 unknown bytes after the final sequencer, right before the race table block.
    newer.insert(newer.begin() + static_cast<long>(tableStart), 12, 0xAB);
    PutU32(newer, 0, len + 12);
    // The 21st class record: a copy of the first, inserted after the 20th.
    size_t records = 2137;
    // The tail bytes went in first because an insertion here moves everything behind it and would
    // make tableStart wrong. The record is copied to its own vector since a vector must not
    // receive a range of its own elements in insert.
    std::vector<uint8_t> record(newer.begin() + static_cast<long>(records),
                                newer.begin() + static_cast<long>(records + 50));
    newer.insert(newer.begin() + static_cast<long>(records + 20 * 50), record.begin(), record.end());
    newer[2135] = 21;
    // The record added 50 bytes, but LEN grows by 46 because it leaves out the record's own length
    // field.
    PutU32(newer, 0, len + 12 + 46);
    WriteFileBytes(File("newer.kmt"), newer);
    meeting.Load(File("newer.kmt").c_str());
    // Drivers come after the class records and the race table after the unknown bytes, so a loader
    // that misjudged either addition would not find member 9 in race 0, car 4.
    EXPECT_EQ(meeting.GetDriverCount(), 1u);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 4), 9);
}

// A path below the meeting's folder is stored relative to it, and the one on a drive letter as it
// stands. Renaming the top folder moves meeting and archive together, so the archive can only be
// found from the meeting's new place; its old absolute path is gone.
TEST_F(MeetingFilesTest, LinkedPathsAreStoredRelativeAndFollowAMovedTree)
{
    std::filesystem::create_directories(File("tree/club"));
    GetArchive().SaveToFile(File("tree/club/members.kar").c_str());
    meeting.SetArchiveFile(File("tree/club/members.kar").c_str());
    meeting.SetChampionshipFile("D:\\Champs\\2025.kch");
    meeting.SaveAs(File("tree/day1.kmt").c_str());
    std::vector<uint8_t> bytes = ReadFileBytes(File("tree/day1.kmt"));
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[80]), "club/members.kar");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[1105]), "D:\\Champs\\2025.kch");

    std::filesystem::rename(File("tree"), File("moved"));
    try {
        meeting.Load(File("moved/day1.kmt").c_str());
    } catch (KVTException& e) {
        FAIL() << e.GetMessage();
    }
    EXPECT_STREQ(meeting.GetArchiveFile(), File("moved/club/members.kar").c_str());
    EXPECT_STREQ(GetArchive().GetFileName(), File("moved/club/members.kar").c_str());
    EXPECT_STREQ(meeting.GetChampionshipFile(), "D:\\Champs\\2025.kch");
    // Turning the stored path into the new absolute one does not count as a change to the meeting.
    EXPECT_FALSE(meeting.IsModified());
}

// On Linux a '\\' is part of a folder's name, while stored relative paths use it as a separator.
TEST_F(MeetingFilesTest, LinkedArchivesInFoldersWithABackslashAreFoundAgain)
{
    std::filesystem::create_directories(File("a\\b"));
    std::filesystem::create_directories(File("m"));
    const std::string archivePath = File("a\\b/club.kar");
    GetArchive().SaveToFile(archivePath.c_str());
    // Beside the archive the stored path is a bare file name. From folder m it has to pass through
    // the folder with the backslash, where reading that character as a separator would look for a
    // folder b inside a.
    for (const std::string& meetingPath : {File("a\\b/meet.kmt"), File("m/meet.kmt")}) {
        meeting.NewMeeting(false);
        meeting.SetArchiveFile(archivePath.c_str());
        meeting.SaveAs(meetingPath.c_str());
        try {
            meeting.Load(meetingPath.c_str());
        } catch (KVTException& e) {
            FAIL() << meetingPath << ": " << e.GetMessage();
        }
        EXPECT_STREQ(meeting.GetArchiveFile(), archivePath.c_str()) << meetingPath;
        EXPECT_STREQ(GetArchive().GetFileName(), archivePath.c_str()) << meetingPath;
    }
    std::vector<uint8_t> bytes = ReadFileBytes(File("a\\b/meet.kmt"));
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[80]), "club.kar");
}

// A meeting file can name any path as its archive: a device there fails the load at once
// instead of being read for ever.
TEST_F(MeetingFilesTest, ALinkedArchiveThatIsNoRegularFileFailsTheLoad)
{
    // The link gives the device an ordinary .kar name, so the path's text alone cannot tell the
    // loader what it is about to read.
    std::filesystem::create_symlink("/dev/zero", File("zero.kar"));
    for (const std::string& archivePath : {std::string("/dev/zero"), File("zero.kar")}) {
        meeting.NewMeeting(false);
        meeting.SetArchiveFile(archivePath.c_str());
        meeting.SaveAs(File("hostile.kmt").c_str());
        EXPECT_EQ(FileTypeOfLoad(meeting, File("hostile.kmt")), eArchiveFile) << archivePath;
    }
}

TEST_F(MeetingFilesTest, SavingThroughASymbolicLinkUpdatesTheFileItNames)
{
    std::filesystem::create_directories(File("real"));
    meeting.SaveAs(File("real/day.kmt").c_str());
    // A relative target counts from the link's own folder, so this names the meeting saved above.
    // Putting a new file in the link's place would leave the old description in the real folder;
    // the checks below cover both the link and the text.
    std::filesystem::create_symlink("real/day.kmt", File("day.kmt"));
    meeting.SetDescription("Changed");
    meeting.SaveAs(File("day.kmt").c_str());
    EXPECT_TRUE(std::filesystem::is_symlink(File("day.kmt")));
    std::vector<uint8_t> bytes = ReadFileBytes(File("real/day.kmt"));
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[15]), "Changed");
}

// The extension is matched without regard to case, and with a foreign one SaveAs and Load return
// without effect or error. Save writes to the current file name, and only when the meeting is
// modified.
TEST_F(MeetingFilesTest, ExtensionsFileNamesAndSaveRules)
{
    meeting.SaveAs(File("CAPS.KMT").c_str());
    EXPECT_TRUE(std::filesystem::exists(File("CAPS.KMT")));
    meeting.SaveAs(File("notes.txt").c_str());
    EXPECT_FALSE(std::filesystem::exists(File("notes.txt")));
    meeting.Load(File("CAPS.KMT").c_str());
    EXPECT_TRUE(meeting.IsLoaded());
    meeting.Load(File("notes.txt").c_str()); // neither kind: nothing, no error
    EXPECT_STREQ(meeting.GetFileName(), File("CAPS.KMT").c_str());

    // An unmodified meeting is not written again.
    std::filesystem::remove(File("CAPS.KMT"));
    // With the file removed beforehand, a write would bring it back, which makes the skipped save
    // and the real one below visible.
    meeting.Save();
    EXPECT_FALSE(std::filesystem::exists(File("CAPS.KMT")));
    meeting.SetDescription("changed");
    meeting.Save();
    EXPECT_TRUE(std::filesystem::exists(File("CAPS.KMT")));

    meeting.NewMeeting(false);
    try {
        // A new meeting has no file name, so Save has nowhere to write and raises type code 27.
        meeting.Save();
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 27);
    }
    try {
        // SaveAs does not create the missing folder, and its error names the template because of
        // the .ktp extension.
        meeting.SaveAs(File("missing-folder/x.ktp").c_str());
        FAIL();
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eMeetingTemplateFile);
    }
}

TEST_F(MeetingFilesTest, DriversWithMemberNumbersOutsideTheIndexAreDropped)
{
    AddMember(1, "One", 0);
    AddMember(2, "Two", 0);
    Book(1);
    Book(2);
    meeting.SaveAs(File("drivers.kmt").c_str());
    std::vector<uint8_t> bytes = ReadFileBytes(File("drivers.kmt"));
    // 2137 + 1000 + 2 = 3139, past the class records and the u16 driver count. The member number
    // lies 4 bytes into the driver's record, low byte first.
    size_t firstDriver = 2137 + 20 * 50 + 2;
    ASSERT_EQ(U16At(bytes, firstDriver + 4), 1);
    bytes[firstDriver + 4] = 0x88; // member 5000 (0x1388)
    bytes[firstDriver + 5] = 0x13;
    WriteFileBytes(File("drivers.kmt"), bytes);
    meeting.Load(File("drivers.kmt").c_str());
    ASSERT_EQ(meeting.GetDriverCount(), 1u);
    // With the first record dropped, the second driver moves up to index 0, so the index must
    // follow the drivers kept and not their positions in the file.
    EXPECT_EQ(meeting.GetMemberIndexEntry(2), 0);
    EXPECT_FALSE(meeting.IsDriverBooked(1));
}

// A failed meeting load must leave nothing half read: not loaded, no archive path and no drivers,
// whatever the meeting held before.
TEST_F(MeetingFilesTest, DamagedFilesResetTheMeetingWithTheMeetingFileError)
{
    AddMember(1, "One", 0);
    Book(1, 0, 0);
    // The test never creates this archive. The two longest cuts contain its path in full, so the
    // expected type also shows that the damage is reported rather than the absent archive.
    meeting.SetArchiveFile("/somewhere/club.kar");
    meeting.SaveAs(File("good.kmt").c_str());
    std::vector<uint8_t> good = ReadFileBytes(File("good.kmt"));

    // These cuts end inside LEN, inside the archive path field (80 to 1104), inside the first
    // class record's length field (2137 to 2140) and inside the race table block at the end.
    for (size_t cut : {size_t(2), size_t(100), size_t(2140), good.size() - 3}) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<long>(cut));
        WriteFileBytes(File("cut.kmt"), bytes);
        meeting.NewMeeting(false);
        // Set so that HasArchiveFile can be false below only if the failed load cleared it.
        meeting.SetArchiveFile("/elsewhere/a.kar");
        EXPECT_EQ(FileTypeOfLoad(meeting, File("cut.kmt")), eMeetingFile) << cut;
        EXPECT_FALSE(meeting.IsLoaded());
        EXPECT_FALSE(meeting.HasArchiveFile());
        EXPECT_EQ(meeting.GetDriverCount(), 0u);
    }
    // LEN reads as 0xFFFFFFFF here, far more than the 5000 bytes present.
    WriteFileBytes(File("foreign.kmt"), std::vector<uint8_t>(5000, 0xFF));
    EXPECT_EQ(FileTypeOfLoad(meeting, File("foreign.kmt")), eMeetingFile);
    EXPECT_FALSE(meeting.IsLoaded());
    EXPECT_EQ(FileTypeOfLoad(meeting, File("absent.kmt")), eMeetingFile);

    // A damaged template leaves what was read and names the template.
    std::vector<uint8_t> head(good.begin(), good.begin() + 500);
    // Read as a template, these 500 bytes end inside the 1025-byte path field that starts at
    // offset 4.
    WriteFileBytes(File("cut.ktp"), head);
    EXPECT_EQ(FileTypeOfLoad(meeting, File("cut.ktp")), eMeetingTemplateFile);
}

// Single bytes change while LEN stays right, so the file still loads and only its values are
// wrong. The checks fix the limits (50 rounds in all, race numbers below 20, no final round as the
// current one) and leave open which value replaces a bad one.
TEST_F(MeetingFilesTest, StoredValuesOutOfRangeAreNotUsed)
{
    meeting.SetQualifyingRounds(2);
    meeting.SaveAs(File("base.kmt").c_str());
    std::vector<uint8_t> bytes = ReadFileBytes(File("base.kmt"));
    bytes[2130] = 60;  // qualifying rounds
    bytes[2131] = 200; // final rounds
    bytes[2132] = 40;  // current race
    bytes[2134] = 2;   // current round type
    WriteFileBytes(File("range.kmt"), bytes);
    meeting.Load(File("range.kmt").c_str());
    EXPECT_LE(meeting.GetPracticeRounds() + meeting.GetQualifyingRounds() + meeting.GetFinalRounds(), 50);
    EXPECT_LT(meeting.GetCurrentRaceNo(), 20);
    EXPECT_TRUE(meeting.GetCurrentRoundType() == ePracticeRound || meeting.GetCurrentRoundType() == eQualifyingRound);
}

TEST_F(MeetingFilesTest, FuzzedMeetingFilesLoadOrRaiseTheProgramsErrors)
{
    for (uint16_t m = 1; m <= 4; m++) {
        AddMember(m, "Fuzz", 0);
        GiveResult(Book(m, 0, static_cast<uint8_t>(m)), 0, 5, 20000);
    }
    ResultOutputNote note;
    meeting.GetNotes(1).push_back(note);
    meeting.SaveAs(File("seed.kmt").c_str());
    std::vector<uint8_t> seed = ReadFileBytes(File("seed.kmt"));
    // The fixed seed gives the same 300 files in each run, so a failure can be repeated. Adding or
    // moving a random() call changes the files that come after it.
    std::mt19937 random(99);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> bytes = seed;
        int flips = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < flips; i++)
            bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        // About one file in four is also cut, to anything from 0 bytes to one less than its full
        // length.
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        WriteFileBytes(File("fuzz.kmt"), bytes);
        try {
            meeting.Load(File("fuzz.kmt").c_str());
            EXPECT_LE(meeting.GetDriverCount(), 4096u);
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eMeetingFile);
            EXPECT_FALSE(meeting.IsLoaded());
            EXPECT_EQ(meeting.GetDriverCount(), 0u);
        } catch (KVTException& e) {
            // This failure does not end the test, so the remaining rounds still run.
            ADD_FAILURE() << e.GetMessage();
        }
    }
}

TEST_F(MeetingFilesTest, TimetableOfAPreparedMeeting)
{
    for (uint16_t m = 1; m <= 8; m++)
        AddMember(m, "Racer", 0);
    for (uint16_t m = 1; m <= 8; m++)
        Book(m, static_cast<uint8_t>((m - 1) / 4), static_cast<uint8_t>((m - 1) % 4));
    meeting.SetQualifyingRounds(3);
    meeting.SetInterRoundGap(15);
    meeting.GetClass(0).SetHeatLength(RaceDuration("5m"));
    meeting.GetClass(0).SetRaceGap(120);
    meeting.GetClass(0).SetStartType(1);
    meeting.GetTimetable().SetQualifyingBreak(TimetableDuration(0));
    MeetingTimetableQueries queries(meeting);
    meeting.GetTimetable().Recalculate(queries);
    // Two heats of 5m + 2m = 840 s a round; 3 x 840 + 2 x (900 - 120) = 4080 s from 9:00.
    EXPECT_EQ(meeting.GetTimetable().GetQualifyingEnd().GetSeconds(), 32400 + 4080);
    std::list<std::string> lines;
    meeting.GetTimetable().GetSummaryLines(queries, lines);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()),
              (std::vector<std::string>{"9:00: Qualifying:", "  - 3 rounds, 15m round gap", "  - 2m race gap", "",
                                        "10:08: Racing Finishes"}));
}

// The import goes on past a bad line and raises its exception at the end, so the good rows are
// already in when it is caught. The paid entry is booked; the one on the waiting list only becomes
// a member in the archive, with its name capitalised.
TEST_F(MeetingFilesTest, CsvImportBooksPaidEntriesIntoTheMeeting)
{
    std::ofstream(File("entries.csv")) << "Name,Arc,Class No,Payment Status,Paid Status\n"
                                          "ann lee,12,1,Paid,1\n"
                                          "bob ray,13,2,Waiting List,0\n"
                                          "cy day,14\n";
    try {
        meeting.ImportCsv(File("entries.csv").c_str(), 0, nullptr);
        FAIL();
    } catch (LoadCompletedWithErrorsException& e) {
        EXPECT_EQ(e.GetLines(), (std::vector<std::string>{"Line 4: Line only has 3 fields. Expected 5"}));
    }
    EXPECT_TRUE(meeting.IsDriverBooked(12));
    EXPECT_TRUE(meeting.GetDriver(12).GetPaid());
    EXPECT_FALSE(meeting.IsDriverBooked(13));
    EXPECT_STREQ(GetArchive().GetMember(13).GetName(), "Bob Ray");
    EXPECT_TRUE(meeting.IsModified());

    // After Reset there is no meeting to book entries into, so the same file is refused outright.
    meeting.Reset(false);
    EXPECT_THROW(meeting.ImportCsv(File("entries.csv").c_str(), 0, nullptr), NoMeetingException);
}

TEST_F(MeetingFilesTest, RaceListingListsFollowTheRaceOrder)
{
    // Members 1 and 2 sit in cars 3 and 2 of race 0, so car order gives 2, 1, the reverse of the
    // booking order. Race 1 holds member 3 of class 0 and member 4 of class 1.
    for (uint16_t m = 1; m <= 4; m++) {
        AddMember(m, ("Member " + std::to_string(m)).c_str(), m == 4 ? 1 : 0);
        Book(m, static_cast<uint8_t>((m - 1) / 2), static_cast<uint8_t>(3 - (m - 1) % 2));
    }
    meeting.SetQualifyingRounds(1);
    std::vector<DriverListForRace> lists;
    meeting.GetRaceListingLists(lists);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].GetRace(), 0);
    std::vector<int> first;
    for (Driver* driver : lists[0].GetDrivers())
        first.push_back(driver->GetMemberNo());
    EXPECT_EQ(first, (std::vector<int>{2, 1}));
    EXPECT_FALSE(lists[0].GetPrintFields().IsSet(32));
    EXPECT_TRUE(lists[1].GetPrintFields().IsSet(32)); // two classes in race 1
    EXPECT_STRNE(lists[0].GetTitle(), "");
}

TEST_F(MeetingFilesTest, ANewMeetingStartsWithoutTheOldMeetingsNotes)
{
    ResultOutputNote note;
    // All four lists are filled, so one that NewMeeting missed would be reported by its number.
    for (uint8_t list = 0; list < 4; ++list)
        meeting.GetNotes(list).push_back(note);
    meeting.NewMeeting(false);
    for (uint8_t list = 0; list < 4; ++list)
        EXPECT_TRUE(meeting.GetNotes(list).empty()) << int(list);
}
