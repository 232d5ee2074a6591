/*
 * Checks the block format from both sides: a BinaryWriter builds an image in memory, and a
 * BinaryReader takes it apart again, with a BlockReader keeping count inside a block. WriteRecord
 * and ReadRecord play two program versions that may disagree on how many fields a record has. Each
 * block that is begun has to be ended before the image is saved. The tests on files check which
 * paths can be read and how much of them, and that a failed load or save raises an exception
 * carrying the file type.
 */
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "support/Bytes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A record as a newer program version might write it: fields the older reader below knows
// (a, b, name, the nested lap block) followed by one it does not (extra).
struct Record
{
    // The defaults differ from what Sample sets, so a field still holding its default after a read
    // shows that the block did not supply it.
    uint8_t a = 0xEE;
    int16_t b = -2;
    char name[8] = "default";
    uint32_t lap = 0xDEADBEEF;
    uint64_t best = 0;
    int32_t extra = 0;
};

// The record is cut off after fieldCount fields, as an older writer would leave it: 0 gives an
// empty block, 4 ends after the nested block, and 5 adds the field that ReadRecord does not know.
// nestedIncludesPrefix must match on both sides, since nothing in the image tells which way the
// count was taken.
void WriteRecord(BinaryWriter& writer, const Record& r, int fieldCount, bool nestedIncludesPrefix)
{
    writer.BeginBlock(false);
    if (fieldCount > 0)
        writer.WriteU8(r.a);
    if (fieldCount > 1)
        writer.WriteI16(r.b);
    if (fieldCount > 2)
        writer.WriteText(r.name, sizeof(r.name));
    if (fieldCount > 3) {
        // The nested fields take 4 + 8 = 12 bytes. The stored count is 16 with the prefix included
        // and 12 without, but the nested block fills 16 bytes of the outer one either way.
        writer.BeginBlock(nestedIncludesPrefix);
        writer.WriteU32(r.lap);
        writer.WriteU64(r.best);
        writer.EndBlock();
    }
    if (fieldCount > 4)
        writer.WriteI32(r.extra);
    writer.EndBlock();
}

// The reader of the older version: knows the first four fields.
uint32_t ReadRecord(BinaryReader& reader, Record& r, bool nestedIncludesPrefix)
{
    BlockReader block(reader, false);
    // Once the block's count is used up, these reads leave their targets as they were, so a
    // shorter record keeps the caller's values for what it lacks.
    block.Read(r.a);
    block.Read(r.b);
    block.ReadText(r.name, sizeof(r.name));
    // A nested block starts with a count of its own. If the outer block has already ended, the
    // next bytes belong to the following record and must not be taken for that count.
    if (block.CanRead()) {
        BlockReader nested(reader, nestedIncludesPrefix);
        nested.Read(r.lap);
        nested.Read(r.best);
        // The nested block moves the shared reader on without the outer block noticing, so its
        // size is added by hand. Finish returns the count as stored: 16 with the prefix, or 12
        // without it, which needs the 4 prefix bytes added. Otherwise the outer Finish would skip
        // 16 bytes too many and land inside the next record.
        block.AddConsumed(nested.Finish() + (nestedIncludesPrefix ? 0 : 4));
    }
    // Finish skips what the count covers beyond the bytes consumed, which puts the reader at the
    // start of the next record, and returns the stored count.
    return block.Finish();
}

// Only the first field varies, so that consecutive records can be told apart when a test checks
// that the reader landed on the right one.
Record Sample(uint8_t a)
{
    Record r;
    r.a = a;
    r.b = 0x1234;
    std::strcpy(r.name, "Smith");
    r.lap = 1234;
    r.best = 0x0102030405060708ULL;
    r.extra = -7;
    return r;
}

TEST(BlockIOTest, LayoutIsLittleEndianWithBlockCounts)
{
    BinaryWriter writer("x", eMeetingFile);
    writer.WriteU8(0x01);
    writer.WriteU16(0x0203);
    writer.BeginBlock(true);
    writer.WriteU32(0x04050607);
    writer.BeginBlock(false);
    writer.WriteI16(-2);
    EXPECT_EQ(2u, writer.EndBlock());
    // This block counts its own prefix: 4 for the prefix, 4 for the U32, then 4 + 2 for the inner
    // block, which makes 14. The inner block counts only its two content bytes.
    EXPECT_EQ(14u, writer.EndBlock());
    const std::vector<uint8_t> expected = {0x01, 0x03, 0x02, 0x0E, 0x00, 0x00, 0x00, 0x07, 0x06,
                                           0x05, 0x04, 0x02, 0x00, 0x00, 0x00, 0xFE, 0xFF};
    EXPECT_EQ(expected, writer.GetData());
}

TEST(BlockIOTest, ImageStaysExactAcrossManyGrowthSteps)
{
    // Several megabytes of mixed fields and blocks, checked against bytes built one by one:
    // growing the image must neither lose nor move anything, nor the counts patched into it.
    BinaryWriter writer("big.kmt", eMeetingFile);
    std::vector<uint8_t> expected;
    auto put = [&expected](uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            expected.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const char text[7] = "Driver";
    // Each round adds 4 + 1 + 2 + 4 + 8 + 7 = 26 bytes, so the image ends at 3,120,000 bytes.
    for (uint32_t i = 0; i < 120000; ++i) {
        writer.BeginBlock(i % 2 == 0);
        // The count is known only when the block ends, so its place is kept and four zero bytes
        // stand in for now. An index stays valid while the vector grows, where a pointer would
        // not.
        size_t countAt = expected.size();
        put(0, 4);
        writer.WriteU8(static_cast<uint8_t>(i));
        put(static_cast<uint8_t>(i), 1);
        writer.WriteU16(static_cast<uint16_t>(i * 3));
        put(static_cast<uint16_t>(i * 3), 2);
        writer.WriteU32(i * 2654435761u);
        put(i * 2654435761u, 4);
        writer.WriteI64(-static_cast<int64_t>(i) * 1000003);
        put(static_cast<uint64_t>(-static_cast<int64_t>(i) * 1000003), 8);
        writer.WriteText(text, sizeof(text));
        expected.insert(expected.end(), text, text + sizeof(text));
        uint32_t count = writer.EndBlock();
        // Even rounds include the prefix and give 26; odd rounds leave it out and give 22.
        EXPECT_EQ(static_cast<uint32_t>(expected.size() - countAt - (i % 2 == 0 ? 0 : 4)), count);
        for (int b = 0; b < 4; ++b)
            expected[countAt + b] = static_cast<uint8_t>(count >> (8 * b));
    }
    ASSERT_EQ(expected.size(), writer.GetSize());
    EXPECT_TRUE(expected == writer.GetData());
}

TEST(BlockIOTest, NestedBlocksRoundTrip)
{
    for (bool nestedIncludesPrefix : {true, false}) {
        BinaryWriter writer("round.kmt", eMeetingFile);
        WriteRecord(writer, Sample(1), 4, nestedIncludesPrefix);
        WriteRecord(writer, Sample(2), 4, nestedIncludesPrefix);
        BinaryReader reader(writer.GetData(), "round.kmt", eMeetingFile);
        Record first;
        Record second;
        // The outer count covers 1 + 2 + 8 bytes of plain fields, the nested prefix of 4 and its
        // 12 bytes of content, 27 in all. It is the same for both kinds of nested count.
        EXPECT_EQ(1u + 2 + 8 + 4 + 12, ReadRecord(reader, first, nestedIncludesPrefix));
        ReadRecord(reader, second, nestedIncludesPrefix);
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_EQ(1, first.a);
        EXPECT_EQ(2, second.a);
        EXPECT_EQ(0x1234, second.b);
        EXPECT_STREQ("Smith", second.name);
        EXPECT_EQ(1234u, second.lap);
        EXPECT_EQ(0x0102030405060708ULL, second.best);
    }
}

TEST(BlockIOTest, UnknownTailIsSkippedAndNextBlockReadInPlace)
{
    BinaryWriter writer("newer.kmt", eMeetingFile);
    WriteRecord(writer, Sample(1), 5, true);
    WriteRecord(writer, Sample(2), 5, true);
    BinaryReader reader(writer.GetData(), "newer.kmt", eMeetingFile);
    Record first;
    Record second;
    // The outer count is 31 but the reader knows only 27 bytes of it, so Finish has to step over
    // the last 4 to reach the second record.
    ReadRecord(reader, first, true);
    EXPECT_EQ(1, first.a);
    ReadRecord(reader, second, true);
    EXPECT_EQ(2, second.a);
    EXPECT_STREQ("Smith", second.name);
    EXPECT_EQ(0x0102030405060708ULL, second.best);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(BlockIOTest, ShorterBlockKeepsDefaultsForMissingFields)
{
    BinaryWriter writer("older.kmt", eMeetingFile);
    WriteRecord(writer, Sample(1), 2, true);
    // An empty block is just a count of zero. It must use up its own four bytes and nothing of the
    // record after it.
    WriteRecord(writer, Sample(2), 0, true);
    WriteRecord(writer, Sample(3), 4, true);
    BinaryReader reader(writer.GetData(), "older.kmt", eMeetingFile);
    Record first;
    Record empty;
    Record third;
    EXPECT_EQ(3u, ReadRecord(reader, first, true));
    EXPECT_EQ(0u, ReadRecord(reader, empty, true));
    ReadRecord(reader, third, true);
    EXPECT_EQ(1, first.a);
    EXPECT_EQ(0x1234, first.b);
    EXPECT_STREQ("default", first.name);
    EXPECT_EQ(0xDEADBEEFu, first.lap);
    EXPECT_EQ(0xEE, empty.a);
    EXPECT_EQ(3, third.a);
    EXPECT_EQ(1234u, third.lap);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(BlockIOTest, EveryTruncationRaisesFileLoadExceptionWithTheFileType)
{
    TempFolder folder;
    BinaryWriter writer(folder.File("club.kar"), eArchiveFile);
    WriteRecord(writer, Sample(1), 5, true);
    writer.SaveToFile();
    const std::vector<uint8_t> whole = ReadFileBytes(folder.File("club.kar"));
    ASSERT_EQ(writer.GetData(), whole);

    // The whole file is 35 bytes: a prefix of 4 and 31 bytes of content. Cuts from 31 to 34 leave
    // every field the reader knows intact and only shorten the unknown tail, so there it is Finish
    // that must notice the missing bytes.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::string path = folder.File("cut.kar");
        WriteFileBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + cut));
        try {
            BinaryReader reader = BinaryReader::FromFile(path, eArchiveFile, whole.size());
            Record r;
            ReadRecord(reader, r, true);
            ADD_FAILURE() << "no exception at cut " << cut;
        } catch (FileLoadException& e) {
            EXPECT_EQ(eArchiveFile, e.GetFileType()) << cut;
            EXPECT_NE(std::string::npos, e.GetMessage().find(path)) << cut;
        }
    }
}

TEST(BlockIOTest, HugeCountRaisesFileLoadException)
{
    // The outer count claims far more than the file holds; the nested one likewise.
    const std::vector<uint8_t> outer = {0xF0, 0xFF, 0xFF, 0xFF, 0x01};
    BinaryReader reader(outer, "huge.kch", eChampionshipFile);
    BlockReader block(reader, true);
    uint8_t value = 0;
    EXPECT_TRUE(block.Read(value));
    // The one byte present can be read, since it lies within both the count and the data. The
    // false count shows only when Finish tries to skip to the end it claims.
    EXPECT_THROW(block.Finish(), FileLoadException);

    BinaryWriter writer("huge.kch", eChampionshipFile);
    writer.BeginBlock(false);
    // The parent's own count is a correct 8, so the error has to come from the nested block.
    writer.WriteU32(0xFFFFFFFF); // nested count
    writer.WriteU32(5);
    writer.EndBlock();
    BinaryReader nestedReader(writer.GetData(), "huge.kch", eChampionshipFile);
    BlockReader parent(nestedReader, false);
    BlockReader nested(nestedReader, true);
    uint32_t field = 0;
    EXPECT_TRUE(nested.Read(field));
    try {
        nested.Finish();
        FAIL() << "no exception";
    } catch (FileLoadException& e) {
        EXPECT_EQ(eChampionshipFile, e.GetFileType());
    }
}

TEST(BlockIOTest, ReadTextAlwaysTerminates)
{
    const std::vector<uint8_t> data = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 0x04, 0, 0, 0, 'x', 'y', 'z', 'w'};
    BinaryReader reader(data, "t", eMeetingFile);
    char text[8];
    reader.ReadText(text, sizeof(text));
    // All eight bytes are taken from the data, but the last one in the buffer gives way to the
    // terminator, so the H is lost.
    EXPECT_STREQ("ABCDEFG", text);
    BlockReader block(reader, false);
    char inBlock[4];
    EXPECT_TRUE(block.ReadText(inBlock, sizeof(inBlock)));
    EXPECT_STREQ("xyz", inBlock);
    // The block's four bytes are used up. A refused read returns false and must leave the earlier
    // text in place.
    EXPECT_FALSE(block.ReadText(inBlock, sizeof(inBlock)));
    EXPECT_STREQ("xyz", inBlock);
}

TEST(BlockIOTest, MissingFileRaisesFileLoadException)
{
    TempFolder folder;
    try {
        BinaryReader::FromFile(folder.File("missing.kmt"), eMeetingFile, 100);
        FAIL() << "no exception";
    } catch (FileLoadException& e) {
        EXPECT_EQ(eMeetingFile, e.GetFileType());
    }
    EXPECT_THROW(BinaryReader::FromFile(folder.Path(), eMeetingFile, 100), FileLoadException); // a folder
}

// A device or a pipe under a file's name would be read for ever (or wait for a writer), and a
// huge file read whole: only regular files are read, and never beyond the bound given.
TEST(BlockIOTest, FromFileReadsRegularFilesOnlyAndNoMoreThanTheBound)
{
    TempFolder folder;
    const std::string path = folder.File("long.kmt");
    std::vector<uint8_t> bytes(1000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    WriteFileBytes(path, bytes);
    EXPECT_EQ(BinaryReader::FromFile(path, eMeetingFile, 5000).GetSize(), 1000u);
    // A file longer than the bound is no error: the reader simply holds its first 100 bytes.
    BinaryReader bounded = BinaryReader::FromFile(path, eMeetingFile, 100);
    ASSERT_EQ(bounded.GetSize(), 100u);
    EXPECT_EQ(bounded.ReadU32(), 0x03020100u);
    EXPECT_EQ(BinaryReader::FromFile(path, eMeetingFile, 0).GetSize(), 0u);

    const std::string fifo = folder.File("pipe.kmt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zeroLink = folder.File("zero.kar");
    fs::create_symlink("/dev/zero", zeroLink);
    // The link is listed beside the device itself because the check has to look at what a path
    // leads to. The pipe has no writer, so a plain blocking open for reading would hang the test.
    for (const std::string& notAFile : {std::string("/dev/zero"), zeroLink, fifo}) {
        try {
            BinaryReader::FromFile(notAFile, eArchiveFile, 1u << 20);
            ADD_FAILURE() << "read " << notAFile;
        } catch (FileLoadException& e) {
            EXPECT_EQ(eArchiveFile, e.GetFileType()) << notAFile;
            EXPECT_NE(std::string::npos, e.GetMessage().find(notAFile)) << notAFile;
        }
    }
}

// Large files are read into bulk memory, and the last such image is used again for the next
// file that fits: each read gives exactly its own file's bytes, never the tail of an earlier,
// longer one, and a read past its end still fails.
TEST(BlockIOTest, LargeFilesReadExactlyInAnyOrder)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        size_t size;
        uint8_t seed;
    };
    // The order matters: shorter files follow longer ones, then a longer file comes than any
    // before it, and the first is read again at the end. Sizes just below 256 KiB are there beside
    // the large ones.
    const Case cases[] = {
        {"big.kmt", size_t{5} << 20, 1},          {"smaller.kmt", (size_t{1} << 20) + 3, 2},
        {"edge.kmt", (size_t{256} << 10) - 1, 3}, {"heap.kmt", (size_t{256} << 10) - 2, 4},
        {"bigger.kmt", (size_t{6} << 20) + 1, 5}, {"big.kmt", size_t{5} << 20, 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size);
        // The seed makes files differ at the same offset, so bytes left from an earlier file show
        // up. The last term changes the pattern every 64 KiB, so a block of that size in the wrong
        // place shows up too.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + c.seed + (i >> 16));
        const std::string path = folder.File(c.name);
        WriteFileBytes(path, bytes);
        BinaryReader reader = BinaryReader::FromFile(path, eMeetingFile, size_t{64} << 20);
        ASSERT_EQ(reader.GetSize(), c.size) << c.name;
        std::vector<uint8_t> read(c.size);
        reader.ReadBytes(read.data(), read.size());
        EXPECT_TRUE(read == bytes) << c.name;
        EXPECT_TRUE(reader.AtEnd()) << c.name;
        EXPECT_THROW(reader.ReadU8(), FileLoadException) << c.name;
    }
}

TEST(BlockIOTest, SaveIntoMissingFolderRaisesFileSaveException)
{
    TempFolder folder;
    BinaryWriter writer(folder.File("none/settings.ini"), eSettingsFile);
    writer.WriteU32(1);
    try {
        writer.SaveToFile();
        FAIL() << "no exception";
    } catch (FileSaveException& e) {
        EXPECT_EQ(eSettingsFile, e.GetFileType());
    }

    // A block still open has no final count, so the save must be refused before any file appears
    // under the target name.
    BinaryWriter unbalanced(folder.File("open.ini"), eSettingsFile);
    unbalanced.BeginBlock(true);
    EXPECT_THROW(unbalanced.SaveToFile(), FileSaveException);
    EXPECT_FALSE(fs::exists(folder.File("open.ini")));
    EXPECT_THROW(BinaryWriter("x", eSettingsFile).EndBlock(), FileSaveException);
}

// 0 when the save raised FileSaveException with the archive file type.
int TrySaveIntoReadOnlyFolder(const std::string& path)
{
    // A return of 1 means the save went through, and 2 that it failed with another file type.
    try {
        BinaryWriter writer(path, eArchiveFile);
        writer.WriteU32(99);
        writer.SaveToFile();
        return 1;
    } catch (FileSaveException& e) {
        return e.GetFileType() == eArchiveFile ? 0 : 2;
    }
}

TEST(BlockIOTest, SaveIntoReadOnlyFolderKeepsTheOldFile)
{
    // Folder permissions do not bind root, and dropping the filesystem ids does not hold up
    // under every sanitizer runtime; as root the failed-write and missing-folder cases carry
    // the same guarantee.
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    WriteFileBytes(path, {1, 2, 3});
    ::chmod(folder.Path().c_str(), 0555);
    ::chmod(path.c_str(), 0644);
    // The file itself is writable here and only the folder is not, so a refusal comes from the
    // folder. Its permissions are put back before the checks, so that the folder can be emptied
    // again even if one fails.
    int result = TrySaveIntoReadOnlyFolder(path);
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(0, result);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), ReadFileBytes(path));
    // One entry means the old file alone, with no temporary file beside it.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()));
}

TEST(BlockIOTest, FailedWriteKeepsTheOldFile)
{
    TempFolder folder;
    const std::string path = folder.File("club.kar");
    WriteFileBytes(path, {1, 2, 3});
    BinaryWriter writer(path, eArchiveFile);
    writer.WriteBytes(std::vector<uint8_t>(64 * 1024, 0x55).data(), 64 * 1024);

    // A file-size limit makes the write fail as a full disk would, even for root.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered, because a process without privileges could not raise the
    // hard one again. The image of 64 KiB is far above the 1024 bytes allowed.
    small.rlim_cur = 1024;
    // Passing the limit sends SIGXFSZ, which by default ends the process. When it is ignored, the
    // write fails with an error that the save can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &small));
    bool raised = false;
    try {
        writer.SaveToFile();
    } catch (FileSaveException& e) {
        raised = e.GetFileType() == eArchiveFile;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the handler hold for the whole process, so both are restored before the checks
    // and the tests that follow.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(raised);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), ReadFileBytes(path));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()))
        << "temporary file left behind";
}

} // namespace

// A large file read once from start to end gives its image back behind the reader as it goes:
// what is still to be read must stay exactly as the file holds it, whatever the step.
TEST(BlockIOTest, ReleasingWhatWasReadKeepsTheRestOfTheImage)
{
    TempFolder folder;
    const std::string path = folder.File("large.kmt");
    for (size_t size : {size_t{1000}, (size_t{5} << 20) + 777}) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 16));
        WriteFileBytes(path, bytes);
        BinaryReader reader = BinaryReader::FromFile(path, eMeetingFile, size);
        std::vector<uint8_t> read(size);
        size_t at = 0;
        // The steps run 1, 4, 13, 40, 121, 364, 1093 and so on, and stay between 1 and 65521, so
        // the loop always moves forward. Release points therefore fall at many different offsets.
        for (size_t step = 1; at < size; step = step * 3 % 65521 + 1) {
            size_t count = std::min(step, size - at);
            // The last step is cut to what is left: in the file of 1000 bytes, 543 are read after
            // six steps, so the seventh takes 457 instead of 1093.
            reader.ReadBytes(read.data() + at, count);
            at += count;
            reader.ReleaseRead();
        }
        EXPECT_TRUE(reader.AtEnd());
        EXPECT_TRUE(read == bytes) << size;
    }
}
