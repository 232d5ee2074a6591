/*
 * Follows a meeting timetable from round counts to a list of rows, from typed text to times and
 * minutes, and from stored times back to cell text. Row ids link these steps: the list decides
 * which rows exist and in what order, and the same id then picks the caption, the meaning of an
 * empty entry and the text of the cell. Rejected input arrives as a KVTException, whose message is
 * compared word for word because it quotes both the text and the row's caption.
 */
#include <gtest/gtest.h>

#include "Foundation/KVTException.h"
#include "Frames/TimetableRows.h"

namespace {
std::vector<std::string> Captions(const std::vector<int>& rows)
{
    std::vector<std::string> captions;
    for (int row : rows)
        captions.push_back(GetTimetableRowConfig(row).caption);
    return captions;
}

// An accepted text returns "accepted" instead of a message, so a check that expects a refusal also
// fails when nothing is thrown.
std::string Refusal(int row, const std::string& text)
{
    try {
        if (row == eTtStartTime)
            ReadTimetableTime(row, text);
        else
            ReadTimetableMinutes(row, text);
    } catch (KVTException& e) {
        char message[2000] = {};
        e.GetText(message);
        return message;
    }
    return "accepted";
}
} // namespace

TEST(TimetableRowsTest, RowsFollowTheRoundsOfTheMeeting)
{
    // The arguments count the practice, qualifying and finals rounds. A single round has no gap to
    // a next one, so Round Gap is left out, and a part with 0 rounds loses its whole block. Breaks
    // stand between two parts, with none after the last.
    EXPECT_EQ(Captions(BuildTimetableRows(1, 0, 0)),
              (std::vector<std::string>{"Practice", "Round Length", "", "Summary", "Start Time", "Practice Ends"}));
    EXPECT_EQ(Captions(BuildTimetableRows(2, 0, 0))[1], "Round Gap (mins)");
    EXPECT_EQ(BuildTimetableRows(2, 3, 2),
              (std::vector<int>{eTtPracticeHeading,   eTtPracticeGap,   eTtPracticeLength,   eTtPracticeBlank,
                                eTtQualifyingHeading, eTtQualifyingGap, eTtQualifyingLength, eTtQualifyingBlank,
                                eTtFinalsHeading,     eTtFinalsGap,     eTtFinalsLength,     eTtFinalsBlank,
                                eTtSummaryHeading,    eTtStartTime,     eTtPracticeEnds,     eTtPracticeBreak,
                                eTtQualiStarts,       eTtQualiEnds,     eTtQualifyingBreak,  eTtFinalsStart,
                                eTtFinalsEnd}));
    EXPECT_EQ(Captions(BuildTimetableRows(0, 2, 0)),
              (std::vector<std::string>{"Qualifying", "Round Gap (mins)", "Round Length", "", "Summary", "Start Time",
                                        "Quali Ends"}));
    EXPECT_EQ(Captions(BuildTimetableRows(0, 0, 1)),
              (std::vector<std::string>{"Finals", "Round Length", "", "Summary", "Start Time", "Finals End"}));
}

TEST(TimetableRowsTest, StartTimesInTheAcceptedForms)
{
    // A lone number is hours, and blanks around the text are ignored. "14.30" gives 14 * 3600 +
    // 1800 = 52200 seconds.
    struct Case
    {
        const char* text;
        int seconds;
    } cases[] = {{"9", 9 * 3600},
                 {"14.30", 14 * 3600 + 1800},
                 {" 8:15 ", 8 * 3600 + 900},
                 {"7;05", 7 * 3600 + 300},
                 {"23,59", 86340},
                 {"0", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadTimetableTime(eTtStartTime, c.text).GetSeconds(), c.seconds) << c.text;
    EXPECT_EQ(Refusal(eTtStartTime, "ab"), "ab is not a valid Start Time.");
    EXPECT_EQ(Refusal(eTtStartTime, "  "), "<Blank> is not a valid Start Time.");
    EXPECT_EQ(Refusal(eTtStartTime, "24"), "24 is not a valid Start Time.");
    // The message quotes the text after its separator has become a colon. Minutes need two digits,
    // so 9.5 is read neither as 9:05 nor as 9:50.
    EXPECT_EQ(Refusal(eTtStartTime, "9.5"), "9:5 is not a valid Start Time.");
    EXPECT_EQ(Refusal(eTtStartTime, "9:60"), "9:60 is not a valid Start Time.");
    EXPECT_EQ(Refusal(eTtStartTime, "9:00:00"), "9:00:00 is not a valid Start Time.");
}

TEST(TimetableRowsTest, MinutesOfGapsAndBreaks)
{
    // Empty text means "use the default" for a gap, but zero minutes for a break.
    EXPECT_TRUE(ReadTimetableMinutes(eTtQualifyingGap, "").IsDefault());
    EXPECT_TRUE(ReadTimetableMinutes(eTtPracticeBreak, "").IsZero());
    EXPECT_EQ(ReadTimetableMinutes(eTtFinalsGap, "12").GetSeconds(), 720);
    EXPECT_EQ(Refusal(eTtQualifyingBreak, "5m"), "5m is not a valid Break (mins).");
    EXPECT_EQ(Refusal(eTtPracticeGap, "-1"), "-1 is not a valid Round Gap (mins).");
    // This many minutes would be 5999999940 seconds, more than a 32-bit int can hold.
    EXPECT_EQ(Refusal(eTtPracticeGap, "99999999"), "99999999 is not a valid Round Gap (mins).");
}

TEST(TimetableRowsTest, CellTexts)
{
    Timetable timetable;
    // The last argument is the default gap in minutes. It appears as a watermark while the
    // timetable has no gap of its own; once 300 seconds are set, the text is 5 and the watermark
    // goes.
    TimetableCellText gap = GetTimetableCellText(eTtPracticeGap, timetable, 2, 0, 0, 10);
    EXPECT_EQ(gap.text, "");
    EXPECT_EQ(gap.watermark, "10");
    timetable.SetPracticeRoundGap(TimetableDuration(300));
    gap = GetTimetableCellText(eTtPracticeGap, timetable, 2, 0, 0, 10);
    EXPECT_EQ(gap.text, "5");
    EXPECT_EQ(gap.watermark, "");
    TimetableCellText heading = GetTimetableCellText(eTtQualifyingHeading, timetable, 2, 1, 0, 10);
    EXPECT_EQ(heading.text, "1 rounds");
    EXPECT_TRUE(heading.bold);
    EXPECT_EQ(GetTimetableCellText(eTtStartTime, timetable, 0, 0, 0, 10).text, "9:00");
    // Past midnight the model's own text is kept.
    EXPECT_EQ(TimetableTime(25 * 3600).ToString(), "1:00 +1day");
}
