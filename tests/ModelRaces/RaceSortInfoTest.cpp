/*
 * Checks the per-group race sizes and sorting options of RaceSortInfo: defaults, setter rules,
 * change notes and the saved block. The tests collect the callback's argument in a list, where a
 * change of data gives 0 and a load gives 1. Just the race sizes are stored in the block, so a
 * load leaves the other options as they were.
 */
#include "Model/RaceSortInfo.h"
#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RaceSortInfoTest, DefaultsAndPlainSetters)
{
    RaceSortInfo info;
    for (uint8_t group = 0; group < 20; ++group)
        EXPECT_EQ(10, info.GetRaceSize(group));
    // There are 20 groups, 0 to 19. Reading beyond them gives 0, whereas SetRaceSize raises an
    // error for such a group.
    EXPECT_EQ(0, info.GetRaceSize(20));
    EXPECT_EQ(eResultTypeAbility, info.GetSortType());
    EXPECT_EQ(0, info.GetRoundType());
    EXPECT_EQ(1, info.GetConsistentRaceSizes());
    EXPECT_EQ(0, info.GetIncludeDriversWithNoResults());

    std::vector<uint8_t> notes;
    info.SetChangeCallback([&](uint8_t what) { notes.push_back(what); });
    // The four setters here accept their value without a note, and even sort type 200 is not
    // refused. SetDefaults sends one note, however many fields it resets.
    info.SetSortType(200);
    info.SetRoundType(3);
    info.SetConsistentRaceSizes(0);
    info.SetIncludeDriversWithNoResults(1);
    EXPECT_EQ(200, info.GetSortType());
    EXPECT_TRUE(notes.empty());
    info.SetDefaults();
    EXPECT_EQ(eResultTypeAbility, info.GetSortType());
    EXPECT_EQ(1, info.GetConsistentRaceSizes());
    EXPECT_EQ((std::vector<uint8_t>{0}), notes);
}

TEST(RaceSortInfoTest, SetRaceSizeChecksSizeFirstThenGroup)
{
    RaceSortInfo info;
    std::vector<uint8_t> notes;
    info.SetChangeCallback([&](uint8_t what) { notes.push_back(what); });
    struct Case
    {
        uint8_t group;
        uint8_t size;
        const char* text;
    };
    // Sizes from 1 to 100 are valid. The group appears in the text counted from 1, so index 20
    // reads as 21. The last case has both values wrong and must name the size, which proves the
    // order of the tests.
    const Case refused[] = {
        {3, 0, "0 is not a valid race size."},
        {3, 101, "101 is not a valid race size."},
        {20, 10, "21 is not a valid class group."},
        {20, 0, "0 is not a valid race size."},
    };
    for (const auto& c : refused) {
        try {
            info.SetRaceSize(c.group, c.size);
            // ADD_FAILURE does not return, so the remaining cases are still tried.
            ADD_FAILURE() << c.text;
        } catch (InvalidValueException& e) {
            EXPECT_EQ(c.text, e.GetMessage());
        }
    }
    info.SetRaceSize(3, 100);
    EXPECT_EQ(100, info.GetRaceSize(3));
    // Setting the same size again sends no note, and neither did the refused calls, so the list
    // holds the single 0 of the first change.
    info.SetRaceSize(3, 100);
    EXPECT_EQ((std::vector<uint8_t>{0}), notes);
}

TEST(RaceSortInfoTest, BlockIsByteExactAndKeepsUnstoredFields)
{
    RaceSortInfo info;
    info.SetRaceSize(0, 6);
    info.SetRaceSize(19, 99);
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { info.Save(w); });
    // The size of 22 counts the two-byte count and 20 race sizes but not the four size bytes
    // themselves.
    Bytes expected = Join({U32(22), {20, 0}});
    for (int group = 0; group < 20; ++group)
        expected.push_back(group == 0 ? 6 : group == 19 ? 99 : 10);
    EXPECT_EQ(expected, bytes);

    RaceSortInfo loaded;
    loaded.SetSortType(18);
    std::vector<uint8_t> notes;
    loaded.SetChangeCallback([&](uint8_t what) { notes.push_back(what); });
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(22u, loaded.Load(reader));
    EXPECT_EQ(99, loaded.GetRaceSize(19));
    EXPECT_EQ(18, loaded.GetSortType());
    EXPECT_EQ((std::vector<uint8_t>{1}), notes);
}

TEST(RaceSortInfoTest, StoredCountsOtherThanTwenty)
{
    RaceSortInfo info;
    // Size 27 is 2 + 25. The first 20 sizes are kept, and the other five must be passed over to
    // reach the marker.
    Bytes longer = Join({U32(27), {25, 0}, Bytes(25, 50), {0xEE}});
    BinaryReader reader = MakeReader(longer);
    EXPECT_EQ(27u, info.Load(reader));
    EXPECT_EQ(50, info.GetRaceSize(19));
    EXPECT_EQ(0xEE, reader.ReadU8());

    RaceSortInfo fewer;
    // Twelve stored sizes fill groups 0 to 11. Group 12 and those after it keep the default of 10.
    Bytes shorter = Join({U32(14), {12, 0}, Bytes(12, 0)}); // stored as is, without the range test
    BinaryReader shortReader = MakeReader(shorter);
    fewer.Load(shortReader);
    EXPECT_EQ(0, fewer.GetRaceSize(11));
    EXPECT_EQ(10, fewer.GetRaceSize(12));
}
