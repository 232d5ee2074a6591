/*
 * Checks how a race length is parsed from text, printed, limited, compared and stored in four
 * bytes. A duration is a number plus a kind, seconds or laps, and the kind decides which getter,
 * limits and text apply.
 */
#include <gtest/gtest.h>

#include "Model/RaceDuration.h"
#include "ModelResults/ModelResultsTestSupport.h"

TEST(RaceDurationTest, ParseTable)
{
    struct Case
    {
        const char* text;
        uint8_t kind;
        uint32_t value;
    };
    // A bare number is read by size: "1" is an hour, "5" and "90" are minutes, and the switch to
    // seconds falls between 239 (239 * 60 = 14340) and 240. Units in the wrong order give 0, and
    // 70000 laps keeps its low 16 bits, 4464.
    const Case cases[] = {
        {"25L", 1, 25},  {"25 laps", 1, 25},
        {"L25", 1, 0},   {"1h30m", 0, 5400},
        {"90", 0, 5400}, {"1", 0, 3600},
        {"5", 0, 300},   {"240", 0, 240},
        {"300", 0, 300}, {"239", 0, 14340},
        {"", 0, 0},      {"1m1h", 0, 0},
        {"2h", 0, 7200}, {"70000 laps", 1, 70000 & 0xFFFF},
    };
    for (const Case& c : cases) {
        RaceDuration duration(c.text);
        EXPECT_EQ(duration.IsInLaps(), c.kind) << c.text;
        if (c.kind)
            EXPECT_EQ(duration.GetLaps(), c.value) << c.text;
        else
            EXPECT_EQ(duration.GetSeconds(), c.value) << c.text;
    }
}

TEST(RaceDurationTest, FormatTable)
{
    struct Case
    {
        const char* text;
        const char* formatted;
    };
    // Parts that are zero are left out, so 300 seconds prints as "5m" without "0s".
    for (const Case& c : {Case{"300", "5m"}, Case{"330", "5m30s"}, Case{"20 laps", "20 laps"}, Case{"1h30m", "1h30m"},
                          Case{"1h30m15s", "1h30m15s"}, Case{"45s", "45s"}})
        EXPECT_EQ(RaceDuration(c.text).ToString(), c.formatted) << c.text;
}

TEST(RaceDurationTest, LimitsAndEquality)
{
    RaceDuration duration;
    EXPECT_FALSE(duration.IsSet());
    EXPECT_TRUE(duration.IsValid());
    // Times are valid from 30 to 86400 seconds and laps from 5 up to below 15001; zero is also
    // valid and means not set.
    duration.SetSeconds(29);
    EXPECT_FALSE(duration.IsValid());
    duration.SetSeconds(30);
    EXPECT_TRUE(duration.IsValid());
    duration.SetSeconds(86400);
    EXPECT_TRUE(duration.IsValid());
    duration.SetSeconds(86401);
    EXPECT_FALSE(duration.IsValid());
    duration.SetLaps(4);
    EXPECT_FALSE(duration.IsValid());
    duration.SetLaps(5);
    EXPECT_TRUE(duration.IsValid());
    duration.SetLaps(15001);
    EXPECT_FALSE(duration.IsValid());
    duration.SetLaps(0);
    EXPECT_TRUE(duration.IsValid());
    EXPECT_FALSE(duration.IsSet());

    RaceDuration a;
    RaceDuration b;
    a.SetSeconds(300);
    b.SetSeconds(300);
    EXPECT_FALSE(a != b);
    b.SetSeconds(301);
    EXPECT_TRUE(a != b);
    // Both are zero, but the kinds differ, so they are not equal.
    RaceDuration noTime;
    RaceDuration noLaps;
    noLaps.SetLaps(0);
    EXPECT_TRUE(noTime != noLaps);
}

TEST(RaceDurationTest, FourByteForm)
{
    RaceDuration longTime;
    // The value has three bytes, low byte first, before the kind. 20000000 exceeds 0xFFFFFF
    // (16777215) and is held at that maximum instead of wrapping.
    longTime.SetSeconds(20000000);
    EXPECT_EQ(SaveToBytes(longTime), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0}));
    RaceDuration laps;
    laps.SetLaps(15000);
    std::vector<uint8_t> bytes = SaveToBytes(laps);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x98, 0x3A, 0x00, 1}));

    RaceDuration loaded;
    BinaryReader reader = ReaderOf(bytes);
    EXPECT_EQ(loaded.Load(reader), 4u);
    EXPECT_FALSE(loaded != laps);
    EXPECT_EQ(SaveToBytes(loaded), bytes);

    // Any non-zero kind is a lap race; the value is cut to 16 bits.
    RaceDuration odd;
    // The value is 0x010001 = 65537, which leaves 1 after the cut; the kind byte 7 is kept as it
    // was read.
    BinaryReader oddReader = ReaderOf({0x01, 0x00, 0x01, 7});
    odd.Load(oddReader);
    EXPECT_EQ(odd.IsInLaps(), 7);
    EXPECT_EQ(odd.GetLaps(), 1);
    EXPECT_EQ(odd.ToString(), "1 laps");

    RaceDuration cut;
    BinaryReader cutReader = ReaderOf({0x01, 0x00});
    EXPECT_THROW(cut.Load(cutReader), FileLoadException);
}

TEST(RaceDurationTest, InvalidDurationMessage)
{
    RaceDuration duration;
    // Four laps is just below the minimum of five.
    duration.SetLaps(4);
    InvalidRaceDurationException error(duration);
    EXPECT_EQ(error.GetTypeCode(), 43);
    EXPECT_EQ(error.GetMessage(), "4 laps is not a valid race duration.");
}
