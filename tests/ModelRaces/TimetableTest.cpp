/*
 * Checks the timetable's times and durations: their texts and arithmetic, the limits in the
 * setters and the saved block. Times and durations are counted in seconds, and a duration can also
 * be "default", which is distinct from zero. Setters check ranges and send note 0 on a real
 * change, Assign goes through them, and Load stores values without those checks. Sizes in the
 * block include their own four bytes.
 */
#include "Model/Timetable.h"
#include "BlockTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TimetableDuration Default()
{
    TimetableDuration d;
    d.SetDefault();
    return d;
}
} // namespace

TEST(TimetableTest, Defaults)
{
    Timetable timetable;
    // 32400 seconds is 9:00. The breaks below are 5 and 10 minutes.
    EXPECT_EQ(32400, timetable.GetStartTime().GetSeconds());
    EXPECT_TRUE(timetable.GetPracticeRoundGap().IsDefault());
    EXPECT_TRUE(timetable.GetFinalsRoundGap().IsDefault());
    EXPECT_EQ(300, timetable.GetPracticeBreak().GetSeconds());
    EXPECT_EQ(600, timetable.GetQualifyingBreak().GetSeconds());
    EXPECT_EQ(255, timetable.GetDriversPerFinal());
}

TEST(TimetableTest, TimeAndDurationTexts)
{
    struct TimeCase
    {
        int32_t seconds;
        const char* text;
    };
    const TimeCase times[] = {{0, "0:00"},
                              {32400 + 5 * 60 + 59, "9:05"},
                              {86400, "0:00 +1day"},
                              {25 * 3600, "1:00 +1day"},
                              {49 * 3600, "1:00 +2days"}};
    for (const auto& c : times)
        EXPECT_EQ(c.text, TimetableTime(c.seconds).ToString());

    // A default duration has no text, while a zero one reads "0m". Minutes get a leading zero
    // after an hour, so 3900 seconds is "1h05m".
    EXPECT_EQ("", Default().ToString());
    EXPECT_EQ("0m", TimetableDuration(0).ToString());
    EXPECT_EQ("45m", TimetableDuration(45 * 60 + 30).ToString());
    EXPECT_EQ("1h05m", TimetableDuration(3900).ToString());
    // A negative number of seconds is the default marker, which is why the default is not zero
    // either.
    EXPECT_TRUE(TimetableDuration(-1).IsDefault());
    EXPECT_TRUE(TimetableDuration(0).IsZero());
    EXPECT_FALSE(Default().IsZero());
}

TEST(TimetableTest, DurationArithmetic)
{
    TimetableDuration length(1680);
    length *= 2;
    length += TimetableDuration(600);
    length -= TimetableDuration(120);
    // 1680 * 2 + 600 - 120 = 3840. The minute added next makes 3900, which moves the start from
    // 9:00 to 10:05.
    EXPECT_EQ(3840, length.GetSeconds());
    length.AddSeconds(60);
    EXPECT_EQ(32400 + 3900, (TimetableTime(32400) + length).GetSeconds());
}

TEST(TimetableTest, SetterChecksNameTheValue)
{
    Timetable timetable;
    std::vector<uint8_t> notes;
    timetable.SetChangeCallback([&](uint8_t what) { notes.push_back(what); });
    try {
        timetable.SetStartTime(TimetableTime(86400));
        FAIL();
    } catch (CustomException& e) {
        EXPECT_EQ("0:00 +1day is not a valid time", e.GetMessage());
    }
    // The last valid start is one second before midnight. Round gaps may go up to 3600 seconds and
    // breaks up to 86400, both limits included.
    timetable.SetStartTime(TimetableTime(86399));
    EXPECT_EQ(86399, timetable.GetStartTime().GetSeconds());
    try {
        timetable.SetPracticeRoundGap(TimetableDuration(3660));
        FAIL();
    } catch (CustomException& e) {
        EXPECT_EQ("1h01m is not a valid duration", e.GetMessage());
    }
    timetable.SetQualifyingRoundGap(TimetableDuration(3600));
    EXPECT_THROW(timetable.SetPracticeBreak(TimetableDuration(86460)), CustomException);
    timetable.SetQualifyingBreak(TimetableDuration(86400));
    timetable.SetFinalsRoundGap(Default()); // unchanged
    timetable.SetDriversPerFinal(8);
    // Four accepted changes give four notes: start time, qualifying gap, qualifying break and
    // drivers per final. The refused values and the unchanged finals gap give none.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), notes);
}

TEST(TimetableTest, RoundsText)
{
    // A default gap falls back to the last argument, in minutes, if the flag is true and the
    // minutes are not 0. With one round there is no gap to show.
    EXPECT_EQ("3 rounds, 10m round gap", Timetable::GetRoundsText(3, Default(), true, 10));
    EXPECT_EQ("1 rounds", Timetable::GetRoundsText(1, Default(), true, 10));
    EXPECT_EQ("3 rounds", Timetable::GetRoundsText(3, Default(), false, 10));
    EXPECT_EQ("3 rounds", Timetable::GetRoundsText(3, Default(), true, 0));
    // An explicit gap is shown even with the flag off. An explicit zero hides the text and does
    // not fall back to the 10 minutes.
    EXPECT_EQ("2 rounds, 1h30m round gap", Timetable::GetRoundsText(2, TimetableDuration(5400), false, 10));
    EXPECT_EQ("2 rounds", Timetable::GetRoundsText(2, TimetableDuration(0), true, 10));
}

TEST(TimetableTest, BlockIsByteExactAndRoundTrips)
{
    Timetable timetable;
    timetable.SetStartTime(TimetableTime(36000));
    timetable.SetQualifyingRoundGap(TimetableDuration(600));
    timetable.SetDriversPerFinal(10);
    std::vector<uint8_t> notes;
    timetable.SetChangeCallback([&](uint8_t what) { notes.push_back(what); });
    Bytes bytes = SaveBytes([&](BinaryWriter& w) { timetable.Save(w); });
    // The start time takes 4 + 4 = 8 bytes, and a duration 4 + 1 + 4 = 9 with its default flag
    // before the seconds. The total is 4 + 8 + 5 * 9 + 1 = 58. A default duration is written as
    // flag 1 with seconds of -1.
    Bytes expected = Join({U32(58),
                           U32(8),
                           U32(36000),
                           U32(9),
                           {1},
                           U32(0xFFFFFFFF),
                           U32(9),
                           {0},
                           U32(600),
                           U32(9),
                           {1},
                           U32(0xFFFFFFFF),
                           U32(9),
                           {0},
                           U32(300),
                           U32(9),
                           {0},
                           U32(600),
                           {10}});
    EXPECT_EQ(expected, bytes);
    EXPECT_EQ((std::vector<uint8_t>{1}), notes);

    Timetable loaded;
    BinaryReader reader = MakeReader(bytes);
    EXPECT_EQ(58u, loaded.Load(reader));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(bytes, SaveBytes([&](BinaryWriter& w) { loaded.Save(w); }));
}

TEST(TimetableTest, OlderAndNewerBlocks)
{
    // Ends after the start time: the rest keeps the defaults.
    Timetable older;
    // Changed before loading to show that a field beyond the end of the block keeps its present
    // value, here 60, and is not reset to 300.
    older.SetPracticeBreak(TimetableDuration(60));
    BinaryReader reader = MakeReader(Join({U32(12), U32(8), U32(3600), {0xEE}}));
    EXPECT_EQ(12u, older.Load(reader));
    EXPECT_EQ(3600, older.GetStartTime().GetSeconds());
    EXPECT_EQ(60, older.GetPracticeBreak().GetSeconds());
    EXPECT_EQ(255, older.GetDriversPerFinal());
    EXPECT_EQ(0xEE, reader.ReadU8());

    // Longer sub-blocks and outer block; values taken as stored, without the checks.
    Bytes newer = Join({U32(58 + 2 + 2), U32(10), U32(90000), {7, 7},          U32(11), {0},    U32(7200),
                        {7, 7},          U32(9),  {1},        U32(0xFFFFFFFF), U32(9),  {1},    U32(0xFFFFFFFF),
                        U32(9),          {0},     U32(0),     U32(9),          {0},     U32(0), {3},
                        {0xEE}});
    Timetable timetable;
    BinaryReader newerReader = MakeReader(newer);
    // The two sub-blocks with two extra bytes add 4 to the usual 58. A start of 90000 and a gap of
    // 7200 would both be refused by the setters.
    EXPECT_EQ(62u, timetable.Load(newerReader));
    EXPECT_EQ(90000, timetable.GetStartTime().GetSeconds());
    EXPECT_EQ(7200, timetable.GetPracticeRoundGap().GetSeconds());
    EXPECT_TRUE(timetable.GetPracticeBreak().IsZero());
    EXPECT_EQ(3, timetable.GetDriversPerFinal());
    EXPECT_EQ(0xEE, newerReader.ReadU8());

    // The practice gap ends after its flag byte, with its four bytes of seconds absent.
    BinaryReader cut = MakeReader(Join({U32(58), U32(8), U32(3600), U32(9), {0}}));
    EXPECT_THROW(timetable.Load(cut), FileLoadException);
}

TEST(TimetableTest, AssignCopiesThroughTheSetters)
{
    Timetable source;
    source.SetStartTime(TimetableTime(28800));
    source.SetFinalsRoundGap(TimetableDuration(300));
    Timetable target;
    int changes = 0;
    target.SetChangeCallback([&](uint8_t) { ++changes; });
    target.Assign(source);
    EXPECT_EQ(28800, target.GetStartTime().GetSeconds());
    EXPECT_EQ(300, target.GetFinalsRoundGap().GetSeconds());
    // Two values differ from the target's. Equal values pass through the setters without a note.
    EXPECT_EQ(2, changes);
}
