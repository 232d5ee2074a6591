/*
 * Checks the identifiers that name a race by class group, final rank and round, the scheduled
 * entry that pairs a race with the one its marshals come from, and the list of such entries. Their
 * blocks nest: a sequence holds entries, and an entry holds two identifiers, each with its own
 * length. These lengths include their own four bytes, unlike those of class groups and class
 * records. Loads are tried with complete, short, long and cut blocks.
 */
#include "Model/RaceSequenceRaceId.h"
#include "BlockTestHelpers.h"
#include "Model/RaceSequence.h"

#include <gtest/gtest.h>

TEST(RaceSequenceRaceIdTest, NewIdIsNoneAndValidityIgnoresRound)
{
    RaceSequenceRaceId id;
    EXPECT_EQ(255, id.GetClassGroup());
    EXPECT_EQ(255, id.GetFinalRank());
    EXPECT_EQ(255, id.GetRound());
    EXPECT_FALSE(id.IsValid());
    // Validity needs a class group and a final rank; a round of 255, meaning none, does not
    // matter.
    id.Set(3, 0, 255);
    EXPECT_TRUE(id.IsValid());
    EXPECT_FALSE(RaceSequenceRaceId(3, 255, 0).IsValid());
    EXPECT_FALSE(RaceSequenceRaceId(255, 0, 0).IsValid());
    EXPECT_EQ(RaceSequenceRaceId(1, 2, 3), RaceSequenceRaceId(1, 2, 3));
    EXPECT_FALSE(RaceSequenceRaceId(1, 2, 3) == RaceSequenceRaceId(1, 2, 4));
}

TEST(RaceSequenceRaceIdTest, BlockIsSevenBytesAndRoundTrips)
{
    Bytes bytes = SaveBytes([](BinaryWriter& w) { RaceSequenceRaceId(4, 1, 2).Save(w); });
    // Four length bytes plus three fields make 7.
    EXPECT_EQ((Bytes{7, 0, 0, 0, 4, 1, 2}), bytes);
    RaceSequenceRaceId loaded;
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(7u, loaded.Load(reader));
    EXPECT_EQ(RaceSequenceRaceId(4, 1, 2), loaded);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(RaceSequenceRaceIdTest, ShorterAndLongerStoredBlocks)
{
    struct Case
    {
        Bytes stored;
        RaceSequenceRaceId expected;
    };
    // Length 5 leaves room for the class group alone, so the rest stays at 255; length 4 holds no
    // field; length 10 has three extra bytes to skip.
    const Case cases[] = {
        {{5, 0, 0, 0, 4}, RaceSequenceRaceId(4, 255, 255)},
        {{4, 0, 0, 0}, RaceSequenceRaceId()},
        {{10, 0, 0, 0, 4, 1, 2, 9, 9, 9}, RaceSequenceRaceId(4, 1, 2)},
    };
    for (const auto& c : cases) {
        Bytes stored = c.stored;
        stored.push_back(0xEE); // the next block's first byte must not be taken
        BinaryReader reader = MakeReader(stored);
        RaceSequenceRaceId id;
        // The lengths are below 256, so the first stored byte is the whole value that Load must
        // return.
        EXPECT_EQ(c.stored[0], id.Load(reader));
        EXPECT_EQ(c.expected, id);
        EXPECT_EQ(0xEE, reader.ReadU8());
    }
}

TEST(RaceSequenceRaceIdTest, CutBlockRaisesFileLoadAndKeepsWhatWasRead)
{
    // Three fields are promised and one is present. It is assigned before the read fails, so the
    // object is left partly loaded.
    BinaryReader reader = MakeReader({7, 0, 0, 0, 4});
    RaceSequenceRaceId id;
    EXPECT_THROW(id.Load(reader), FileLoadException);
    EXPECT_EQ(4, id.GetClassGroup());
}

TEST(ScheduledRaceSequenceRaceIdTest, BlockLayoutAndShortBlock)
{
    ScheduledRaceSequenceRaceId entry(2, 0, 1);
    entry.SetMarshalsFrom(RaceSequenceRaceId(5, 1, 0));
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { entry.Save(w); });
    // 18 is 4 for the outer length plus two identifier blocks of 7, the race first and the
    // marshals' race second.
    EXPECT_EQ((Bytes{18, 0, 0, 0, 7, 0, 0, 0, 2, 0, 1, 7, 0, 0, 0, 5, 1, 0}), bytes);

    ScheduledRaceSequenceRaceId loaded;
    BinaryReader full = MakeReader(bytes);
    EXPECT_EQ(18u, loaded.Load(full));
    EXPECT_EQ(RaceSequenceRaceId(2, 0, 1), loaded.GetRace());
    EXPECT_EQ(RaceSequenceRaceId(5, 1, 0), loaded.GetMarshalsFrom());

    ScheduledRaceSequenceRaceId shortEntry;
    // 11 is 4 + 7, a block that ends after the race, so the marshals' race stays none.
    BinaryReader cut = MakeReader({11, 0, 0, 0, 7, 0, 0, 0, 2, 0, 1});
    EXPECT_EQ(11u, shortEntry.Load(cut));
    EXPECT_EQ(RaceSequenceRaceId(2, 0, 1), shortEntry.GetRace());
    EXPECT_EQ(RaceSequenceRaceId(), shortEntry.GetMarshalsFrom());
}

TEST(RaceSequenceTest, BlockRoundTripsAndOldBlocksLoad)
{
    RaceSequence sequence;
    sequence.AddRace(ScheduledRaceSequenceRaceId(0, 0, 0));
    sequence.AddRace(ScheduledRaceSequenceRaceId(0, 1, 0));
    // Eight bytes hold the length and the entry count, followed by two entries of 18.
    EXPECT_EQ(8u + 36u, sequence.GetSaveSize());
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { sequence.Save(w); });
    ASSERT_EQ(44u, bytes.size());
    EXPECT_EQ(U32(44), Bytes(bytes.begin(), bytes.begin() + 4));
    EXPECT_EQ(U32(2), Bytes(bytes.begin() + 4, bytes.begin() + 8));

    RaceSequence loaded;
    // An entry already present must be replaced, not added to: the count after loading is 2.
    loaded.AddRace(ScheduledRaceSequenceRaceId(9, 9, 9));
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(44u, loaded.Load(reader));
    ASSERT_EQ(2u, loaded.GetCount());
    EXPECT_EQ(RaceSequenceRaceId(0, 1, 0), loaded.GetEntry(1).GetRace());
    EXPECT_EQ(bytes, SaveBytes([&](BinaryWriter& w) { loaded.Save(w); }));

    // A block of length 4 has no room even for a count; it loads as an empty list and drops the
    // earlier entries.
    BinaryReader empty = MakeReader({4, 0, 0, 0});
    EXPECT_EQ(4u, loaded.Load(empty));
    EXPECT_EQ(0u, loaded.GetCount());
}

TEST(RaceSequenceTest, GetEntryBeyondCountNamesTheCount)
{
    RaceSequence sequence;
    sequence.AddRace(ScheduledRaceSequenceRaceId(0, 0, 0));
    try {
        // With one entry the only index is 0, and the message reports the count rather than the
        // index.
        sequence.GetEntry(1);
        FAIL();
    } catch (InvalidRaceException& e) {
        EXPECT_EQ("There are only 1 races.", e.GetMessage());
    }
}

TEST(RaceSequenceTest, DamagedBlockRaisesAndKeepsEntriesRead)
{
    RaceSequence sequence;
    // The header announces two entries in 44 bytes but one follows. Loading raises, and the entry
    // already read stays in the list.
    Bytes bytes =
        Join({U32(44), U32(2), SaveBytes([](BinaryWriter& w) { ScheduledRaceSequenceRaceId(3, 0, 0).Save(w); })});
    BinaryReader reader = MakeReader(bytes);
    EXPECT_THROW(sequence.Load(reader), FileLoadException);
    ASSERT_EQ(1u, sequence.GetCount());
    EXPECT_EQ(RaceSequenceRaceId(3, 0, 0), sequence.GetEntry(0).GetRace());
}
