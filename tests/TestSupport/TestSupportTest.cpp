// The shared test helpers themselves, where a fault would hide faults of the tests using them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/KVTException.h"
#include "support/Bytes.h"
#include "support/Raised.h"
#include "support/TempFolder.h"

namespace {

// Points TMPDIR elsewhere for one test.
class TemporaryFolderVariable
{
public:
    // The old value is copied into a string before setenv runs, since setenv may invalidate the
    // pointer that getenv returned.
    explicit TemporaryFolderVariable(const char* value)
    {
        if (const char* old = std::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", value, 1);
    }
    ~TemporaryFolderVariable()
    {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    // Empty when TMPDIR was not set at all, so the destructor unsets it instead of leaving an
    // empty value behind.
    std::optional<std::string> m_old;
};

TEST(TempFolderTest, MakesAFolderAndRemovesIt)
{
    std::string path;
    {
        // The inner block ends the folder's life before the last check; the path is copied out
        // because it is needed after that.
        TempFolder folder;
        path = folder.Path();
        ASSERT_EQ(path.back(), '/');
        EXPECT_TRUE(std::filesystem::is_directory(path));
        WriteFileBytes(folder.File("a.bin"), {1, 2, 3});
        EXPECT_EQ(ReadFileBytes(folder.File("a.bin")), (Bytes{1, 2, 3}));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TempFolderTest, FolderThatCannotBeMadeFailsWithTheReasonAndRemovesNothing)
{
    TempFolder neighbour;
    WriteFileBytes(neighbour.File("keep.bin"), {7});
    // The first place exists but takes no new folders, the second does not exist, so creation
    // fails for two different reasons.
    for (const char* where : {"/proc", "/nonexistent/zorvel"}) {
        TemporaryFolderVariable variable(where);
        try {
            TempFolder folder;
            ADD_FAILURE() << "made " << folder.Path() << " under " << where;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()), "") << where;
        }
    }
    EXPECT_EQ(ReadFileBytes(neighbour.File("keep.bin")), Bytes{7});
}

TEST(BytesTest, BuilderWritesLittleEndianFieldsAndFixedTexts)
{
    // The widths add up to 1 + 2 + 4 + 8 = 15 bytes, then "ab" is padded with zeros to 4, giving
    // 19.
    Bytes bytes = ByteBuilder().U8(1).U16(0x0302).U32(0x07060504).U64(0x0F0E0D0C0B0A0908).Text("ab", 4).bytes;
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 'a', 'b', 0, 0}));
    EXPECT_EQ(U16At(bytes, 1), 0x0302);
    EXPECT_EQ(U32At(bytes, 3), 0x07060504u);
    EXPECT_THROW(ByteBuilder().Text("abcde", 4), std::invalid_argument);
}

TEST(BytesTest, DamageLeavesTheOriginalAndFirstDifferenceFindsIt)
{
    const Bytes bytes = Join({U32(5), {1, 2, 3, 4, 5}});
    EXPECT_EQ(CutTail(bytes, 2), (Bytes{5, 0, 0, 0, 1, 2, 3}));
    // Cutting 20 bytes from a block of 9 gives an empty block.
    EXPECT_EQ(CutTail(bytes, 20), Bytes{});
    EXPECT_EQ(SetByte(bytes, 4, 9)[4], 9);
    // Byte 5 holds 2, and flipping bit 0x80 gives 0x82.
    EXPECT_EQ(FlipByte(bytes, 5, 0x80)[5], 0x82);
    EXPECT_EQ(U32At(GrowCount(bytes, 0, 3), 0), 8u);
    EXPECT_EQ(bytes, Join({U32(5), {1, 2, 3, 4, 5}}));

    EXPECT_EQ(FirstDifference(bytes, bytes), -1);
    EXPECT_EQ(FirstDifference(bytes, SetByte(bytes, 6, 0)), 6);
    // When one block is the start of the other, the difference is reported at the shorter length,
    // here 8, whichever comes first.
    EXPECT_EQ(FirstDifference(bytes, CutTail(bytes, 1)), 8);
    EXPECT_EQ(FirstDifference(CutTail(bytes, 1), bytes), 8);
}

TEST(RaisedTest, CodeAndTextOfTheProgramsExceptionOrNothing)
{
    Raised raised = RaisedBy([] { throw InvalidValueException("race size", 0); });
    // The expected code comes from a second exception built the same way, so no number is fixed
    // here.
    EXPECT_EQ(raised.code, InvalidValueException("race size", 0).GetTypeCode());
    EXPECT_NE(raised.text, "");
    EXPECT_EQ(RaisedBy([] {}), Raised{});
    EXPECT_EQ(CodeOf([] {}), Raised::kNothing);
    EXPECT_EQ(TextOf([] {}), "");
}

} // namespace
