/*
 * Checks how short name records are stored, reloaded and reported, running one set of tests over
 * two record types and further tests over a third that also holds a running order. The fixture
 * hangs a callback on the record class and collects the reported flags in `calls`. A typical test
 * changes a record, writes it with a BinaryWriter, then loads the bytes into a second record
 * through a BinaryReader.
 */
#include <gtest/gtest.h>

#include "Archive/ArchiveTestSupport.h"
#include "Archive/ArchivedClassData.h"
#include "Archive/CarMake.h"
#include "Archive/MemberType.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"

namespace {

template <typename Record> class NameListRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback belongs to the class and captures this fixture, so TearDown has to remove
        // it before the fixture goes away.
        Record::SetChangeCallback([this](bool stored) { calls.push_back(stored); });
    }
    void TearDown() override { Record::SetChangeCallback(nullptr); }

    std::vector<bool> calls;
};

using NameListRecords = ::testing::Types<CarMake, MemberType>;
TYPED_TEST_SUITE(NameListRecordTest, NameListRecords);

TYPED_TEST(NameListRecordTest, ConstructionIsSilentAndChangesAreReported)
{
    TypeParam record;
    EXPECT_TRUE(this->calls.empty());
    EXPECT_STREQ(record.GetName(), "");
    record.SetName("Thirteen chars");
    EXPECT_STREQ(record.GetName(), "Thirteen cha");
    record.SetName("Thirteen chars"); // the same stored text: nothing
    record.Clear();
    // The two entries come from the first SetName and from Clear; false marks a change that did
    // not come from a load.
    EXPECT_EQ(this->calls, (std::vector<bool>{false, false}));
}

TYPED_TEST(NameListRecordTest, RecordBytesAndRoundTrip)
{
    TypeParam record;
    record.SetName("Kyosho");
    this->calls.clear();
    BinaryWriter writer("", eArchiveFile);
    record.Save(writer);
    const std::vector<uint8_t>& bytes = writer.GetData();
    // 4 bytes of count plus 13 of name, that is 12 characters and a terminator.
    ASSERT_EQ(bytes.size(), 17u);
    EXPECT_EQ(U32At(bytes, 0), 13u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[4])), "Kyosho");
    for (size_t i = 4 + 6; i < 17; ++i)
        EXPECT_EQ(bytes[i], 0);

    BinaryReader reader(bytes, "", eArchiveFile);
    TypeParam copy;
    EXPECT_EQ(copy.Load(reader), 13u);
    EXPECT_STREQ(copy.GetName(), "Kyosho");
    EXPECT_EQ(this->calls, (std::vector<bool>{true, true}));
}

TYPED_TEST(NameListRecordTest, ShortAndLongRecords)
{
    // A count of 0 takes nothing; a longer record is skipped to its end.
    std::vector<uint8_t> bytes = {0, 0, 0, 0, 15, 0, 0, 0, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x42};
    // The second record announces 15 bytes: 13 of name and two of 0xFF that the load must pass
    // over to reach 0x42.
    BinaryReader reader(bytes, "", eArchiveFile);
    TypeParam record;
    record.SetName("Kept");
    EXPECT_EQ(record.Load(reader), 0u);
    EXPECT_STREQ(record.GetName(), "Kept");
    EXPECT_EQ(record.Load(reader), 15u);
    EXPECT_STREQ(record.GetName(), "AB");
    EXPECT_EQ(reader.ReadU8(), 0x42);

    // The count promises 13 bytes but one follows.
    BinaryReader truncated(std::vector<uint8_t>{13, 0, 0, 0, 'A'}, "", eArchiveFile);
    EXPECT_THROW(record.Load(truncated), FileLoadException);
}

// Fixes the record type of the template fixture, so plain TEST_F tests get the same callback and
// `calls`.
class ArchivedClassDataTest : public NameListRecordTest<ArchivedClassData>
{
};

TEST_F(ArchivedClassDataTest, FieldsRecordAndRoundTrip)
{
    ArchivedClassData record;
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(record.GetRunningOrder(), 255);
    record.SetName("Touring Cars Modified Class");
    EXPECT_STREQ(record.GetName(), "Touring Cars Modifie");
    record.SetRunningOrder(4);
    record.SetRunningOrder(4);
    EXPECT_EQ(calls, (std::vector<bool>{false, false}));

    BinaryWriter writer("", eArchiveFile);
    record.Save(writer);
    const std::vector<uint8_t>& bytes = writer.GetData();
    ASSERT_EQ(bytes.size(), 26u);
    // 21 bytes of name and one of running order; the count leaves out its own four bytes.
    EXPECT_EQ(U32At(bytes, 0), 22u);
    EXPECT_EQ(bytes[24], 0); // terminator of a full name
    EXPECT_EQ(bytes[25], 4);

    BinaryReader reader(bytes, "", eArchiveFile);
    ArchivedClassData copy;
    EXPECT_EQ(copy.Load(reader), 22u);
    EXPECT_STREQ(copy.GetName(), "Touring Cars Modifie");
    EXPECT_EQ(copy.GetRunningOrder(), 4);

    copy.Clear();
    EXPECT_STREQ(copy.GetName(), "");
    EXPECT_EQ(copy.GetRunningOrder(), 255);
}

TEST_F(ArchivedClassDataTest, RecordWithoutRunningOrderKeepsIt)
{
    // 4 + 21 bytes: the record ends right after the name, so the running order of 7 must survive
    // the load.
    std::vector<uint8_t> bytes(25, 0);
    PutU32(bytes, 0, 21);
    bytes[4] = 'X';
    BinaryReader reader(bytes, "", eArchiveFile);
    ArchivedClassData record;
    record.SetRunningOrder(7);
    EXPECT_EQ(record.Load(reader), 21u);
    EXPECT_STREQ(record.GetName(), "X");
    EXPECT_EQ(record.GetRunningOrder(), 7);
}

} // namespace
