/*
 * Checks a set of classes that carries a name, a class to take times from and a running order,
 * both in memory and as a stored block. The fixture collects the codes sent to the change
 * callback, so tests can tell a real change from a call that altered nothing. Block tests save to
 * bytes, compare them with a layout written by hand, and load blocks that are shorter, longer or
 * cut off.
 */
#include "Model/ClassGroup.h"
#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ClassGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClassGroup::SetChangeCallback([this](uint8_t what) { notes.push_back(what); });
    }
    // The callback is shared by the whole class and captures this fixture, so it has to be removed
    // before the fixture goes.
    void TearDown() override { ClassGroup::SetChangeCallback(nullptr); }
    std::vector<uint8_t> notes;
};

} // namespace

TEST_F(ClassGroupTest, NewGroupIsTheSilentDefault)
{
    ClassGroup group;
    EXPECT_TRUE(notes.empty());
    EXPECT_STREQ("Class Group", group.GetName());
    EXPECT_EQ(0, group.GetClassCount());
    EXPECT_EQ(255, group.GetTimesFromClass());
    EXPECT_EQ(255, group.GetRunningOrder());
    EXPECT_EQ(0, group.GetCombineOnOverallLists());
    EXPECT_EQ(32, group.GetClasses().noBits);
}

TEST_F(ClassGroupTest, NameAndTimesFromClassRefusals)
{
    ClassGroup group;
    try {
        // The second argument decides whether the default name is acceptable: false refuses it
        // with code 69, true lets it through.
        group.SetName("Class Group", false);
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(69, e.GetTypeCode());
        EXPECT_EQ("Please enter a name for the class group, e.g. 'Buggies'.", e.GetMessage());
    }
    group.SetName("Class Group", true);
    EXPECT_TRUE(notes.empty()); // unchanged
    group.SetName("A name far longer than twenty characters", false);
    // Names are cut at 20 characters, which leaves room for the terminator in the 21-byte stored
    // field.
    EXPECT_STREQ("A name far longer th", group.GetName());
    EXPECT_STREQ("<A name far longer th>", group.GetText());

    try {
        group.SetTimesFromClass(255, false);
        FAIL();
    } catch (CustomException& e) {
        EXPECT_EQ("Select a class to take times from (for race length, min lap etc)", e.GetMessage());
    }
    // 255 means no class. With true it is accepted, but it is already the value, so no note
    // follows; the two notes come from the long name and from class 4.
    group.SetTimesFromClass(255, true);
    group.SetTimesFromClass(4, false);
    EXPECT_EQ(4, group.GetTimesFromClass());
    EXPECT_EQ((std::vector<uint8_t>{0, 0}), notes);
}

TEST_F(ClassGroupTest, ClassSetAndMerge)
{
    ClassGroup first;
    ClassGroup second;
    first.AddClass(1);
    second.AddClass(3);
    second.AddClass(0);
    second.AddClass(40); // beyond the 32 bits: ignored
    second.SetName("Buggies", false);
    second.SetTimesFromClass(3, false);
    second.SetRunningOrder(2);
    EXPECT_EQ(2, second.GetClassCount());
    EXPECT_EQ(0, second.GetFirstClass());
    notes.clear();
    // Merging empties the source: first ends with classes 0, 1 and 3, while second returns to its
    // default name, no classes and 255 in both fields.
    first.MergeFrom(second);
    EXPECT_EQ(3, first.GetClassCount());
    EXPECT_TRUE(first.ContainsClass(3));
    EXPECT_STREQ("Class Group", second.GetName());
    EXPECT_EQ(0, second.GetClassCount());
    EXPECT_EQ(255, second.GetTimesFromClass());
    EXPECT_EQ(255, second.GetRunningOrder());
    EXPECT_EQ((std::vector<uint8_t>{0, 0}), notes);
    first.RemoveClass(1);
    EXPECT_EQ(0, first.GetFirstClass());
}

TEST_F(ClassGroupTest, BlockIsByteExactAndRoundTrips)
{
    ClassGroup group;
    group.AddClass(0);
    group.AddClass(9);
    group.SetName("Buggies", false);
    group.SetTimesFromClass(9, false);
    group.SetRunningOrder(1);
    group.SetCombineOnOverall(1);
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { group.Save(w); });
    Bytes name(21, 0);
    std::copy_n("Buggies", 7, name.begin());
    // The leading 40 does not count its own four bytes: 8 for the bit count, 8 for the bits, 21
    // for the name and 3 single bytes. Class 0 is bit 0 of the first byte, class 9 is bit 1 of the
    // second, hence 0x01 and 0x02.
    Bytes expected = Join({U32(40), {32, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x02, 0, 0, 0, 0, 0, 0}, name, {9, 1, 1}});
    EXPECT_EQ(expected, bytes);

    ClassGroup loaded;
    notes.clear();
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(40u, loaded.Load(reader));
    EXPECT_TRUE(loaded.ContainsClass(9));
    EXPECT_STREQ("Buggies", loaded.GetName());
    // Loading sends a single note with code 1, where the setters send 0.
    EXPECT_EQ((std::vector<uint8_t>{1}), notes);
    EXPECT_EQ(bytes, SaveBytes([&](BinaryWriter& w) { loaded.Save(w); }));
}

TEST_F(ClassGroupTest, OlderNewerAndDamagedBlocks)
{
    ClassGroup group;
    group.SetName("Trucks", false);
    // A length of 16 ends after the class set, so the name must keep its earlier value. The byte 4
    // is bit 2, class 2.
    BinaryReader setOnly = MakeReader(Join({U32(16), {32, 0, 0, 0, 0, 0, 0, 0}, {4, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(16u, group.Load(setOnly));
    EXPECT_TRUE(group.ContainsClass(2));
    EXPECT_STREQ("Trucks", group.GetName());

    // 43 is the known 40 plus three bytes that must be skipped; 0xEE belongs to whatever follows.
    // The name field has no terminator, so the loaded name must stop at 20 characters.
    Bytes newer = Join({U32(43), {32, 0, 0, 0, 0, 0, 0, 0}, Bytes(8, 0), Bytes(21, 'n'), {1, 2, 0}, {7, 7, 7}, {0xEE}});
    BinaryReader newerReader = MakeReader(newer);
    EXPECT_EQ(43u, group.Load(newerReader));
    EXPECT_EQ(2, group.GetRunningOrder());
    EXPECT_EQ(20u, std::string(group.GetName()).size());
    EXPECT_EQ(0xEE, newerReader.ReadU8());

    // A bit count beyond 64 from a damaged file is held to the set's width.
    BinaryReader wide = MakeReader(Join({U32(16), {200, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0x80}}));
    group.Load(wide);
    // 0x80 in the eighth byte is bit 7 * 8 + 7 = 63, the highest class the set can hold.
    EXPECT_TRUE(group.ContainsClass(63));
    EXPECT_FALSE(group.ContainsClass(100));

    // The length promises 40 bytes but only 10 follow.
    BinaryReader cut = MakeReader(Join({U32(40), Bytes(10, 0)}));
    EXPECT_THROW(group.Load(cut), FileLoadException);
}
