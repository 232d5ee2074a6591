/*
 * Checks how a ResultOutputNote is written to a meeting file and read back. Its block is a 32-bit
 * count followed by that many bytes, the title in the first 256 and the text after them. The tests
 * save a note or build a block by hand, load it again, and check both strings and how a block that
 * is too short, too long or cut off is treated.
 */
#include "Model/ResultOutputNote.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
BinaryReader ReaderOf(const BinaryWriter& writer)
{
    return BinaryReader(writer.GetData(), "", eMeetingFile);
}

// A note block with the given count followed by count bytes: title bytes then text bytes.
BinaryWriter NoteBlock(uint32_t count, const char* title, const char* text)
{
    BinaryWriter writer("", eMeetingFile);
    writer.WriteU32(count);
    // The zeros end both strings, since the copies leave out the terminators. Bytes past the
    // strings stay 0.
    std::vector<uint8_t> body(count, 0);
    std::memcpy(body.data(), title, std::min<size_t>(std::strlen(title), count));
    if (count > 256)
        std::memcpy(body.data() + 256, text, std::min<size_t>(std::strlen(text), count - 256));
    writer.WriteBytes(body.data(), body.size());
    writer.WriteU32(0xDEADBEEF); // whatever follows the block
    return writer;
}
} // namespace

TEST(ResultOutputNote, RoundTripIs2261BytesWithWholeArrays)
{
    ResultOutputNote note;
    EXPECT_STREQ(note.GetTitle(), "");
    EXPECT_STREQ(note.GetText(), "");
    note.SetTitle("Marshalling");
    note.SetText("Line one\r\nLine two");
    BinaryWriter writer("", eMeetingFile);
    note.Save(writer);
    // 4 bytes of count, 256 of title and 2001 of text.
    ASSERT_EQ(writer.GetSize(), 2261u);
    EXPECT_EQ(ResultOutputNote::GetSaveSize(), 2257u);
    const auto& data = writer.GetData();
    EXPECT_EQ(data[0], 0xD1); // 2257 little-endian
    EXPECT_EQ(data[1], 0x08);
    // Twelve bytes are the eleven letters and the terminator. The text starts at 260, which is 4 +
    // 256.
    EXPECT_EQ(std::memcmp(&data[4], "Marshalling", 12), 0);
    EXPECT_EQ(std::memcmp(&data[260], "Line one\r\nLine two", 19), 0);

    BinaryReader reader = ReaderOf(writer);
    ResultOutputNote loaded;
    EXPECT_EQ(loaded.Load(reader), 2257u);
    EXPECT_STREQ(loaded.GetTitle(), "Marshalling");
    EXPECT_STREQ(loaded.GetText(), "Line one\r\nLine two");
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ResultOutputNote, ShortBlockKeepsTextAndLongBlockIsSkippedToItsEnd)
{
    {
        // The block ends right after the title, so loading must leave the text alone and stop at
        // the marker.
        BinaryWriter writer = NoteBlock(256, "Only title", "");
        BinaryReader reader = ReaderOf(writer);
        ResultOutputNote note;
        note.SetText("kept");
        EXPECT_EQ(note.Load(reader), 256u);
        EXPECT_STREQ(note.GetTitle(), "Only title");
        EXPECT_STREQ(note.GetText(), "kept");
        EXPECT_EQ(reader.ReadU32(), 0xDEADBEEFu);
    }
    {
        BinaryWriter writer = NoteBlock(3000, "Title", "Body");
        BinaryReader reader = ReaderOf(writer);
        ResultOutputNote note;
        EXPECT_EQ(note.Load(reader), 3000u);
        EXPECT_STREQ(note.GetTitle(), "Title");
        EXPECT_STREQ(note.GetText(), "Body");
        // 4 + 3000: the 743 bytes beyond the 2257 that a note uses are skipped too.
        EXPECT_EQ(reader.GetPosition(), 3004u);
    }
}

TEST(ResultOutputNote, TruncatedBlockRaisesMeetingFileLoadAndTextsStayTerminated)
{
    BinaryWriter full("", eMeetingFile);
    ResultOutputNote source;
    source.SetTitle("T");
    source.Save(full);
    // The count still promises 2257 bytes, but only 996 follow it.
    std::vector<uint8_t> cut(full.GetData().begin(), full.GetData().begin() + 1000);
    BinaryReader reader(cut, "", eMeetingFile);
    ResultOutputNote note;
    try {
        note.Load(reader);
        FAIL() << "no exception";
    } catch (FileLoadException& e) {
        EXPECT_EQ(e.GetFileType(), eMeetingFile);
    }

    // A title with no terminator in the file is cut at its last byte.
    std::vector<uint8_t> unterminated(4 + 2257, 'x');
    // Puts the count 2257 (0x08D1) back over the first four filler bytes.
    unterminated[0] = 0xD1;
    unterminated[1] = 0x08;
    unterminated[2] = unterminated[3] = 0;
    BinaryReader reader2(unterminated, "", eMeetingFile);
    note.Load(reader2);
    EXPECT_EQ(std::strlen(note.GetTitle()), 255u);
    EXPECT_EQ(std::strlen(note.GetText()), 2000u);
}
