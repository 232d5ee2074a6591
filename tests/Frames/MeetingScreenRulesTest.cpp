/*
 * Checks the Meeting screen's rules as plain functions, with no window, meeting or archive behind
 * them. Text and numbers go in, and parsed values, clamped values or sets of control states come
 * out, so the cases depend on no order or shared state.
 */
#include <gtest/gtest.h>

#include "Frames/MeetingScreenRules.h"

TEST(MeetingScreenRulesTest, StoredDatesReadInTheRegionsOrder)
{
    struct Case
    {
        const char* stored;
        const char* format;
        bool read;
        int day, month, year;
    } cases[] = {
        {"17/12/2026", "dd/mm/yyyy", true, 17, 12, 2026},
        {"17-12-2026", "dd/mm/yyyy", true, 17, 12, 2026},
        {"12/17/2026", "mm/dd/yyyy", true, 17, 12, 2026},
        {"", "dd/mm/yyyy", false, 0, 0, 0},
        {"Saturday", "dd/mm/yyyy", false, 0, 0, 0},
        {"17/13/2026", "dd/mm/yyyy", false, 0, 0, 0},
        {"1/2", "dd/mm/yyyy", false, 0, 0, 0},
        {"1/2/3/4", "dd/mm/yyyy", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int day = 0, month = 0, year = 0;
        EXPECT_EQ(ReadMeetingDate(c.stored, c.format, day, month, year), c.read) << c.stored;
        // The parts are compared only after a successful read; for refused text just the result
        // counts.
        if (c.read) {
            EXPECT_EQ(day, c.day) << c.stored;
            EXPECT_EQ(month, c.month) << c.stored;
            EXPECT_EQ(year, c.year) << c.stored;
        }
    }
    // Qt reads "MM" as the month and "mm" as minutes, so the month has to change case.
    EXPECT_EQ(ToQtDateFormat("mm/dd/yyyy"), "MM/dd/yyyy");
}

TEST(MeetingScreenRulesTest, NumbersAndClamping)
{
    // The second argument is returned for text that isn't wholly a number: "1a" gives 0 and not 1.
    EXPECT_EQ(ReadWholeNumber("12", -1), 12);
    EXPECT_EQ(ReadWholeNumber("", -1), -1);
    EXPECT_EQ(ReadWholeNumber("1a", 0), 0);
    EXPECT_EQ(ClampToByte(300), 255);
    EXPECT_EQ(ClampToWord(70000), 65535);
}

TEST(MeetingScreenRulesTest, PracticeAndQualifyingControls)
{
    PracticeControlStates none = GetPracticeControlStates(false, 3, false, false, false, false);
    EXPECT_FALSE(none.overalls || none.consecLaps || none.raceLength || none.startType);
    PracticeControlStates consec = GetPracticeControlStates(true, 3, true, false, false, true);
    EXPECT_TRUE(consec.overalls && consec.consecLaps && consec.raceGap && consec.lastLap);
    EXPECT_FALSE(consec.raceLength || consec.startType);
    EXPECT_FALSE(GetPracticeControlStates(true, 2, false, false, false, false).consecLaps);

    QualifyingControlStates points = GetQualifyingControlStates(true, 1);
    EXPECT_TRUE(points.typeBox && points.countRounds && points.showCountRounds && points.dataLabel);
    EXPECT_FALSE(points.consecLaps);
    QualifyingControlStates laps = GetQualifyingControlStates(true, 3);
    EXPECT_TRUE(laps.consecLaps && laps.showConsecLaps && !laps.countRounds);
    QualifyingControlStates ftq = GetQualifyingControlStates(true, 0);
    EXPECT_TRUE(ftq.typeBox && !ftq.dataLabel && !ftq.countRounds && !ftq.consecLaps);
    EXPECT_FALSE(GetQualifyingControlStates(false, 1).typeBox);
}

TEST(MeetingScreenRulesTest, TieBreakBoxAndCtrlTabRows)
{
    // The given index 2 comes back in the first case. With 3 as the second argument, or 11 as the
    // first, the last argument is returned instead.
    EXPECT_EQ(GetTieBreakBoxIndex(2, 0, 4), 2);
    EXPECT_EQ(GetTieBreakBoxIndex(2, 3, 4), 4);
    EXPECT_EQ(GetTieBreakBoxIndex(11, 0, 4), 4);
    // Row 20 is the last, and the step after it wraps to 1, leaving out row 0.
    EXPECT_EQ(NextClassRow(20, 20), 1);
    EXPECT_EQ(NextClassRow(3, 20), 4);
}
