/*
 * Checks how an Archive is saved, loaded and merged, down to the single byte and with damaged
 * input. Expected files are put together by hand from the Append helpers, so a layout change shows
 * even when writer and reader still agree with each other. The tests save into a temporary folder
 * and load files that are whole, cut or altered. A missing file leaves the archive as it was, a
 * load that fails later leaves it empty and not loaded, and a merge that breaks off keeps what it
 * has read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "Archive/Archive.h"
#include "Archive/ArchiveTestSupport.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "support/Raised.h"
#include "support/TempFolder.h"

namespace {

// In file order. ExpectedEmptyArchiveFile repeats the lengths of these two lists as 14 and 3, so a
// name added here needs the number there changed too.
const char* const cDefaultMakes[] = {"ARC",    "Associated", "Awesomatix", "Capricorn", "Infinity",
                                     "Kyosho", "Losi",       "Schumacher", "Serpent",   "Sworkz",
                                     "Tamiya", "Xpress",     "Xray",       "Yokomo"};
const char* const cDefaultTypes[] = {"Junior", "Senior", "Non-Member"};

// Numbers go into the file low byte first, whatever the byte order of the machine running the
// test.
void AppendU16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Low byte first as well: 1993 is 0x7C9 and becomes C9 07 00 00.
void AppendU32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes a field of fixed size: the text, then zeros up to size. The terminator is not copied but
// comes from the padding, so text must be shorter than size to end in a zero and must never be
// longer, or the copy would run past the vector.
void AppendText(std::vector<uint8_t>& bytes, const char* text, size_t size)
{
    size_t start = bytes.size();
    bytes.resize(start + size, 0);
    std::memcpy(&bytes[start], text, std::strlen(text));
}

// A record is a four-byte count of the bytes after it, then the bytes themselves. The 13 leave
// room for 12 characters and a zero.
void AppendNameRecord(std::vector<uint8_t>& bytes, const char* name)
{
    AppendU32(bytes, 13);
    AppendText(bytes, name, 13);
}

// The file of an archive without members holding the default lists, built field by field.
std::vector<uint8_t> ExpectedEmptyArchiveFile()
{
    std::vector<uint8_t> bytes;
    // The block count leaves out the four-byte counts, its own and those of the records: 2 for the
    // member count, 2 + 20 * 13 for each of the two name lists, 2 + 20 * 22 for the classes and
    // 1025 for the last field make 1993.
    AppendU32(bytes, 1993);
    AppendU16(bytes, 0);
    AppendU16(bytes, 20);
    // The lists are written at their full 20 entries, with blank names after the defaults.
    for (int i = 0; i < 20; ++i)
        AppendNameRecord(bytes, i < 14 ? cDefaultMakes[i] : "");
    AppendU16(bytes, 20);
    for (int i = 0; i < 20; ++i)
        AppendNameRecord(bytes, i < 3 ? cDefaultTypes[i] : "");
    AppendU16(bytes, 20);
    for (int i = 0; i < 20; ++i) {
        // The 22 are 21 bytes of name and one of running order, which starts out equal to the
        // class's index.
        AppendU32(bytes, 22);
        AppendText(bytes, "", 21);
        bytes.push_back(static_cast<uint8_t>(i));
    }
    // The abilities source has no count of its own and takes its full length even when empty.
    AppendText(bytes, "", 1025);
    return bytes;
}

// Gives each test a fresh folder, archive and recording screen. The folder is declared first and
// so is destroyed last, after the archive that saved into it.
class ArchiveFileTest : public ::testing::Test
{
protected:
    // The callback is static and outlives the test, while the ones set here capture a local vector
    // by reference. Left in place, it would write to a vector that is gone when a later test saves
    // or loads.
    ~ArchiveFileTest() override { Archive::SetFileNamePassOn(nullptr); }

    std::string Path(const char* name) const { return folder.File(name); }

    // An archive with members of every kind of field, changed lists and an abilities source.
    void FillArchive(Archive& target)
    {
        target.New();
        target.GetClass(0).SetName("Buggy");
        target.GetClass(1).SetName("Touring Car Modified");
        // The two orders are swapped, as the defaults would look the same whether they were saved
        // or not.
        target.GetClass(0).SetRunningOrder(1);
        target.GetClass(1).SetRunningOrder(0);
        target.GetCarMake(15).SetName("Mugen");
        target.GetMemberType(3).SetName("Under 16");
        target.SetAbilitiesChampionship("/clubs/2024 winter.kch");
        ArchiveMember ann(12, "Ann Lee", 0, 2, 75, 15, 3, 1234567, 7654321, 1234567);
        ann.SetLastRaced(CalendarDate(14, 3, 2024));
        target.AddMember(ann, false);
        // The hex escape ends by itself, because t is not a hex digit; a letter from a to f there
        // would be taken into it.
        target.AddMember(MakeMember(3, "Bob \xC9tienne", 1, 2000000), false); // Windows-1252 text
        // 4095 is the highest member number; RepeatedAndOutOfRangeNumbersAreDropped shows 4096
        // being refused.
        target.AddMember(MakeMember(4095, "Zed Last"), false);
    }

    // For loads that fail once the old contents are given up. A missing file is refused earlier
    // and must not be checked with this. The message has to name the path, since that is how the
    // user learns which file was bad.
    void ExpectFailedLoadClearsArchive(Archive& target, const std::string& path)
    {
        try {
            target.Load(path.c_str(), true);
            // ADD_FAILURE, unlike FAIL, does not return, so the state is still checked after an
            // unexpected success.
            ADD_FAILURE() << "loaded " << path;
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eArchiveFile);
            EXPECT_NE(e.GetMessage().find(path), std::string::npos) << e.GetMessage();
        }
        EXPECT_EQ(target.GetState(), eDocumentNotLoaded);
        EXPECT_EQ(target.GetMemberCount(), 0u);
        EXPECT_FALSE(target.HasFileName());
    }

    TempFolder folder;
    Archive archive;
    RecordingArchiveScreen screen;
};

TEST_F(ArchiveFileTest, EmptyArchiveLayout)
{
    archive.New();
    // The saved size is the number stored at the front of the file. The file is 244 bytes longer:
    // 61 four-byte counts, one for the block and one for each of its 60 list records.
    EXPECT_EQ(archive.GetSavedSize(), 1993u);
    std::string path = Path("empty.kar");
    archive.Save(path.c_str());
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(bytes.size(), 2237u);
    EXPECT_EQ(bytes, ExpectedEmptyArchiveFile());
    EXPECT_EQ(archive.GetState(), eDocumentSaved);
    EXPECT_EQ(std::string(archive.GetFileName()), path);
}

TEST_F(ArchiveFileTest, SaveLoadSaveIsByteIdentical)
{
    FillArchive(archive);
    std::vector<std::string> passed;
    Archive::SetFileNamePassOn([&](const char* name) { passed.push_back(name); });
    std::string first = Path("club.kar");
    archive.SaveToFile(first.c_str());
    std::vector<uint8_t> firstBytes = ReadFileBytes(first);
    // Each member takes 104 bytes in the file, of which its own four-byte count is not part of the
    // block count. Three members give 2549 bytes and a block count of 2293.
    EXPECT_EQ(firstBytes.size(), 104u * 3 + 2237);
    EXPECT_EQ(U32At(firstBytes, 0), 100u * 3 + 1993);

    Archive loaded;
    loaded.Load(first.c_str(), false);
    EXPECT_EQ(loaded.GetState(), eDocumentSaved);
    EXPECT_EQ(loaded.GetMemberCount(), 3u);
    EXPECT_STREQ(loaded.GetMember(3).GetName(), "Bob \xC9tienne");
    EXPECT_TRUE(loaded.GetMember(12).GetLastRaced().Equals(CalendarDate(14, 3, 2024)));
    EXPECT_STREQ(loaded.GetClassName(1), "Touring Car Modified");
    EXPECT_STREQ(loaded.GetAbilitiesChampionship(), "/clubs/2024 winter.kch");
    // The extension is accepted in capitals too.
    std::string second = Path("copy.KAR");
    loaded.SaveToFile(second.c_str());
    EXPECT_EQ(ReadFileBytes(second), firstBytes);
    // One call for the first save, one for the load and one for the second save, in that order.
    EXPECT_EQ(passed, (std::vector<std::string>{first, first, second}));
}

TEST_F(ArchiveFileTest, OlderFileWithoutListsTakesDefaults)
{
    // A block that ends after its members.
    std::vector<uint8_t> bytes;
    // The block count covers the member count and one member, 102 bytes, so the reader can tell
    // that the lists are absent and not cut off. TruncatedFilesClearTheArchive has the opposite
    // case.
    AppendU32(bytes, 2 + 100);
    AppendU16(bytes, 1);
    BinaryWriter writer("", eArchiveFile);
    MakeMember(7, "Old Timer", 2).Save(writer);
    bytes.insert(bytes.end(), writer.GetData().begin(), writer.GetData().end());
    std::string path = Path("old.kar");
    WriteFileBytes(path, bytes);

    archive.Load(path.c_str(), false);
    EXPECT_EQ(archive.GetState(), eDocumentSaved);
    EXPECT_STREQ(archive.GetMember(7).GetName(), "Old Timer");
    EXPECT_STREQ(archive.GetCarMake(13).GetName(), "Yokomo");
    EXPECT_STREQ(archive.GetMemberType(2).GetName(), "Non-Member");
    for (uint8_t i = 0; i < 20; ++i) {
        EXPECT_STREQ(archive.GetClassName(i), "");
        EXPECT_EQ(archive.GetClass(i).GetRunningOrder(), i);
    }
    EXPECT_STREQ(archive.GetAbilitiesChampionship(), "");

    // Merged into an archive with its own lists, the older file brings the default lists.
    Archive other;
    other.New();
    other.GetCarMake(0).SetName("Mugen");
    other.GetMemberType(0).SetName("Veteran");
    other.GetClass(0).SetName("Buggy");
    other.Merge(path.c_str());
    // Names from the defaults replace the archive's own makes and member types. The older file
    // names no class, and Buggy stays.
    EXPECT_STREQ(other.GetCarMake(0).GetName(), "ARC");
    EXPECT_STREQ(other.GetMemberType(0).GetName(), "Junior");
    EXPECT_STREQ(other.GetClassName(0), "Buggy");
}

// A file of the given members and car-make records, with the standard member-type and class
// lists after them.
std::vector<uint8_t> BuildFile(const std::vector<ArchiveMember>& members, int carMakes)
{
    // The body comes first because the block count in front of it is only known at the end.
    // counted grows by what each part adds without its four-byte record count: no members and 25
    // makes give 2 + 2 + 325 + 2 + 13 = 344.
    std::vector<uint8_t> body;
    AppendU16(body, static_cast<uint16_t>(members.size()));
    uint32_t counted = 2;
    for (const auto& member : members) {
        BinaryWriter writer("", eArchiveFile);
        member.Save(writer);
        body.insert(body.end(), writer.GetData().begin(), writer.GetData().end());
        counted += 100;
    }
    AppendU16(body, static_cast<uint16_t>(carMakes));
    counted += 2;
    for (int i = 0; i < carMakes; ++i) {
        AppendNameRecord(body, ("Make " + std::to_string(i)).c_str());
        counted += 13;
    }
    // A single member type ends the block, and no class records or abilities source follow.
    // Loading such a file therefore also relies on the reader accepting lists that are absent.
    AppendU16(body, 1);
    AppendNameRecord(body, "Veteran");
    counted += 2 + 13;
    std::vector<uint8_t> bytes;
    AppendU32(bytes, counted);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST_F(ArchiveFileTest, ExtraCarMakesAreReadAndDropped)
{
    std::string path = Path("makes.kar");
    // 25 makes where the archive holds 20. Finding Veteran as the first member type proves that
    // the five extra records were read past and not taken for the start of the next list.
    WriteFileBytes(path, BuildFile({}, 25));
    archive.Load(path.c_str(), false);
    EXPECT_STREQ(archive.GetCarMake(0).GetName(), "Make 0");
    EXPECT_STREQ(archive.GetCarMake(19).GetName(), "Make 19");
    EXPECT_STREQ(archive.GetMemberType(0).GetName(), "Veteran");
    EXPECT_STREQ(archive.GetMemberType(1).GetName(), "Senior"); // kept from the cleared archive
}

TEST_F(ArchiveFileTest, RepeatedAndOutOfRangeNumbersAreDropped)
{
    std::string path = Path("repeats.kar");
    // Of the two members numbered 5 the first in the file wins, and 4096 is one above the highest
    // number, so four records leave two members.
    WriteFileBytes(path, BuildFile({MakeMember(5, "First Five"), MakeMember(5, "Second Five"), MakeMember(6, "Six"),
                                    MakeMember(4096, "Too High")},
                                   20));
    archive.Load(path.c_str(), false);
    EXPECT_EQ(archive.GetMemberCount(), 2u);
    EXPECT_STREQ(archive.GetMember(5).GetName(), "First Five");
    EXPECT_STREQ(archive.GetMember(6).GetName(), "Six");
    EXPECT_EQ(archive.GetState(), eDocumentSaved);
    // Dropped records leave the loaded members reporting their changes.
    archive.GetMember(5).SetName("Edited");
    EXPECT_TRUE(archive.IsModified());
}

TEST_F(ArchiveFileTest, MergeSkipsSameNameInClassAndRenumbersTheRest)
{
    std::string path = Path("other.kar");
    Archive source;
    source.New();
    // The names differ in case only, which still counts as the same name.
    source.AddMember(MakeMember(1, "ANN LEE", 0), false);    // same name and class: skipped
    source.AddMember(MakeMember(2, "Ann Lee", 1), false);    // another class: added
    source.AddMember(MakeMember(3, "No Class", 255), false); // class 255: always added
    source.AddMember(MakeMember(4, "No Class", 255), false);
    source.GetCarMake(0).SetName("Mugen");
    source.GetClass(1).SetName("Truck");
    source.SetAbilitiesChampionship("/clubs/x.kch");
    source.SaveToFile(path.c_str());

    archive.New();
    // Numbers 1 and 3 are taken, so the three members that come in get 2, 4 and 5. The first of
    // them keeps its number 2; the others had 3 and 4 in their own file.
    archive.AddMember(MakeMember(1, "Ann Lee", 0), false);
    archive.AddMember(MakeMember(3, "Bob Ray", 0), false);
    std::string own = Path("own.kar");
    archive.SaveToFile(own.c_str());
    // Forgets what New and the save reported, so that the check below sees the merge alone.
    screen.states.clear();

    archive.Merge(path.c_str());
    EXPECT_EQ(archive.GetMemberCount(), 5u);
    EXPECT_STREQ(archive.GetMember(2).GetName(), "Ann Lee");
    EXPECT_EQ(archive.GetMember(2).GetClass(), 1);
    EXPECT_STREQ(archive.GetMember(4).GetName(), "No Class");
    EXPECT_STREQ(archive.GetMember(5).GetName(), "No Class");
    EXPECT_STREQ(archive.GetMember(3).GetName(), "Bob Ray");
    EXPECT_STREQ(archive.GetCarMake(0).GetName(), "Mugen");
    EXPECT_STREQ(archive.GetClassName(1), "Truck");
    EXPECT_STREQ(archive.GetAbilitiesChampionship(), "/clubs/x.kch");
    EXPECT_TRUE(archive.IsModified());
    // The merged file lends its contents but not its name: a later save still goes to the
    // archive's own file.
    EXPECT_EQ(std::string(archive.GetFileName()), own);
    EXPECT_EQ(screen.states, (std::vector<bool>{false}));
    EXPECT_EQ(screen.saveQueries, 0);
}

TEST_F(ArchiveFileTest, MergeThatFillsTheArchiveKeepsWhatWasMerged)
{
    std::string path = Path("three.kar");
    WriteFileBytes(path, BuildFile({MakeMember(1, "A A"), MakeMember(2, "B B"), MakeMember(3, "C C")}, 20));
    archive.New();
    // Fills 1 to 4094 and leaves one number free. The repeated name does no harm, as AddMember
    // does not compare names the way a merge does.
    for (uint16_t n = 1; n < 4095; ++n)
        archive.AddMember(MakeMember(n, "Member"), false);
    archive.SaveToFile(Path("full.kar").c_str());

    // A A takes 4095, the last free number, and the next member finds none, which raises code 1.
    // Nothing is rolled back, so the archive has to count as modified.
    EXPECT_EQ(CodeOf([&] { archive.Merge(path.c_str()); }), 1);
    EXPECT_EQ(archive.GetMemberCount(), 4095u);
    EXPECT_STREQ(archive.GetMember(4095).GetName(), "A A");
    EXPECT_TRUE(archive.IsModified());
}

TEST_F(ArchiveFileTest, MergeRefusals)
{
    std::string path = Path("source.kar");
    archive.New();
    archive.SaveToFile(path.c_str());
    Archive empty;
    // An archive that is neither new nor loaded cannot take a merge.
    EXPECT_EQ(CodeOf([&] { empty.Merge(path.c_str()); }), 17);

    std::string wrong = Path("source.txt");
    // The contents are those of a good archive, so it can only be the extension that is refused.
    std::filesystem::copy_file(path, wrong);
    EXPECT_THROW(archive.Merge(wrong.c_str()), FileLoadException);
    EXPECT_THROW(archive.Merge(Path("missing.kar").c_str()), FileLoadException);
    EXPECT_EQ(archive.GetState(), eDocumentSaved); // refused before reading: state as it was

    // A damaged file reaches the reader: what it read stays and the archive counts as modified.
    std::vector<uint8_t> bytes = BuildFile({MakeMember(1, "A A"), MakeMember(2, "B B")}, 20);
    // Keeps the block count, the member count, the whole first member and 50 bytes of the second:
    // 160 bytes, from which one member is read before the data ends.
    bytes.resize(4 + 2 + 104 + 50);
    std::string damaged = Path("damaged.kar");
    WriteFileBytes(damaged, bytes);
    try {
        archive.Merge(damaged.c_str());
        FAIL();
    } catch (FileLoadException& e) {
        EXPECT_NE(e.GetMessage().find(damaged), std::string::npos);
    }
    EXPECT_EQ(archive.GetMemberCount(), 1u);
    EXPECT_TRUE(archive.IsModified());
}

TEST_F(ArchiveFileTest, SaveRefusesOtherExtensionsAndKeepsTheOldFile)
{
    archive.New();
    // Another extension, none at all, and one where .kar is not the last part. Each file exists
    // beforehand, so a save that opened it before checking the name would be caught by the three
    // bytes having changed.
    for (const char* name : {"club.kmt", "club", "club.kar.bak"}) {
        std::string path = Path(name);
        WriteFileBytes(path, {1, 2, 3});
        try {
            archive.SaveToFile(path.c_str());
            ADD_FAILURE() << name;
        } catch (FileSaveException& e) {
            EXPECT_EQ(e.GetFileType(), eArchiveFile);
            EXPECT_EQ(e.GetMessage(),
                      "Could not save to '" + path + "'.\nFile may be read-only or on a write-protected disk.");
        }
        EXPECT_EQ(ReadFileBytes(path), (std::vector<uint8_t>{1, 2, 3}));
    }
    EXPECT_TRUE(archive.IsModified());
    EXPECT_FALSE(archive.HasFileName());
}

TEST_F(ArchiveFileTest, FailedSaveLeavesStateAndNoFile)
{
    archive.New();
    // The folder does not exist, so this save fails on the disk and not on the name. The archive
    // must stay modified and unnamed, or the unsaved work would pass for saved.
    std::string path = Path("missing folder/club.kar");
    EXPECT_THROW(archive.SaveToFile(path.c_str()), FileSaveException);
    EXPECT_TRUE(archive.IsModified());
    EXPECT_FALSE(archive.HasFileName());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ArchiveFileTest, SaveAndSaveIfModified)
{
    std::string path = Path("club.kar");
    archive.Save(path.c_str()); // nothing loaded: nothing written
    EXPECT_FALSE(std::filesystem::exists(path));
    // Quiet as well while nothing is loaded.
    archive.SaveIfModified();

    archive.New();
    // A new archive counts as modified but has no file name to save under, hence the code. After
    // the Save below it has one, and SaveIfModified can write without being given a path.
    EXPECT_EQ(CodeOf([&] { archive.SaveIfModified(); }), 27);
    archive.Save(path.c_str());
    EXPECT_EQ(archive.GetState(), eDocumentSaved);
    archive.AddMember(MakeMember(1, "A B"), false);
    archive.SaveIfModified();
    EXPECT_EQ(archive.GetState(), eDocumentSaved);
    // The state alone would not show that the file was written, so it is read back with a second
    // archive.
    Archive loaded;
    loaded.Load(path.c_str(), false);
    EXPECT_TRUE(loaded.MemberExists(1));
}

TEST_F(ArchiveFileTest, SaveThroughASymbolicLinkUpdatesTheFileItNames)
{
    FillArchive(archive);
    std::filesystem::create_directories(Path("real"));
    archive.SaveToFile(Path("real/club.kar").c_str());
    // The target is relative and is looked up from the folder the link is in.
    std::filesystem::create_symlink("real/club.kar", Path("club.kar"));
    archive.AddMember(MakeMember(7, "New One"), false);
    archive.SaveToFile(Path("club.kar").c_str());
    // A save that put a new file in place of the name would turn the link into a plain file and
    // leave the real one without member 7. Both halves are checked.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("club.kar")));
    Archive loaded;
    loaded.Load(Path("real/club.kar").c_str(), false);
    EXPECT_TRUE(loaded.MemberExists(7));
}

TEST_F(ArchiveFileTest, LoadOfAMissingFileLeavesTheArchiveAlone)
{
    FillArchive(archive);
    // The archive is modified and the load may ask about saving, yet the missing file is noticed
    // before the question and before anything is cleared.
    EXPECT_THROW(archive.Load(Path("missing.kar").c_str(), true), FileLoadException);
    EXPECT_EQ(archive.GetMemberCount(), 3u);
    EXPECT_TRUE(archive.IsModified());
    EXPECT_EQ(screen.saveQueries, 0);
}

TEST_F(ArchiveFileTest, LoadOfAWrongExtensionOffersTheSaveThenClears)
{
    std::string good = Path("good.kar");
    archive.New();
    archive.SaveToFile(good.c_str());
    std::string wrong = Path("good.kmt");
    std::filesystem::copy_file(good, wrong);

    FillArchive(archive);
    archive.SaveToFile(Path("mine.kar").c_str());
    // Saved first and then changed, so that the archive is modified and has a file name when the
    // load comes.
    archive.AddMember(MakeMember(1, "Not Saved Yet"), false);
    std::vector<std::string> passed;
    // Set only after the saves above, whose names would otherwise be recorded too.
    Archive::SetFileNamePassOn([&](const char* name) { passed.push_back(name); });
    ExpectFailedLoadClearsArchive(archive, wrong);
    EXPECT_EQ(screen.saveQueries, 1);
    // The meeting and the championship keep their link to their own archive file.
    EXPECT_TRUE(passed.empty());
    EXPECT_EQ(screen.states.back(), true);
}

TEST_F(ArchiveFileTest, TruncatedFilesClearTheArchive)
{
    FillArchive(archive);
    std::string good = Path("good.kar");
    archive.SaveToFile(good.c_str());
    std::vector<uint8_t> bytes = ReadFileBytes(good);
    std::string cutPath = Path("cut.kar");
    // Inside the count, the members, each list and the abilities field, and one byte short.
    for (size_t cut : {0u, 2u, 4u, 5u, 6u, 50u, 110u, 317u, 318u, 330u, 700u, 1000u, 1500u, 1600u, 2548u}) {
        ASSERT_LT(cut, bytes.size());
        WriteFileBytes(cutPath, std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        // Loaded afresh each time, as the cut before has emptied the archive and there would be
        // nothing left to clear.
        archive.Load(good.c_str(), false);
        ASSERT_EQ(archive.GetMemberCount(), 3u);
        SCOPED_TRACE(cut);
        ExpectFailedLoadClearsArchive(archive, cutPath);
    }
}

// Goes through Write and Read directly, without files, which makes it cheap enough to try each
// length from nothing to one byte short. A new target per cut keeps one failure from hiding behind
// another.
TEST_F(ArchiveFileTest, EveryCutOfTheBlockIsAShortRead)
{
    FillArchive(archive);
    BinaryWriter writer("", eArchiveFile);
    archive.Write(writer);
    const std::vector<uint8_t>& bytes = writer.GetData();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Archive target;
        BinaryReader reader(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), "cut.kar", eArchiveFile);
        EXPECT_THROW(target.Read(reader, false), FileLoadException) << cut;
    }
}

TEST_F(ArchiveFileTest, GrownCountsAreShortReads)
{
    FillArchive(archive);
    std::string good = Path("good.kar");
    archive.SaveToFile(good.c_str());
    const std::vector<uint8_t> bytes = ReadFileBytes(good);
    // wide picks a four-byte field, otherwise two bytes are overwritten. Offsets start from 6,
    // after the block and member counts, with 104 bytes for each member.
    struct Case
    {
        size_t offset;
        bool wide;
        uint32_t value;
    } cases[] = {
        {0, true, 0xFFFFFFFF},            // block count
        {4, false, 0xFFFF},               // member count
        {6, true, 0x7FFFFFFF},            // first member's record count
        {6 + 37, false, 0xFFFF},          // first member's spare count
        {6 + 86, false, 0xFFFF},          // first member's extra count
        {6 + 3 * 104, false, 1000},       // car-make count
        {6 + 3 * 104 + 2, true, 0x10000}, // first car-make record count
    };
    std::string damaged = Path("damaged.kar");
    for (const auto& c : cases) {
        std::vector<uint8_t> copy = bytes;
        if (c.wide)
            PutU32(copy, c.offset, c.value);
        else
            PutU16(copy, c.offset, static_cast<uint16_t>(c.value));
        WriteFileBytes(damaged, copy);
        SCOPED_TRACE(c.offset);
        ExpectFailedLoadClearsArchive(archive, damaged);
    }
}

TEST_F(ArchiveFileTest, FuzzedFilesLoadOrFailCleanly)
{
    FillArchive(archive);
    std::string good = Path("good.kar");
    archive.SaveToFile(good.c_str());
    const std::vector<uint8_t> bytes = ReadFileBytes(good);
    // A fixed seed gives the same 300 files on each run, so a failing round can be repeated. An
    // extra draw anywhere changes all the files after it.
    std::mt19937 random(20240601);
    std::string fuzzed = Path("fuzzed.kar");
    int loaded = 0;
    int failed = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> copy;
        // Every fifth round is pure noise of up to 2999 bytes; the other 240 start from the good
        // file, which gets them further into the reader.
        if (round % 5 == 0) {
            copy.resize(random() % 3000);
            for (auto& b : copy)
                b = static_cast<uint8_t>(random());
        } else {
            copy = bytes;
            int flips = 1 + static_cast<int>(random() % 8);
            // One to eight writes. They may hit the same place twice or put back the value that
            // was there, so a file can come out unchanged.
            for (int i = 0; i < flips; ++i)
                copy[random() % copy.size()] = static_cast<uint8_t>(random());
            // This also shortens 80 of the 240 altered files, always by at least one byte.
            if (round % 3 == 0)
                copy.resize(random() % copy.size());
        }
        WriteFileBytes(fuzzed, copy);
        try {
            archive.Load(fuzzed.c_str(), false);
            ++loaded;
            EXPECT_EQ(archive.GetState(), eDocumentSaved);
            std::vector<ArchiveMember*> members;
            archive.GetMembersByNumber(members);
            EXPECT_EQ(members.size(), archive.GetMemberCount());
            for (ArchiveMember* member : members) {
                // Numbers and names come from damaged bytes, so whatever loads must still be
                // within range, be found under its own number and have a name that ends inside its
                // field.
                ASSERT_LT(member->GetNumber(), cMaxNoOfArchiveMembers);
                EXPECT_EQ(&archive.GetMember(member->GetNumber()), member);
                EXPECT_LE(std::strlen(member->GetName()), 20u);
            }
        } catch (FileLoadException&) {
            // Only this exception is an accepted way to fail; another type would leave the loop
            // and fail the test.
            ++failed;
            EXPECT_EQ(archive.GetState(), eDocumentNotLoaded);
            EXPECT_EQ(archive.GetMemberCount(), 0u);
        }
    }
    // Guards the test itself: if all rounds went one way, half of the checks above would never
    // have run.
    EXPECT_GT(failed, 0);
    EXPECT_GT(loaded, 0);
}

} // namespace
