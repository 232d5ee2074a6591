/*
 * Checks a single result: its corrections and the original kept beside them, the text forms, the
 * change hook and the saved block, including shorter and longer variants of it. Set fills the used
 * part and the original together, later corrections touch the used part and mark it modified, and
 * RestoreOriginal goes back. The fixture puts a recorder in the shared hook, but a result reports
 * to it after SetNotify(true), so tests about hook calls switch that on first.
 */
#include <gtest/gtest.h>

#include "Model/RaceResult.h"
#include "Model/UnknownResult.h"
#include "ModelResults/ModelResultsTestSupport.h"

namespace {

std::vector<uint8_t> g_hookCalls;

void RecordHook(uint8_t what)
{
    g_hookCalls.push_back(what);
}

class RaceResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hook is shared by all results, so the one found here is put back after the test.
        m_previousHook = RaceResult::GetChangeHook();
        RaceResult::SetChangeHook(&RecordHook);
        g_hookCalls.clear();
    }
    void TearDown() override { RaceResult::SetChangeHook(m_previousHook); }

    // Builds a lap list in which each lap is counted.
    static LapTimeList Laps(std::initializer_list<uint32_t> times)
    {
        LapTimeList laps;
        for (uint32_t time : times)
            laps.emplace_back(time, 1);
        return laps;
    }

    RaceResult::ChangeHook m_previousHook = nullptr;
};

} // namespace

TEST_F(RaceResultTest, PenaltyIsMarkedAndUndone)
{
    RaceResult result;
    result.SetNotify(true);
    result.Set(30000, 10, 2900, Laps({3000, 2900, 3100}));
    EXPECT_FALSE(result.IsModified());
    // Times are in hundredths of a second: 30000 prints as 300.00. A corrected result gets a
    // trailing "c".
    EXPECT_EQ(result.ToString(), "10 / 300.00");

    g_hookCalls.clear();
    result.AddTime(1000);
    EXPECT_TRUE(result.IsModified());
    EXPECT_EQ(result.ToString(), "10 / 310.00c");
    EXPECT_FALSE(g_hookCalls.empty());
    EXPECT_EQ(result.GetOriginal().GetTime(), 30000u);

    // Two more corrections on top of the time, so that the restore below has to undo all three.
    // Removing the 2900 lap leaves 3000 as the fastest.
    result.SubtractLaps(1);
    ASSERT_TRUE(result.RemoveFastestLap());
    EXPECT_EQ(result.GetFastestLap(), 3000u);

    result.RestoreOriginal();
    EXPECT_FALSE(result.IsModified());
    EXPECT_EQ(result.ToString(), "10 / 300.00");
    EXPECT_EQ(result.GetFastestLap(), 2900u);
    EXPECT_EQ(result.GetLapCount(), 3);
}

TEST_F(RaceResultTest, UnchangedSetterIsNotACorrectionButAddingNothingIs)
{
    RaceResult result;
    result.SetNotify(true);
    result.Set(30000, 10, 2900, {});
    g_hookCalls.clear();
    // Returns false because 10 laps are already there, and so neither marks the result nor calls
    // the hook.
    EXPECT_FALSE(result.SetLaps(10));
    EXPECT_FALSE(result.IsModified());
    EXPECT_TRUE(g_hookCalls.empty());
    // The add methods count as a correction even when the amount is zero, with one report of code
    // 0.
    result.AddLaps(0);
    EXPECT_TRUE(result.IsModified());
    EXPECT_EQ(g_hookCalls, (std::vector<uint8_t>{0}));
}

TEST_F(RaceResultTest, ClearOnlyActsOnAModifiedOrNonEmptyResult)
{
    RaceResult result;
    result.SetNotify(true);
    // A new result is empty and unmodified, so there is nothing to clear or report.
    result.Clear();
    EXPECT_TRUE(g_hookCalls.empty());
    // The mark alone, on a result that is still empty, is enough for Clear to act.
    result.SetModified(true);
    g_hookCalls.clear();
    result.Clear();
    EXPECT_FALSE(result.IsModified());
    EXPECT_EQ(g_hookCalls, (std::vector<uint8_t>{0}));
}

TEST_F(RaceResultTest, NotifyOffKeepsTheHookQuiet)
{
    RaceResult result;
    // SetNotify was not called, so neither the set nor the correction reaches the hook.
    result.Set(30000, 10, 2900, {});
    result.AddTime(100);
    EXPECT_TRUE(g_hookCalls.empty());
}

TEST_F(RaceResultTest, FinishingTimeText)
{
    struct Case
    {
        const char* text;
        bool accepted;
        uint32_t time;
    };
    // The limit is 86520.00 seconds, a day and two minutes, and one hundredth more is refused.
    // Spaces around the number and a missing leading digit are fine, and a third decimal has no
    // effect. 4294967296 is 2^32, which would wrap to 0 in 32 bits if the range were not checked
    // first.
    const Case cases[] = {
        {"86520.00", true, 8652000}, {"86520.01", false, 0}, {"12.5", true, 1250},      {" 300 ", true, 30000},
        {"1.234", true, 123},        {".5", true, 50},       {"abc", false, 0},         {"", false, 0},
        {"12x", false, 0},           {"-5", false, 0},       {"99999999999", false, 0}, {"4294967296", false, 0},
    };
    for (const Case& c : cases) {
        RaceResult result;
        // 777 is a value none of the texts produce, so it shows whether a refused text left the
        // result alone.
        result.Set(777, 1, 777, {});
        if (c.accepted) {
            EXPECT_NO_THROW(result.SetTimeFromText(c.text)) << c.text;
            EXPECT_EQ(result.GetTime(), c.time) << c.text;
        } else {
            try {
                result.SetTimeFromText(c.text);
                ADD_FAILURE() << "accepted " << c.text;
            } catch (InvalidValueException& error) {
                // For the empty text just the exception is required, not its wording.
                if (c.text[0]) {
                    EXPECT_EQ(error.GetMessage(), std::string(c.text) + " is not a valid finishing time.");
                }
            }
            EXPECT_EQ(result.GetTime(), 777u) << c.text;
            EXPECT_FALSE(result.IsModified());
        }
    }
}

TEST_F(RaceResultTest, BlockRoundTripIsByteExactAndCountsNestedOriginal)
{
    RaceResult result;
    result.Set(6000, 2, 2900, Laps({3100, 2900}));
    result.AddTime(500);
    // The flag is changed in the used part alone; lap 0 of the original stays counted, as the
    // expected bytes show.
    result.SetLapCounted(0, false);
    // The count is 13 + 5 * 2 for the used part (five bytes a lap: time and flag) plus 16 + 9 * 2
    // for the original, 57 in all. It leaves out its own four bytes, whereas the original's 34 and
    // the 9 of each lap include theirs.
    std::vector<uint8_t> expected = ByteBuilder()
                                        .U32(13 + 5 * 2 + 16 + 9 * 2)
                                        .U32(6500)
                                        .U32(2900)
                                        .U16(2)
                                        .U16(2)
                                        .U32(3100)
                                        .U32(2900)
                                        .U8(1)
                                        .U8(0)
                                        .U8(1)
                                        .U32(34)
                                        .U32(6000)
                                        .U32(2900)
                                        .U16(2)
                                        .U16(2)
                                        .U32(9)
                                        .U32(3100)
                                        .U8(1)
                                        .U32(9)
                                        .U32(2900)
                                        .U8(1)
                                        .bytes;
    std::vector<uint8_t> bytes = SaveToBytes(result);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(result.GetSaveSize(), 57u);

    RaceResult loaded;
    BinaryReader reader = ReaderOf(bytes);
    EXPECT_EQ(loaded.Load(reader), 57u);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(SaveToBytes(loaded), bytes);
    EXPECT_TRUE(loaded.IsModified());
    EXPECT_FALSE(loaded.IsLapCounted(0));
}

TEST_F(RaceResultTest, OlderBlockWithoutOriginalDefaultsItFromTheUsedPart)
{
    // A block that ends after the counted flags, with no original behind them. The second lap is
    // marked as not counted.
    auto block = [](uint8_t modified) {
        return ByteBuilder()
            .U32(13 + 5 * 2)
            .U32(6000)
            .U32(2900)
            .U16(2)
            .U16(2)
            .U32(3100)
            .U32(2900)
            .U8(modified)
            .U8(1)
            .U8(0)
            .bytes;
    };
    // Without a correction the used part is the original, so it is copied over, including the flag
    // of the uncounted lap.
    RaceResult plain;
    BinaryReader reader = ReaderOf(block(0));
    plain.Load(reader);
    EXPECT_EQ(plain.GetOriginal().GetTime(), 6000u);
    EXPECT_EQ(plain.GetOriginal().GetLapTimes().size(), 2u);
    EXPECT_FALSE(plain.GetOriginal().GetLapTimes()[1].IsCounted());

    // The used part is known to be corrected and the first values are not stored, so the original
    // stays empty instead of repeating corrected ones.
    RaceResult corrected;
    BinaryReader reader2 = ReaderOf(block(1));
    corrected.Load(reader2);
    EXPECT_TRUE(corrected.IsModified());
    EXPECT_TRUE(corrected.GetOriginal().IsEmpty());

    // Without the counted flags every lap counts.
    std::vector<uint8_t> noFlags =
        ByteBuilder().U32(12 + 4 * 2 + 1).U32(6000).U32(2900).U16(2).U16(2).U32(3100).U32(2900).U8(0).bytes;
    // The count here is 12 + 4 * 2 + 1 = 21 and ends right after the modified byte.
    RaceResult oldest;
    BinaryReader reader3 = ReaderOf(noFlags);
    oldest.Load(reader3);
    EXPECT_TRUE(oldest.IsLapCounted(0));
    EXPECT_TRUE(oldest.IsLapCounted(1));
    EXPECT_TRUE(reader3.AtEnd());
}

TEST_F(RaceResultTest, CountedFlagsPastTheBlockCountStayCounted)
{
    // The count ends after the first of three flags; what follows the block is read on.
    std::vector<uint8_t> bytes = ByteBuilder()
                                     .U32(12 + 4 * 3 + 1 + 1)
                                     .U32(9000)
                                     .U32(2900)
                                     .U16(3)
                                     .U16(3)
                                     .U32(3100)
                                     .U32(2900)
                                     .U32(3000)
                                     .U8(0)
                                     .U8(0)
                                     .U8(0xEE)
                                     .bytes;
    RaceResult result;
    BinaryReader reader = ReaderOf(bytes);
    // 12 + 4 * 3 + 1 + 1 = 26: the fields, three lap times, the modified byte and one flag.
    EXPECT_EQ(result.Load(reader), 26u);
    // The reader must stop exactly at the end of the count; taking 0xEE as the second flag would
    // swallow a byte that belongs to whatever comes next.
    EXPECT_EQ(reader.ReadU8(), 0xEE);
    ASSERT_EQ(result.GetLapCount(), 3);
    EXPECT_FALSE(result.IsLapCounted(0));
    EXPECT_TRUE(result.IsLapCounted(1));
    EXPECT_TRUE(result.IsLapCounted(2));
    EXPECT_EQ(result.GetLapTime(2), 3000u);
    // The result is unmodified, so the original is filled from the used part and takes over its
    // uncounted first lap.
    EXPECT_FALSE(result.GetOriginal().GetLapTimes()[0].IsCounted());
}

TEST_F(RaceResultTest, SaveAndLoadReportStoredNotChanged)
{
    RaceResult result;
    result.SetNotify(true);
    result.Set(6000, 2, 2900, Laps({3100, 2900}));
    // Calls made by Set are dropped, so the single code 1 below comes from saving.
    g_hookCalls.clear();
    std::vector<uint8_t> bytes = SaveToBytes(result);
    EXPECT_EQ(g_hookCalls, (std::vector<uint8_t>{1}));
    RaceResult loaded;
    loaded.SetNotify(true);
    g_hookCalls.clear();
    BinaryReader reader = ReaderOf(bytes);
    // Loading replaces the values but reports code 1, as saving does, and not the code 0 of a
    // change.
    loaded.Load(reader);
    EXPECT_EQ(g_hookCalls, (std::vector<uint8_t>{1}));
}

TEST_F(RaceResultTest, UnknownResultBlock)
{
    UnknownResult unknown(1234567, 3, 4);
    unknown.Set(6000, 2, 2900, Laps({3100, 2900}));
    RaceResult plain;
    plain.Set(6000, 2, 2900, Laps({3100, 2900}));
    // The leading 6 covers just the transponder, race and round (4 + 1 + 1); the race result
    // follows as a block with its own count.
    std::vector<uint8_t> expected = ByteBuilder().U32(6).U32(1234567).U8(3).U8(4).Append(SaveToBytes(plain)).bytes;
    std::vector<uint8_t> bytes = SaveToBytes(unknown);
    EXPECT_EQ(bytes, expected);

    UnknownResult loaded(0, 0, 0);
    BinaryReader reader = ReaderOf(bytes);
    // Load returns the count of its own fields, so the end-of-data check is what shows that the
    // race result was read too.
    EXPECT_EQ(loaded.Load(reader), 6u);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.GetTransponder(), 1234567u);
    EXPECT_EQ(loaded.GetRace(), 3);
    EXPECT_EQ(loaded.GetRound(), 4);
    EXPECT_EQ(loaded.GetTime(), 6000u);

    // Own fields that grew in a newer file are skipped before the race result.
    std::vector<uint8_t> newer =
        ByteBuilder().U32(8).U32(1234567).U8(3).U8(4).U16(0xBEEF).Append(SaveToBytes(plain)).bytes;
    // The count of 8 takes in two extra bytes. If they were not skipped, they would be read as the
    // start of the race result's count.
    UnknownResult fromNewer(0, 0, 0);
    BinaryReader newerReader = ReaderOf(newer);
    EXPECT_EQ(fromNewer.Load(newerReader), 8u);
    EXPECT_TRUE(newerReader.AtEnd());
    EXPECT_EQ(fromNewer.GetLaps(), 2);
}
