/*
 * Checks the table of 20 races: which cars, class group and final rank a race holds, how they
 * change, and how the table is saved. Drivers are booked in the fake meeting and then entered with
 * AddDriver, and Reorder must keep the race stored in each moved driver in step with the table.
 * SetCurrentRace locks a race with its drivers and their archive members, after which changes to
 * that race are refused until another race becomes current or ClearCurrentRace is called. The
 * fixture collects change notes, where 0 reports a change and 1 a save.
 */
#include "Model/RaceTable.h"
#include "BlockTestHelpers.h"
#include "support/FakeRaceMeeting.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RaceTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback writes to the fixture's list through this. Tests that first prepare the
        // meeting clear the list to look at the notes of one call.
        meeting.table.SetChangeCallback([this](uint8_t what) { notes.push_back(what); });
    }
    FakeRaceMeeting meeting;
    RaceTable& table = meeting.table;
    std::vector<uint8_t> notes;
};

} // namespace

TEST_F(RaceTableTest, NewTableIsEmptyAndSilent)
{
    RaceTable fresh;
    EXPECT_EQ(0, fresh.GetRaceCount());
    EXPECT_FALSE(fresh.HasCurrentRace());
    for (uint8_t race = 0; race < 20; ++race) {
        // Class group 255 marks an unused race, and its final letter is then a question mark.
        EXPECT_EQ(255, fresh.GetEntry(race).GetClassGroup());
        EXPECT_EQ('?', fresh.GetEntry(race).GetFinalLetter());
    }
    EXPECT_TRUE(notes.empty());
}

TEST_F(RaceTableTest, RangeErrorsShowTheNumbersGiven)
{
    try {
        table.GetRace(20);
        FAIL();
    } catch (InvalidValueException& e) {
        // The race number is shown as given, but the car slot further down is shown counted from
        // 1, so slot 100 reads as 101. Valid slots are 0 to 99.
        EXPECT_EQ("20 is not a valid race number.", e.GetMessage());
    }
    try {
        table.GetEntry(20);
        FAIL();
    } catch (InvalidRaceException& e) {
        EXPECT_EQ("There are only 20 races.", e.GetMessage());
    }
    EXPECT_THROW(table.GetCarAt(25, 0), InvalidRaceException);
    try {
        table.GetCarAt(0, 100);
        FAIL();
    } catch (InvalidValueException& e) {
        EXPECT_EQ("101 is not a valid car number.", e.GetMessage());
    }
}

TEST_F(RaceTableTest, FreeFinalRankFillsTheLowestGap)
{
    meeting.AddRace(0, 2, 0);
    meeting.AddRace(1, 2, 2);
    meeting.AddRace(2, 3, 0);
    // Group 2 uses ranks 0 and 2, so 1 is free. An unused group starts at 0, and group 3, which
    // has rank 0, continues with 1.
    EXPECT_EQ(1, table.GetFreeFinalRank(2));
    EXPECT_EQ(0, table.GetFreeFinalRank(5));
    EXPECT_EQ(1, table.GetFreeFinalRank(3));
}

TEST_F(RaceTableTest, AddDriverToEmptyTableTakesClassGroupAndRankA)
{
    // Drivers of class 7 belong to group 4. AddDriver has to look this up, because race 5 has no
    // group yet.
    meeting.groupOfClass[7] = 4;
    Driver& driver = meeting.Book(12, 7, 5, 3);
    notes.clear();
    table.AddDriver(driver);
    // The count is the highest used race plus one, so a single car in race 5 gives 6.
    EXPECT_EQ(6, table.GetRaceCount());
    EXPECT_EQ(12, table.GetCarAt(5, 3));
    EXPECT_EQ(4, table.GetEntry(5).GetClassGroup());
    EXPECT_EQ(0, table.GetEntry(5).GetFinalRank());
    EXPECT_EQ('A', table.GetEntry(5).GetFinalLetter());
    EXPECT_FALSE(notes.empty());
    EXPECT_EQ(0, notes.back());

    // A second race of the group gets the next letter.
    Driver& other = meeting.Book(13, 7, 6, 0);
    table.AddDriver(other);
    EXPECT_EQ('B', table.GetEntry(6).GetFinalLetter());
}

TEST_F(RaceTableTest, AddOrPlaceOutOfRangeDoesNothing)
{
    // Race 255 and slot 100 are both out of range. These calls ignore such a driver without an
    // error or a note, unlike GetCarAt, which throws.
    Driver noRace(5, false, 255, 0);
    Driver noSlot(6, false, 1, 100);
    table.AddDriver(noRace);
    table.PlaceDriver(noSlot);
    EXPECT_EQ(0, table.GetRaceCount());
    EXPECT_TRUE(notes.empty());
}

TEST_F(RaceTableTest, RemoveCarEmptiesRaceAndRecounts)
{
    for (uint8_t race = 0; race < 5; ++race)
        meeting.AddRace(race, race, 0);
    EXPECT_EQ(5, table.GetRaceCount());
    notes.clear();
    // The fake meeting's AddRace put car 103 in slot 0 of race 3. Taking the last car out of a
    // race also frees its class group.
    EXPECT_EQ(103, table.RemoveCar(3, 0));
    EXPECT_EQ(255, table.GetEntry(3).GetClassGroup());
    // Race 4 is still in use, so the count stays 5. Once that is emptied too, the count drops past
    // the empty race 3 to 3.
    EXPECT_EQ(5, table.GetRaceCount());
    EXPECT_FALSE(notes.empty());
    EXPECT_EQ(104, table.RemoveCar(4, 0));
    EXPECT_EQ(3, table.GetRaceCount());
    // Out of range gives 0, the same answer as for an empty slot.
    EXPECT_EQ(0, table.RemoveCar(20, 0));
    EXPECT_EQ(0, table.RemoveCar(0, 100));
}

TEST_F(RaceTableTest, ReorderMovesRacesAndTheirDrivers)
{
    meeting.groupOfClass[1] = 1;
    for (uint8_t race = 0; race < 4; ++race)
        table.AddDriver(meeting.Book(static_cast<uint16_t>(10 + race), 1, race, 0));
    uint8_t list[20];
    std::fill(std::begin(list), std::end(list), 255);
    // The index is the new position and the value the old one: old race 2 goes to 0, 0 to 1 and 1
    // to 2. A value of 255 leaves that position alone, as for race 3.
    list[0] = 2;
    list[1] = 0;
    list[2] = 1;
    notes.clear();
    table.Reorder(list);
    EXPECT_EQ(12, table.GetCarAt(0, 0));
    EXPECT_EQ(10, table.GetCarAt(1, 0));
    EXPECT_EQ(11, table.GetCarAt(2, 0));
    EXPECT_EQ(13, table.GetCarAt(3, 0));
    // The final rank travels with the race. Race 2 was the third of its group and stays the C
    // final in position 0.
    EXPECT_EQ('C', table.GetEntry(0).GetFinalLetter());
    EXPECT_EQ(0, meeting.GetDriver(12).GetRace());
    EXPECT_EQ(1, meeting.GetDriver(10).GetRace());
    EXPECT_EQ(2, meeting.GetDriver(11).GetRace());
    EXPECT_EQ(3, meeting.GetDriver(13).GetRace());
    EXPECT_EQ(4, table.GetRaceCount());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(0, notes.back());
}

TEST_F(RaceTableTest, ReorderValueOutOfRangeLeavesThatRace)
{
    meeting.AddRace(0, 0, 0);
    meeting.AddRace(1, 1, 0);
    uint8_t list[20];
    std::fill(std::begin(list), std::end(list), 255);
    list[0] = 1;
    // The list need not be a permutation. Position 0 takes over race 1 while 30 leaves position 1
    // as it is, so group 1 ends up in both and group 0 is gone.
    list[1] = 30;
    table.Reorder(list);
    EXPECT_EQ(1, table.GetEntry(0).GetClassGroup());
    EXPECT_EQ(1, table.GetEntry(1).GetClassGroup());
}

TEST_F(RaceTableTest, CurrentRaceLocksItsDriversAndMembersAndRefusesChanges)
{
    meeting.groupOfClass[2] = 0;
    table.AddDriver(meeting.Book(20, 2, 1, 0));
    table.AddDriver(meeting.Book(21, 2, 1, 1));
    meeting.members.erase(21); // no longer archived: its slot is skipped, not a failure
    table.SetCurrentRace(1);
    EXPECT_TRUE(table.HasCurrentRace());
    RaceTableEntry& race = table.GetEntry(1);
    EXPECT_TRUE(race.IsLocked());
    EXPECT_TRUE(meeting.GetDriver(20).IsLocked());
    EXPECT_TRUE(meeting.GetArchiveMember(20).IsLocked());
    EXPECT_TRUE(meeting.GetDriver(21).IsLocked());

    // Runs a change and expects the error for a locked race, code 28. FAIL leaves just this
    // lambda, so the checks that follow still run.
    auto expectLocked = [](auto&& action) {
        try {
            action();
            FAIL();
        } catch (KVTException& e) {
            EXPECT_EQ(28, e.GetTypeCode());
            EXPECT_EQ("Please stop the race, countdown or practice first.", e.GetMessage());
        }
    };
    expectLocked([&] { race.SetFinalRank(3); });
    expectLocked([&] { race.SetClassGroup(3); });
    expectLocked([&] { race.ClearSlot(0); });
    expectLocked([&] { table.RemoveCar(1, 0); });
    expectLocked([&] { table.PlaceDriver(Driver(22, false, 1, 5)); });
    // This is a complete entry block, size 2 with group 9 and rank 9. The lock is tested before
    // anything is read, so the reader stays at position 0.
    BinaryReader reader = MakeReader({2, 0, 0, 0, 9, 9});
    expectLocked([&] { race.Load(reader); });
    EXPECT_EQ(0, reader.GetPosition());
    EXPECT_EQ(20, table.GetCarAt(1, 0));

    // A locked race cannot move, and nothing moves then.
    uint8_t list[20];
    std::fill(std::begin(list), std::end(list), 255);
    // Swapping races 0 and 1 involves the locked race 1. The lock must be found before the first
    // move, or the table and the drivers would be left half reordered.
    list[0] = 1;
    list[1] = 0;
    expectLocked([&] { table.Reorder(list); });
    EXPECT_EQ(20, table.GetCarAt(1, 0));
    EXPECT_EQ(1, meeting.GetDriver(20).GetRace());

    // Clear stops at the locked race, the races before it cleared.
    meeting.AddRace(0, 5, 0);
    meeting.AddRace(2, 6, 0);
    // Clear, unlike Reorder, is not all or nothing: race 0 is already emptied when the error
    // comes, and race 2 is not reached.
    expectLocked([&] { table.Clear(); });
    EXPECT_EQ(255, table.GetEntry(0).GetClassGroup());
    EXPECT_EQ(6, table.GetEntry(2).GetClassGroup());

    table.ClearCurrentRace();
    EXPECT_FALSE(table.HasCurrentRace());
    EXPECT_FALSE(race.IsLocked());
    EXPECT_FALSE(meeting.GetDriver(20).IsLocked());
    EXPECT_FALSE(meeting.GetArchiveMember(20).IsLocked());
    table.Clear();
    EXPECT_EQ(0, table.GetRaceCount());
    EXPECT_EQ(0, table.GetCarAt(1, 0));
}

TEST_F(RaceTableTest, SetCurrentRaceUnlocksThePreviousOne)
{
    meeting.AddRace(0, 0, 0);
    meeting.AddRace(1, 0, 1);
    table.SetCurrentRace(0);
    table.SetCurrentRace(1);
    EXPECT_FALSE(table.GetEntry(0).IsLocked());
    EXPECT_TRUE(table.GetEntry(1).IsLocked());
    EXPECT_EQ(1, table.GetCurrentRace());
}

TEST_F(RaceTableTest, BlockIsByteExactAndRoundTrips)
{
    meeting.AddRace(0, 3, 0);
    meeting.AddRace(1, 3, 1);
    notes.clear();
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { table.Save(w); });
    // The size of 6 is 2 for the count plus 2 bytes of data for each of the two entries. The
    // entries' own four-byte sizes are not counted, so the whole block takes 18 bytes.
    EXPECT_EQ((Bytes{6, 0, 0, 0, 2, 0, 2, 0, 0, 0, 3, 0, 2, 0, 0, 0, 3, 1}), bytes);
    EXPECT_EQ(6u, table.GetSaveSize());
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(1, notes.back());

    FakeRaceMeeting other;
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(6u, other.table.Load(reader));
    EXPECT_TRUE(reader.AtEnd());
    // Cars are not part of the block. The count of 2 after loading rests on the class groups
    // alone.
    EXPECT_EQ(2, other.table.GetRaceCount());
    EXPECT_EQ('B', other.table.GetEntry(1).GetFinalLetter());
    EXPECT_EQ(bytes, SaveBytes([&](BinaryWriter& w) { other.table.Save(w); }));
}

TEST_F(RaceTableTest, StoredCountAboveTwentyIsReadAndDropped)
{
    // By the same rule 25 entries give 2 + 50 = 52. Entries 20 to 24 carry groups 0 to 4 and still
    // have to be read, or the marker would not be next.
    Bytes bytes = Join({U32(2 + 2 * 25), {25, 0}});
    for (int race = 0; race < 25; ++race)
        bytes = Join({bytes, U32(2), {static_cast<uint8_t>(race % 20), 0}});
    bytes.push_back(0xEE);
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(52u, table.Load(reader));
    EXPECT_EQ(20, table.GetRaceCount());
    EXPECT_EQ(19, table.GetEntry(19).GetClassGroup());
    EXPECT_EQ(0xEE, reader.ReadU8());
}

TEST_F(RaceTableTest, ShortEntryAndLongerTableBlocksLoad)
{
    // Set in advance to show that a short entry block leaves the rank it does not contain
    // unchanged. The outer size is 2 + 1 + 3 = 6.
    table.GetEntry(0).SetFinalRank(4);
    // Entry block of size 1 (group only), then a table block with 3 unknown bytes.
    Bytes bytes = Join({U32(2 + 1 + 3), {1, 0}, U32(1), {7}, {1, 2, 3}, {0xEE}});
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(6u, table.Load(reader));
    EXPECT_EQ(7, table.GetEntry(0).GetClassGroup());
    EXPECT_EQ(4, table.GetEntry(0).GetFinalRank());
    EXPECT_EQ(0xEE, reader.ReadU8());
}

TEST_F(RaceTableTest, CutBlockRaisesFileLoad)
{
    // The first entry promises two bytes, but the data ends after one.
    BinaryReader reader = MakeReader(Join({U32(6), {2, 0}, U32(2), {3}}));
    EXPECT_THROW(table.Load(reader), FileLoadException);
}
