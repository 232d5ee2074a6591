/*
 * Checks two ways of deciding which race runs next, both over a fake meeting that the tests fill
 * with AddRace(race, group, rank). BasicRaceSequencer walks the race table itself and begins it
 * again for the next round. DetailedRaceSequencer walks a stored RaceSequence, which the tests
 * edit through GetSequence, and takes labels and validation from the table. Race ids hold group,
 * rank and round, counted from 0, and stepping from an id that cannot be found raises the error
 * checked by ExpectNotFound. Both sequencers save a block whose leading size includes its own four
 * bytes.
 */
#include "BlockTestHelpers.h"
#include "Model/BasicRaceSequencer.h"
#include "Model/DetailedRaceSequencer.h"
#include "support/FakeRaceMeeting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

void ExpectNotFound(const std::function<void()>& action)
{
    try {
        action();
        // FAIL returns from this helper, not from the calling test, so the checks after the call
        // still run.
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(77, e.GetTypeCode());
        EXPECT_EQ("Could not find a sequenced race. Check the Final Sequence", e.GetMessage());
    }
}

} // namespace

TEST(BasicRaceSequencerTest, FollowsTableOrderRoundAfterRound)
{
    FakeRaceMeeting meeting;
    meeting.AddRace(0, 2, 0);
    meeting.AddRace(1, 2, 1);
    meeting.AddRace(2, 5, 0);
    BasicRaceSequencer sequencer(meeting);
    RaceSequenceRaceId race = sequencer.GetFirstRace();
    EXPECT_EQ(RaceSequenceRaceId(2, 0, 0), race);
    // The step from (5, 0, 0) to (2, 0, 1) is the wrap: after the last table row the walk returns
    // to row 0 and adds one to the round. The final item shows the same wrap from round 1 to round
    // 2.
    const RaceSequenceRaceId expected[] = {{2, 1, 0}, {5, 0, 0}, {2, 0, 1}, {2, 1, 1}, {5, 0, 1}, {2, 0, 2}};
    for (const auto& next : expected) {
        race = sequencer.GetNextRace(race);
        EXPECT_EQ(next, race);
    }
    EXPECT_TRUE(sequencer.HasRoundBreaks());
    EXPECT_NO_THROW(sequencer.Validate());
}

TEST(BasicRaceSequencerTest, MarshalsAndRoundCompletion)
{
    FakeRaceMeeting meeting;
    meeting.AddRace(0, 0, 0);
    meeting.AddRace(1, 1, 0);
    meeting.AddRace(2, 2, 0);
    BasicRaceSequencer sequencer(meeting);
    // Marshals come from the race one row earlier in the same round. Row 0 has no earlier row, so
    // it takes the last one, (2, 0, 2), and does not step back to round 1.
    EXPECT_EQ(RaceSequenceRaceId(2, 0, 2), sequencer.GetMarshalRace(RaceSequenceRaceId(0, 0, 2)));
    EXPECT_EQ(RaceSequenceRaceId(0, 0, 2), sequencer.GetMarshalRace(RaceSequenceRaceId(1, 0, 2)));
    // Given a race of round 1, round 0 counts as complete and round 1 does not.
    EXPECT_FALSE(sequencer.IsRoundComplete(1, RaceSequenceRaceId(0, 0, 1)));
    EXPECT_TRUE(sequencer.IsRoundComplete(0, RaceSequenceRaceId(0, 0, 1)));
}

TEST(BasicRaceSequencerTest, OneRaceTable)
{
    FakeRaceMeeting meeting;
    meeting.AddRace(0, 4, 0);
    BasicRaceSequencer sequencer(meeting);
    // With a single row, the next race is the same one a round later, and it has to supply its own
    // marshals.
    EXPECT_EQ(RaceSequenceRaceId(4, 0, 4), sequencer.GetNextRace(RaceSequenceRaceId(4, 0, 3)));
    EXPECT_EQ(RaceSequenceRaceId(4, 0, 3), sequencer.GetMarshalRace(RaceSequenceRaceId(4, 0, 3)));
}

TEST(BasicRaceSequencerTest, UnknownRacesAndEmptyTable)
{
    FakeRaceMeeting meeting;
    // The sequencer is built while the table is empty, yet it works with the race added below, so
    // it must look at the meeting at call time and not at a copy made here.
    BasicRaceSequencer sequencer(meeting);
    ExpectNotFound([&] { sequencer.GetFirstRace(); });
    RaceSequenceListing listing;
    // An empty table gives an empty listing, whereas asking it for a first race is an error.
    sequencer.GetListing(listing);
    EXPECT_TRUE(listing.empty());
    meeting.AddRace(0, 0, 0);
    ExpectNotFound([&] { sequencer.GetNextRace(RaceSequenceRaceId(0, 1, 0)); });
    ExpectNotFound([&] { sequencer.GetMarshalRace(RaceSequenceRaceId(3, 0, 0)); });
    // Group or rank 255 is refused as an invalid value. That is a different error from the one for
    // an ordinary id that the table lacks, such as (3, 0, 0).
    EXPECT_THROW(sequencer.GetNextRace(RaceSequenceRaceId(255, 0, 0)), InvalidValueException);
    EXPECT_THROW(sequencer.GetNextRace(RaceSequenceRaceId(0, 255, 0)), InvalidValueException);
}

TEST(BasicRaceSequencerTest, ListingUsesRaceLabelsOfTheRoundType)
{
    FakeRaceMeeting meeting;
    meeting.AddRace(0, 1, 0);
    meeting.AddRace(1, 1, 1);
    // Round type 3 gives labels for finals: table index 1 is shown as "Race 2" and rank 1 as "B
    // Final".
    meeting.roundType = 3;
    BasicRaceSequencer sequencer(meeting);
    RaceSequenceListing listing;
    sequencer.GetListing(listing);
    ASSERT_EQ(2u, listing.size());
    EXPECT_EQ(RaceSequenceRaceId(1, 1, 0), listing[1].race);
    EXPECT_STREQ("Race 2 - Group1 B Final", listing[1].raceText);
    EXPECT_STREQ("", listing[1].marshalText);
}

TEST(BasicRaceSequencerTest, SharedClassGroupAndRankDoesNotSendTheMeetingBack)
{
    // Races 1 and 3 share an id; the races after race 3 must still run.
    FakeRaceMeeting meeting;
    meeting.AddRace(0, 0, 0);
    meeting.AddRace(1, 1, 0);
    meeting.AddRace(2, 2, 0);
    meeting.AddRace(3, 1, 0);
    meeting.AddRace(4, 4, 0);
    BasicRaceSequencer sequencer(meeting);
    // The id (1, 0, 0) fits rows 1 and 3, so the meeting's current race decides which is meant.
    // With 3 the next race is row 4 and the marshals are row 2. Taking the first match would lead
    // from row 3 back to row 2 and repeat rows 2 and 3 without ever reaching row 4.
    meeting.currentRace = 3;
    EXPECT_EQ(RaceSequenceRaceId(4, 0, 0), sequencer.GetNextRace(RaceSequenceRaceId(1, 0, 0)));
    EXPECT_EQ(RaceSequenceRaceId(2, 0, 0), sequencer.GetMarshalRace(RaceSequenceRaceId(1, 0, 0)));
    meeting.currentRace = 1;
    EXPECT_EQ(RaceSequenceRaceId(2, 0, 0), sequencer.GetNextRace(RaceSequenceRaceId(1, 0, 0)));
}

TEST(BasicRaceSequencerTest, BlockIsFourBytesAndLongerBlocksAreSkipped)
{
    FakeRaceMeeting meeting;
    BasicRaceSequencer sequencer(meeting);
    // The basic sequencer has no data of its own to store, so the block is just its size, 4, with
    // the low byte first.
    EXPECT_EQ((Bytes{4, 0, 0, 0}), SaveBytes([&](BinaryWriter& w) { sequencer.Save(w); }));
    // Size 12 is the four size bytes plus eight unknown ones. Load must skip those eight so that
    // the next read finds the 0xEE marker.
    BinaryReader reader = MakeReader(Join({U32(12), Bytes(8, 1), {0xEE}}));
    EXPECT_EQ(12u, sequencer.Load(reader));
    EXPECT_EQ(0xEE, reader.ReadU8());
}

namespace {

// Table: race 0 A final of group 0, race 1 B final of group 0, race 2 A final of group 1,
// race 3 B final of group 1.
class DetailedRaceSequencerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meeting.AddRace(0, 0, 0);
        meeting.AddRace(1, 0, 1);
        meeting.AddRace(2, 1, 0);
        meeting.AddRace(3, 1, 1);
        meeting.roundType = 3;
        // Finals are run twice, as rounds 0 and 1. SetToAllFinals takes its number of legs from
        // this.
        meeting.finalRounds = 2;
    }
    void Add(uint8_t group, uint8_t rank, uint8_t leg) { sequence.AddRace({group, rank, leg}); }

    // The order of these three members matters: the sequencer is built from the meeting, and the
    // reference below is bound to the sequence inside the sequencer.
    FakeRaceMeeting meeting;
    DetailedRaceSequencer sequencer{meeting};
    RaceSequence& sequence = sequencer.GetSequence();
};

} // namespace

TEST_F(DetailedRaceSequencerTest, FollowsTheHandMadeOrderOfFinals)
{
    Add(0, 0, 0); // A leg 1
    Add(0, 1, 0); // B
    Add(0, 0, 1); // A leg 2
    EXPECT_EQ(RaceSequenceRaceId(0, 0, 0), sequencer.GetFirstRace());
    EXPECT_EQ(RaceSequenceRaceId(0, 1, 0), sequencer.GetNextRace(RaceSequenceRaceId(0, 0, 0)));
    EXPECT_EQ(RaceSequenceRaceId(0, 0, 1), sequencer.GetNextRace(RaceSequenceRaceId(0, 1, 0)));
    // After the last entry: race 0 in a round that does not exist.
    EXPECT_EQ(RaceSequenceRaceId(0, 0, 2), sequencer.GetNextRace(RaceSequenceRaceId(0, 0, 1)));
    EXPECT_FALSE(sequencer.HasRoundBreaks());

    EXPECT_FALSE(sequencer.IsRoundComplete(0, RaceSequenceRaceId(0, 0, 0)));
    EXPECT_TRUE(sequencer.IsRoundComplete(0, RaceSequenceRaceId(0, 0, 1)));
    EXPECT_FALSE(sequencer.IsRoundComplete(1, RaceSequenceRaceId(0, 0, 1)));
    // This race is not in the hand-made order, yet the question gets an answer instead of an
    // error.
    EXPECT_TRUE(sequencer.IsRoundComplete(0, RaceSequenceRaceId(1, 0, 0)));

    // Race (1, 0, 0) is in the table but not in the sequence, and steps are looked up in the
    // sequence.
    ExpectNotFound([&] { sequencer.GetNextRace(RaceSequenceRaceId(1, 0, 0)); });
    ExpectNotFound([&] { sequencer.GetMarshalRace(RaceSequenceRaceId(0, 0, 5)); });
    sequence.Clear();
    ExpectNotFound([&] { sequencer.GetFirstRace(); });
}

TEST_F(DetailedRaceSequencerTest, MarshallingRaces)
{
    Add(0, 0, 0);
    Add(0, 1, 0);
    ScheduledRaceSequenceRaceId marshalled(1, 0, 0);
    // An explicit marshals-from race wins over the previous entry. It need not be scheduled: (1,
    // 1, 0) is in the table but not in this sequence.
    marshalled.SetMarshalsFrom(RaceSequenceRaceId(1, 1, 0));
    sequence.AddRace(marshalled);
    EXPECT_EQ(RaceSequenceRaceId(1, 1, 0), sequencer.GetMarshalRace(RaceSequenceRaceId(1, 0, 0)));
    // Without an explicit choice the previous entry marshals, and the first entry wraps to the
    // last one.
    EXPECT_EQ(RaceSequenceRaceId(0, 0, 0), sequencer.GetMarshalRace(RaceSequenceRaceId(0, 1, 0)));
    EXPECT_EQ(RaceSequenceRaceId(1, 0, 0), sequencer.GetMarshalRace(RaceSequenceRaceId(0, 0, 0)));
}

TEST_F(DetailedRaceSequencerTest, ListingAddsLegTextsAndMarshals)
{
    Add(0, 0, 0);
    Add(0, 1, 0);
    ScheduledRaceSequenceRaceId second(0, 0, 1);
    second.SetMarshalsFrom(RaceSequenceRaceId(1, 1, 0));
    sequence.AddRace(second);
    RaceSequenceListing listing;
    sequencer.GetListing(listing);
    ASSERT_EQ(3u, listing.size());
    // The A final is scheduled twice and gets leg numbers counted from 1. The B final is scheduled
    // once and gets none, although finalRounds is 2. Race numbers are table positions, so entry 2
    // is again "Race 1".
    EXPECT_STREQ("Race 1 - Group0 A Final - Leg 1", listing[0].raceText);
    EXPECT_STREQ("Race 2 - Group0 B Final", listing[1].raceText);
    EXPECT_STREQ("Race 1 - Group0 A Final - Leg 2", listing[2].raceText);
    EXPECT_STREQ("", listing[0].marshalText);
    EXPECT_STREQ("~ Marshals from : Group1 B", listing[2].marshalText);

    // Outside the finals the label loses both the final letter and the leg, even for an entry with
    // leg 1.
    meeting.roundType = 1;
    listing.clear();
    sequencer.GetListing(listing);
    EXPECT_STREQ("Race 1 - Group0", listing[2].raceText);

    // A marshals-from race the table lacks leaves the marshal text empty; a race it lacks
    // ends the listing.
    sequence.Clear();
    ScheduledRaceSequenceRaceId lost(0, 0, 0);
    lost.SetMarshalsFrom(RaceSequenceRaceId(7, 0, 0));
    sequence.AddRace(lost);
    listing.clear();
    sequencer.GetListing(listing);
    EXPECT_STREQ("", listing[0].marshalText);
    Add(9, 0, 0);
    ExpectNotFound([&] { sequencer.GetListing(listing); });
}

TEST_F(DetailedRaceSequencerTest, ValidationNamesTheRacesLeftOut)
{
    Add(0, 0, 0);
    Add(1, 0, 0);
    Add(0, 0, 1); // legs are not checked
    try {
        sequencer.Validate();
        FAIL();
    } catch (RacesNotInSequenceException& e) {
        // The names come in table order, one per line with two leading spaces. The second leg of
        // group 0 A does not make up for its missing B final.
        EXPECT_EQ("Some races are not scheduled:\n\n  Group0 - B Final\n  Group1 - B Final\n", e.GetMessage());
    }
    Add(0, 1, 0);
    Add(1, 1, 0);
    EXPECT_NO_THROW(sequencer.Validate());
    // The check also runs the other way: a scheduled race must exist in the table.
    Add(6, 0, 0);
    ExpectNotFound([&] { sequencer.Validate(); });
    // Cleared so that the entry for group 6 cannot raise its own error first.
    sequence.Clear();
    Add(255, 0, 0);
    EXPECT_THROW(sequencer.Validate(), InvalidValueException);
}

TEST_F(DetailedRaceSequencerTest, ResetToAllFinals)
{
    meeting.table.GetEntry(1).SetClassGroup(255); // no class group: left out
    sequence.SetToAllFinals(meeting);
    // Legs form the outer loop and table order the inner one: three remaining races times two legs
    // give six entries.
    const RaceSequenceRaceId expected[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
    ASSERT_EQ(6u, sequence.GetCount());
    for (uint32_t n = 0; n < 6; ++n)
        EXPECT_EQ(expected[n], sequence.GetEntry(n).GetRace());
    EXPECT_FALSE(sequence.GetEntry(0).GetMarshalsFrom().IsValid());

    // Zero legs leave an empty sequence, which also shows that the six earlier entries are
    // replaced.
    meeting.finalRounds = 0;
    sequence.SetToAllFinals(meeting);
    EXPECT_EQ(0u, sequence.GetCount());
}

TEST_F(DetailedRaceSequencerTest, SharedClassGroupAndRankIsNotScheduledTwice)
{
    meeting.table.GetEntry(3).SetFinalRank(0); // races 2 and 3 are both group 1 A
    meeting.finalRounds = 1;
    sequence.SetToAllFinals(meeting);
    // Four table rows give three entries, because rows 2 and 3 make the same id (1, 0, 0).
    // Scheduling it twice would make a lookup by id find the earlier entry and jump back.
    ASSERT_EQ(3u, sequence.GetCount());
    RaceSequenceRaceId race = sequencer.GetFirstRace();
    for (int step = 0; step < 3; ++step)
        race = sequencer.GetNextRace(race);
    // Three steps go through (0, 1, 0) and (1, 0, 0) and then past the end, which gives round 1
    // when there is one leg.
    EXPECT_EQ(1, race.GetRound()); // ran out, no jump back
    try {
        sequencer.Validate();
        FAIL();
    } catch (RacesNotInSequenceException& e) {
        // One scheduled entry accounts for one of the two rows that share the id, so the other is
        // still reported.
        EXPECT_EQ("Some races are not scheduled:\n\n  Group1 - A Final\n", e.GetMessage());
    }
}

TEST_F(DetailedRaceSequencerTest, BlockIsByteExactAndRoundTrips)
{
    Add(0, 1, 0);
    ScheduledRaceSequenceRaceId marshalled(1, 0, 1);
    marshalled.SetMarshalsFrom(RaceSequenceRaceId(0, 1, 0));
    sequence.AddRace(marshalled);
    EXPECT_EQ(48u, sequencer.GetSaveSize());
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { sequencer.Save(w); });
    // Sizes include themselves. An id takes 4 + 3 = 7 bytes, an entry with its race and
    // marshals-from ids 4 + 7 + 7 = 18, the sequence 4 + 4 for the count + 2 * 18 = 44, and the
    // outer block 48. Three bytes of 255 stand for an unset marshals-from id.
    Bytes expected = Join({U32(48),
                           U32(44),
                           U32(2),
                           U32(18),
                           U32(7),
                           {0, 1, 0},
                           U32(7),
                           {255, 255, 255},
                           U32(18),
                           U32(7),
                           {1, 0, 1},
                           U32(7),
                           {0, 1, 0}});
    EXPECT_EQ(expected, bytes);

    // This meeting has no races, so loading does not depend on the stored ids being in the table.
    FakeRaceMeeting other;
    DetailedRaceSequencer loaded(other);
    BinaryReader reader = MakeReader(Join({bytes, {0xEE}}));
    EXPECT_EQ(48u, loaded.Load(reader));
    EXPECT_EQ(0xEE, reader.ReadU8());
    EXPECT_EQ(bytes, SaveBytes([&](BinaryWriter& w) { loaded.Save(w); }));

    // A newer block with a tail after the sequence.
    Bytes newer = Join({U32(15), U32(8), U32(0), {1, 2, 3}, {0xEE}});
    // Size 15 is 4 for itself, 8 for an empty sequence and 3 unknown bytes to skip. The two
    // entries loaded before must be gone afterwards.
    BinaryReader newerReader = MakeReader(newer);
    EXPECT_EQ(15u, loaded.Load(newerReader));
    EXPECT_EQ(0u, loaded.GetSequence().GetCount());
    EXPECT_EQ(0xEE, newerReader.ReadU8());
}
