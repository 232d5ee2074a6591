/*
 * Checks the race settings of one class: the accepted ranges, how final lengths relate to the heat
 * length, the lock, and the stored block. Setters are tried at both edges of their ranges, and the
 * fixture collects change codes to show when a call counts as a change. The block tests fix the
 * byte layout and then load shorter and longer blocks, which rely on the same rule that finals
 * without their own length take the heat's.
 */
#include "Model/ClassRecord.h"
#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

RaceDuration Minutes(int minutes)
{
    RaceDuration d;
    d.SetSeconds(static_cast<uint32_t>(minutes * 60));
    return d;
}

RaceDuration Laps(int laps)
{
    RaceDuration d;
    d.SetLaps(static_cast<uint16_t>(laps));
    return d;
}

class ClassRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClassRecord::SetChangeCallback([this](uint8_t what) { notes.push_back(what); });
    }
    // Removes the class-wide callback, which captures this fixture.
    void TearDown() override { ClassRecord::SetChangeCallback(nullptr); }
    std::vector<uint8_t> notes;
};

} // namespace

TEST_F(ClassRecordTest, ConstructionIsSilentAndZero)
{
    ClassRecord record;
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(0, record.GetRaceGap());
    EXPECT_FALSE(record.GetHeatLength().IsSet());
    EXPECT_FALSE(record.HasOwnFinalLengths());
}

TEST_F(ClassRecordTest, SetterRanges)
{
    ClassRecord record;
    // Zero is accepted apart from the range: a gap is either 0 or 45 to 7200, so 44 and 7201 fail.
    for (int gap : {0, 45, 7200}) {
        record.SetRaceGap(static_cast<uint16_t>(gap));
        EXPECT_EQ(gap, record.GetRaceGap());
    }
    for (int gap : {44, 7201})
        EXPECT_THROW(record.SetRaceGap(static_cast<uint16_t>(gap)), InvalidTimeException);
    // The same pattern holds here: 0, or 10 to 120.
    for (int lap : {0, 10, 120}) {
        record.SetLastLap(static_cast<uint8_t>(lap));
        EXPECT_EQ(lap, record.GetLastLap());
    }
    for (int lap : {9, 121})
        EXPECT_THROW(record.SetLastLap(static_cast<uint8_t>(lap)), InvalidTimeException);
    record.SetMinLap(60);
    EXPECT_THROW(record.SetMinLap(61), InvalidTimeException);
    // The refused 61 leaves the earlier 60 in place.
    EXPECT_EQ(60, record.GetMinLap());
    RaceDuration bad;
    // Durations are checked in both units: 20 seconds is too short for a heat and 3 laps too short
    // for a final.
    bad.SetSeconds(20);
    EXPECT_THROW(record.SetHeatLength(bad), InvalidRaceDurationException);
    EXPECT_THROW(record.SetFinalBLength(Laps(3)), InvalidRaceDurationException);
    // No range applies to the start type at this level, so 7 is stored as given.
    record.SetStartType(7);
    EXPECT_EQ(7, record.GetStartType());
}

TEST_F(ClassRecordTest, UnchangedValueDoesNotNotify)
{
    ClassRecord record;
    record.SetMinLap(5);
    record.SetMinLap(5);
    record.SetHeatLength(Minutes(5));
    record.SetHeatLength(Minutes(5));
    // Four calls, two notes: repeating a value sends nothing.
    EXPECT_EQ((std::vector<uint8_t>{0, 0}), notes);
}

TEST_F(ClassRecordTest, FinalsFollowTheHeatUntilGivenTheirOwn)
{
    ClassRecord record;
    record.SetHeatLength(Minutes(5));
    EXPECT_FALSE(record.GetFinalALength() != Minutes(5));
    EXPECT_FALSE(record.GetOtherFinalLength() != Minutes(5));
    // Giving one final its own length also fixes the others at the heat length of that moment.
    // When the heat then goes from 5 to 6 minutes, A has 7 and B, C and the other finals stay at
    // 5.
    record.SetFinalALength(Minutes(7));
    EXPECT_TRUE(record.HasOwnFinalLengths());
    record.SetHeatLength(Minutes(6));
    EXPECT_FALSE(record.GetHeatLength() != Minutes(6));
    EXPECT_FALSE(record.GetFinalALength() != Minutes(7));
    EXPECT_FALSE(record.GetFinalBLength() != Minutes(5));
    EXPECT_FALSE(record.GetFinalCLength() != Minutes(5));
    EXPECT_FALSE(record.GetOtherFinalLength() != Minutes(5));

    // An unset final takes the heat length even when others have their own.
    record.SetFinalCLength(RaceDuration());
    // C was just cleared, so it reads the new 20 laps, while B keeps its 5 minutes.
    record.SetHeatLength(Laps(20));
    EXPECT_FALSE(record.GetFinalCLength() != Laps(20));
    EXPECT_FALSE(record.GetFinalBLength() != Minutes(5));
}

TEST_F(ClassRecordTest, LockedRecordRefusesAllButTheRaceGap)
{
    ClassRecord record;
    record.Lock();
    // FAIL returns from the lambda only, so one setter that wrongly succeeds does not stop the
    // remaining checks.
    auto expectLocked = [](auto&& action) {
        try {
            action();
            FAIL();
        } catch (KVTException& e) {
            EXPECT_EQ(28, e.GetTypeCode());
        }
    };
    expectLocked([&] { record.SetMinLap(3); });
    expectLocked([&] { record.SetLastLap(30); });
    expectLocked([&] { record.SetStartType(1); });
    expectLocked([&] { record.SetHeatLength(Minutes(5)); });
    expectLocked([&] { record.SetOtherFinalLength(Minutes(5)); });
    expectLocked([&] { record.Reset(); });
    // The block has its full 46 bytes, so a refusal comes from the lock and not from a short read.
    BinaryReader reader = MakeReader(Join({U32(46), Bytes(46, 0)}));
    expectLocked([&] { record.Load(reader); });
    record.SetRaceGap(60);
    EXPECT_EQ(60, record.GetRaceGap());
    record.Unlock();
    // Once unlocked, Reset works again and clears the race gap too.
    record.Reset();
    EXPECT_EQ(0, record.GetRaceGap());
}

TEST_F(ClassRecordTest, BlockIsByteExactAndRoundTrips)
{
    ClassRecord record;
    record.SetHeatLength(Minutes(5));
    record.SetRaceGap(300);
    record.SetMinLap(4);
    record.SetLastLap(30);
    record.SetFinalALength(Laps(20));
    record.SetStartType(2);
    // Emptied so that the note found after saving is the one sent by Save itself, code 1.
    notes.clear();
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { record.Save(w, "Buggy"); });
    Bytes name(21, 0);
    std::copy_n("Buggy", 5, name.begin());
    // 46 counts the bytes after the length: 21 name, 4 heat, 2 gap, 1 minimum lap, 1 last lap,
    // four finals of 4 and 1 start type. 300 is 0x012C, stored low byte first, and serves both the
    // 5-minute heat and the gap. The fourth byte of a duration is 1 for laps, as in the 20-lap
    // final A. The other finals hold 300 because setting A filled them from the heat.
    Bytes expected = Join({U32(46),
                           name,
                           {0x2C, 0x01, 0, 0},
                           {0x2C, 0x01},
                           {4, 30},
                           {20, 0, 0, 1},
                           {0x2C, 0x01, 0, 0},
                           {0x2C, 0x01, 0, 0},
                           {0x2C, 0x01, 0, 0},
                           {2}});
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ((std::vector<uint8_t>{1}), notes);

    ClassRecord loaded;
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(46u, loaded.Load(reader));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(bytes, SaveBytes([&](BinaryWriter& w) { loaded.Save(w, "Buggy"); }));
}

TEST_F(ClassRecordTest, OlderBlockFillsFinalsFromTheHeat)
{
    // L = 27: name, heat length and race gap only.
    Bytes bytes = Join({U32(27), Bytes(21, 'x'), {0x2C, 0x01, 0, 0}, {0x2C, 0x01}, {0xEE}});
    ClassRecord record;
    // Set beforehand to show how fields absent from the block differ: the minimum lap keeps its 9,
    // while the start type goes back to 0.
    record.SetStartType(2);
    record.SetMinLap(9);
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(27u, record.Load(reader));
    EXPECT_EQ(300, record.GetRaceGap());
    EXPECT_EQ(9, record.GetMinLap());
    // No finals are stored, so they must read as the 300-second heat.
    EXPECT_FALSE(record.GetFinalALength() != Minutes(5));
    EXPECT_FALSE(record.GetOtherFinalLength() != Minutes(5));
    EXPECT_EQ(0, record.GetStartType());
    EXPECT_EQ(0xEE, reader.ReadU8());

    // A newer, longer block: the unknown tail is skipped.
    Bytes newer = Join({U32(48), Bytes(21, 0), Bytes(4, 0), Bytes(2, 0), {1, 0}, Bytes(16, 0), {1}, {9, 9}, {0xEE}});
    // The length is 46 known bytes plus the two 9s. Reading 0xEE afterwards proves that both were
    // passed over.
    BinaryReader newerReader = MakeReader(newer);
    EXPECT_EQ(48u, record.Load(newerReader));
    EXPECT_EQ(1, record.GetStartType());
    EXPECT_EQ(0xEE, newerReader.ReadU8());
}
