// The page layout of the printed output on a recording surface: 0.1 mm pixels, a 2000 x 2800
// page, margins 10 mm (100 px) on top and 5 mm (50 px) at the left. Body text (style 5, 10 pt)
// is 35 px high with 3 px leading: a line of 38 px, a character 17 px wide.
#include "ResultsOutput/DCOutput.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/LocaleText.h"
#include "support/ManualClock.h"
#include "support/RecordingSurface.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace {
constexpr int32_t cTopY = 100;
constexpr int32_t cLeftX = 50;
constexpr int32_t cBodyLine = 38;
constexpr int32_t cTableTitleLine = 53; // 14 pt: 49 + 4
constexpr uint8_t cFieldPos = 1;        // 4 characters, right-aligned
constexpr uint8_t cFieldName = 3;       // 20 characters, left-aligned

// Differs from the real output only in denying colour, which sends greyed cells down the other
// path.
class MonochromeOutput : public DCOutput
{
public:
    bool IsColour() override { return false; }
};

class DCOutputTest : public ::testing::Test
{
protected:
    // The count of assertion reports is shared by the process, so it starts from zero here and
    // TearDown can hold each test to having raised none.
    void SetUp() override { ResetAssertionReportCountForTesting(); }
    void TearDown() override { EXPECT_EQ(GetAssertionReportCount(), 0); }

    bool Start(DCOutput& output, std::vector<std::string> headings = {}, uint8_t footer = 0)
    {
        // The lines start out zeroed and at most cHeadingLineSize - 1 characters are copied, so a
        // heading that is too long is cut off but still terminated.
        HeadingLines lines = {};
        for (size_t i = 0; i < headings.size() && i < cHeadingLineCount; ++i)
            std::strncpy(lines[i], headings[i].c_str(), cHeadingLineSize - 1);
        // The surface has to be in place before the job starts, since StartJob fails without one.
        // The output only borrows it.
        output.SetSurface(&surface);
        return output.StartJob(lines, nullptr, "", 1, footer);
    }

    // Writes a table with one column whose rows can be found by name, such as "Long row 67". Its
    // height is 53 for the title, 38 for the header and 38 for each row.
    void WriteTable(DCOutput& output, int rows, const std::string& name)
    {
        output.StartTable(rows, name.c_str(), nullptr);
        output.StartHeaderRow();
        output.WriteCell(cFieldName, "Name", true, false, false);
        output.EndHeaderRow(0);
        for (int row = 0; row < rows; ++row) {
            output.StartRow(0);
            output.WriteCell(cFieldName, (name + " row " + std::to_string(row)).c_str(), false, false, false);
            output.EndRow(0);
        }
        output.EndTable();
    }

    // Declared before output, so that it is destroyed after it and the output never outlives its
    // surface.
    RecordingSurface surface;
    DCOutput output;
};

TEST_F(DCOutputTest, HeadingLinesUseTheirStylesSkipEmptyOnesAndEndWithAnEmptyLine)
{
    ASSERT_TRUE(Start(output, {"Club Meeting", "Race Results", "", "Round 2"}));
    std::vector<std::string> expected = {"Club Meeting", "Race Results", "Round 2", ""};
    ASSERT_EQ(surface.TextStrings(), expected);
    // Styles 1, 0 and (line 3) 2: 16 pt bold, 32 pt bold, 14 pt bold; then 10 pt plain.
    EXPECT_EQ(surface.texts[0].font.height, -56);
    EXPECT_EQ(surface.texts[0].font.weight, cDcWeightBold);
    EXPECT_EQ(surface.texts[1].font.height, -113);
    EXPECT_EQ(surface.texts[2].font.height, -49);
    EXPECT_EQ(surface.texts[3].font.weight, cDcWeightNormal);
    EXPECT_EQ(surface.texts[0].y, cTopY);
    // A line is its height plus a tenth of it, rounded down: 56 + 5 = 61, and for the next one 113
    // + 11 = 124.
    EXPECT_EQ(surface.texts[1].y, cTopY + 61);
    EXPECT_EQ(surface.texts[2].y, cTopY + 61 + 124);
    for (const auto& text : surface.texts) {
        EXPECT_EQ(text.x, cLeftX);
        EXPECT_EQ(std::string(text.font.face), "Arial");
    }
    // 100 + 61 + 124 + 53 + 38 = 376. The empty third heading takes no space, but the empty line
    // after the headings does.
    EXPECT_EQ(output.GetCursorY(), cTopY + 61 + 124 + cTableTitleLine + cBodyLine);
}

TEST_F(DCOutputTest, WithoutASurfaceJobsFailAndNothingIsDrawn)
{
    HeadingLines lines = {};
    std::strcpy(lines[0], "Meeting");
    EXPECT_FALSE(output.StartJob(lines, nullptr, "", 1, 1));
    EXPECT_FALSE(output.WriteCell(cFieldName, "x", false, false, false));
    EXPECT_FALSE(output.WriteText("x", 5, false, 0, 3, false));
    EXPECT_FALSE(output.StartGraph(1, 5, 1, 3, 3, 1, 1, "Lap", "Position"));
    // The calls without a return value must simply do nothing; any assertion they raised would
    // fail the test in TearDown.
    output.StartTable(3, "T", nullptr);
    output.StartRow(0);
    output.EndRow(1);
    EXPECT_EQ(output.GetFieldsPerLine(cFieldName), 0);
    EXPECT_EQ(output.GetLinesRemaining(), 0);
}

TEST_F(DCOutputTest, ATableThatDoesNotFitUnderAnEarlierOneStartsANewPage)
{
    ASSERT_TRUE(Start(output));
    WriteTable(output, 5, "First");
    WriteTable(output, 5, "Second"); // fits under the first
    // Each small table takes at least 53 + 38 + 5 * 38 = 281 px, so two of them leave at most 2138
    // of the page's 2700.
    EXPECT_EQ(surface.pages, 1);

    // 70 rows need 70 * 38 + 38 + 53 = 2751 px: more than is left under two tables.
    WriteTable(output, 70, "Third");
    const auto* title = surface.FindText("Third");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->page, 2);
    // The whole table moves: its title stands at the top margin of the new page and no part stays
    // behind.
    EXPECT_EQ(title->y, cTopY);
    EXPECT_EQ(surface.FindText("Second")->page, 1);
}

TEST_F(DCOutputTest, TheFirstTableOfAPageNeverBreaksItsRowsBreakOneByOne)
{
    ASSERT_TRUE(Start(output));
    WriteTable(output, 100, "Long");
    const auto* title = surface.FindText("Long");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->page, 1);

    // Below the title (53) and the header (38), 68 rows of 38 px fit on the first page; the
    // next row starts the second page at the top margin.
    const auto* lastOnFirst = surface.FindText("Long row 67");
    const auto* firstOnSecond = surface.FindText("Long row 68");
    ASSERT_NE(lastOnFirst, nullptr);
    ASSERT_NE(firstOnSecond, nullptr);
    EXPECT_EQ(lastOnFirst->page, 1);
    EXPECT_LE(lastOnFirst->y + cBodyLine, surface.vertRes);
    EXPECT_EQ(firstOnSecond->page, 2);
    // The row itself stands at the top margin, so neither the title nor the header is repeated
    // after a break inside a table.
    EXPECT_EQ(firstOnSecond->y, cTopY);
    EXPECT_EQ(surface.pages, 2);

    // The rows counted the table as started on the new page: the next one that does not fit
    // under it breaks the page at once.
    WriteTable(output, 60, "After");
    // 32 rows have run over to page 2, down to 100 + 32 * 38 = 1316. The new table needs 60 * 38 +
    // 91 = 2371 px and only 1484 are left.
    EXPECT_EQ(surface.FindText("After")->page, 3);
}

TEST_F(DCOutputTest, WithTheFooterTwoFewerLinesRemain)
{
    ASSERT_TRUE(Start(output, {}, 0));
    // 2700 / 38 is 71 whole lines; the 2 px over do not count.
    EXPECT_EQ(output.GetLinesRemaining(), (2800 - cTopY) / cBodyLine);

    DCOutput withFooter;
    ASSERT_TRUE(Start(withFooter, {}, 1));
    // The two lines taken off are the footer and the empty line above it, so 69 are left for the
    // rows.
    EXPECT_EQ(withFooter.GetLinesRemaining(), (2800 - cTopY) / cBodyLine - 2);
    withFooter.SetSurface(nullptr);

    // A single remaining line is not taken away.
    surface.vertRes = cTopY + cBodyLine + 10;
    DCOutput lastLine;
    ASSERT_TRUE(Start(lastLine, {}, 1));
    EXPECT_EQ(lastLine.GetLinesRemaining(), 1);
    lastLine.SetSurface(nullptr);
}

TEST_F(DCOutputTest, FieldsPerLineDivideTheWidthRightOfTheMarginByTheCellWidth)
{
    ASSERT_TRUE(Start(output));
    // (2000 - 50) / (17 * (20 + 4)) and (2000 - 50) / (17 * (4 + 4)).
    EXPECT_EQ(output.GetFieldsPerLine(cFieldName), 4);
    EXPECT_EQ(output.GetFieldsPerLine(cFieldPos), 14);
    // Field 0 has no characters of its own, so only the gap of 4 * 17 = 68 px counts.
    EXPECT_EQ(output.GetFieldsPerLine(0), 1950 / (17 * 4));
}

TEST_F(DCOutputTest, CellsSitInCharacterColumnsByTheirAlignment)
{
    ASSERT_TRUE(Start(output));
    output.StartRow(0);
    EXPECT_TRUE(output.WriteCell(cFieldPos, "1", false, false, false));
    EXPECT_TRUE(output.WriteCell(cFieldName, "Ann Smith", false, false, false));
    // A null cell is refused, draws nothing and, as the cursor check at the end shows, takes no
    // space either.
    EXPECT_FALSE(output.WriteCell(cFieldName, nullptr, false, false, false));
    ASSERT_EQ(surface.texts.size(), 2u);
    // Right-aligned text is anchored at the right edge of its characters, 50 + 68 = 118, and grows
    // leftwards from there. The gap comes after it, so the name starts at 50 + 8 * 17 = 186.
    EXPECT_EQ(surface.texts[0].x, cLeftX + 4 * 17);
    EXPECT_EQ(surface.texts[0].align & cDcHorizontalAlignMask, eDcAlignRight);
    EXPECT_EQ(surface.texts[1].x, cLeftX + 8 * 17);
    EXPECT_EQ(surface.texts[1].align & cDcHorizontalAlignMask, eDcAlignLeft);
    EXPECT_EQ(output.GetCursorX(), cLeftX + 8 * 17 + 24 * 17);
}

TEST_F(DCOutputTest, AGreyedCellIsGreyOnColourAndStruckThroughOnMonochrome)
{
    ASSERT_TRUE(Start(output));
    output.WriteCell(cFieldName, "dropped", false, true, false);
    output.WriteCell(cFieldName, "counted", false, false, false);
    // On colour the grey alone marks the cell. On monochrome it is drawn black and struck through,
    // because grey could not be told apart there.
    EXPECT_EQ(surface.FindText("dropped")->colour, DcRgb(150, 150, 150));
    EXPECT_FALSE(surface.FindText("dropped")->font.strikeOut);
    EXPECT_EQ(surface.FindText("counted")->colour, DcRgb(0, 0, 0));

    RecordingSurface mono;
    MonochromeOutput monochrome;
    HeadingLines lines = {};
    monochrome.SetSurface(&mono);
    ASSERT_TRUE(monochrome.StartJob(lines, nullptr, "", 1, 0));
    monochrome.WriteCell(cFieldName, "dropped", false, true, false);
    // The three flags are bold, greyed and underlined. Bold and underlined are set here to show
    // that the strike-out comes from the greyed flag alone.
    monochrome.WriteCell(cFieldName, "counted", true, false, true);
    EXPECT_EQ(mono.FindText("dropped")->colour, DcRgb(0, 0, 0));
    EXPECT_TRUE(mono.FindText("dropped")->font.strikeOut);
    EXPECT_FALSE(mono.FindText("counted")->font.strikeOut);
    EXPECT_TRUE(mono.FindText("counted")->font.underline);
    EXPECT_EQ(mono.FindText("counted")->font.weight, cDcWeightBold);
    monochrome.SetSurface(nullptr);
}

TEST_F(DCOutputTest, ARowPastThePageWidthContinuesAtTheWrapPosition)
{
    ASSERT_TRUE(Start(output));
    output.StartRow(0);
    output.WriteCell(cFieldPos, "7", false, false, false);
    // Keeps the cursor's column of this moment, 186, as the place where a row that is too long
    // goes on, so its continuation lines up under the first name cell.
    output.SetWrapPosition();
    for (int i = 0; i < 5; ++i)
        output.WriteCell(cFieldName, ("cell " + std::to_string(i)).c_str(), false, false, false);
    // 186 + 4 * 408 = 1818 fits in 2000; the fifth cell goes to the next line at the wrap.
    EXPECT_EQ(surface.FindText("cell 3")->y, cTopY);
    // The fifth cell would end at 1818 + 408 = 2226, beyond the 2000 px, and is moved as a whole
    // instead of being cut.
    EXPECT_EQ(surface.FindText("cell 4")->y, cTopY + cBodyLine);
    EXPECT_EQ(surface.FindText("cell 4")->x, cLeftX + 8 * 17);
}

TEST_F(DCOutputTest, NotesAreFramedByRulesAndSplitIntoTheirNonEmptyLines)
{
    ASSERT_TRUE(Start(output));
    // An empty list draws nothing at all, not even the two rules.
    output.WriteNotes({});
    EXPECT_TRUE(surface.texts.empty());
    EXPECT_TRUE(surface.lines.empty());

    ResultOutputNote note;
    note.SetTitle("Rules");
    // Mixes the three kinds of line ending, and the pair in the middle makes an empty line, which
    // is left out.
    note.SetText("Ten minutes.\r\n\r\nBest two count.\nNo pushing.\r");
    output.WriteNotes({note});
    std::vector<std::string> expected = {"Rules", "Ten minutes.", "Best two count.", "No pushing."};
    EXPECT_EQ(surface.TextStrings(), expected);
    EXPECT_EQ(surface.FindText("Rules")->font.height, -42); // style 3, 12 pt
    ASSERT_EQ(surface.lines.size(), 2u);
    // A rule: 0.4 of a line down, across from the margin to the page width, 0.4 down again.
    EXPECT_EQ(surface.lines[0].y1, cTopY + 15);
    EXPECT_EQ(surface.lines[0].x1, cLeftX);
    EXPECT_EQ(surface.lines[0].x2, 2000);
    EXPECT_EQ(surface.FindText("Rules")->y, cTopY + 30);
}

TEST(DCOutputFooter, CarriesTheClocksDateAndTimeAndOurAddress)
{
    ManualClock clock;
    // The month's name comes from the locale, so LC_TIME is fixed for the expected text to hold on
    // every machine.
    std::setlocale(LC_TIME, "C");
    struct Case
    {
        int hour;
        int minute;
        const char* time;
    };
    // The twelve-hour clock turns at 0 and 12: 0:30 is 12:30 AM and 12:00 is 12:00 PM. Minutes and
    // the day keep their leading zero, the hour does not.
    for (const Case& c :
         {Case{14, 5, "2:05 PM"}, Case{0, 30, "12:30 AM"}, Case{12, 0, "12:00 PM"}, Case{9, 59, "9:59 AM"}}) {
        clock.SetLocalNow(2025, 5, 1, c.hour, c.minute);
        EXPECT_EQ(DCOutput::FormatFooter(), std::string("Produced by Zorvel 2025 on 01 May 2025, ") + c.time + ".");
    }
}

TEST(DCOutputFooter, LocaleNamesAreDrawnInWindows1252)
{
    // A UTF-8 locale's month names and marks; LC_CTYPE decides how they are decoded.
    const char* previous = std::setlocale(LC_CTYPE, nullptr);
    // setlocale may reuse the string it returned, so the name is copied before the next call and
    // restored from the copy.
    std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(LocaleTextToWindows1252("f\xC3\xA9vr."), "f\xE9vr.");
    // The euro sign has a place in Windows-1252, at 80 hex; the Chinese character has none and
    // becomes a single question mark, not one for each of its three bytes.
    EXPECT_EQ(LocaleTextToWindows1252("\xE2\x82\xAC \xE4\xB8\xAD"), "\x80 ?");
    // A sequence cut off after its first byte becomes a question mark as well, and the text before
    // it is kept.
    EXPECT_EQ(LocaleTextToWindows1252("bad \xC3"), "bad ?");
    std::setlocale(LC_CTYPE, saved.c_str());
    // A null pointer gives an empty string.
    EXPECT_EQ(LocaleTextToWindows1252(nullptr), "");
}

TEST_F(DCOutputTest, TheFooterFollowsAnEmptyLineBelowTheLastOutput)
{
    ManualClock clock;
    std::setlocale(LC_TIME, "C");
    clock.SetLocalNow(2025, 5, 1, 14, 5);
    ASSERT_TRUE(Start(output, {}, 1));
    output.WriteText("last", 5, false, 0, 3, false);
    EXPECT_TRUE(output.EndJob());
    const auto& footer = surface.texts.back();
    // The footer ends after the date and time: no web address.
    EXPECT_EQ(footer.text, "Produced by Zorvel 2025 on 01 May 2025, 2:05 PM.");
    // The text stands at 100 and the empty line at 138, so the footer comes at 176.
    EXPECT_EQ(footer.y, cTopY + 2 * cBodyLine);
    EXPECT_TRUE(footer.font.italic);
    EXPECT_EQ(footer.font.weight, cDcWeightBold);

    RecordingSurface other;
    DCOutput noFooter;
    HeadingLines lines = {};
    noFooter.SetSurface(&other);
    ASSERT_TRUE(noFooter.StartJob(lines, nullptr, "", 1, 0));
    EXPECT_TRUE(noFooter.EndJob());
    // Without the footer the end of the job draws nothing, not even the empty line that would have
    // come before it.
    EXPECT_TRUE(other.texts.empty());
    noFooter.SetSurface(nullptr);
}

TEST_F(DCOutputTest, AFooterThatWouldFallOffThePageGoesOnTheNext)
{
    // The page has room for four lines and 10 px over. Three lines of text bring the cursor to 214
    // of 262.
    surface.vertRes = cTopY + 4 * cBodyLine + 10;
    ASSERT_TRUE(Start(output, {}, 1));
    for (int i = 0; i < 3; ++i)
        output.WriteText("line", 5, false, 0, 3, false);
    // One line and 10 px are left: the empty line and the footer need two.
    EXPECT_TRUE(output.EndJob());
    EXPECT_EQ(surface.pages, 2);
    EXPECT_EQ(surface.texts.back().page, 2);
    // The empty line moves along with the footer, which therefore stands one line below the top
    // margin and not on it.
    EXPECT_EQ(surface.texts.back().y, cTopY + cBodyLine);
}

class DCOutputChartTest : public DCOutputTest
{
protected:
    // Moves the cursor down by whole body lines.
    void SkipLines(int count)
    {
        for (int i = 0; i < count; ++i)
            output.WriteText("", 5, false, 0, 3, false);
    }

    // Builds a line named after its id, so that id 5 can be found on the surface as "Car 5". The
    // points are kept in the order given.
    static GraphLine MakeLine(int16_t id, uint32_t colour, std::vector<GraphPoint> points)
    {
        GraphLine line(id, ("Car " + std::to_string(id)).c_str(), colour);
        for (const GraphPoint& point : points)
            line.AddPoint(point.x, point.y);
        return line;
    }
};

TEST_F(DCOutputChartTest, AChartNeedsFifteenMillimetresPlusFourPerLineBelowTheCursor)
{
    // Ten lines down the cursor is at 480; three lines need 50 + 100 + 3 * 40 = 270 px.
    for (int32_t pageHeight : {480 + 270, 480 + 269}) {
        RecordingSurface page;
        // The first height leaves exactly the 270 px that the chart needs, the second is one short
        // and must break the page.
        page.vertRes = pageHeight;
        DCOutput chart;
        HeadingLines lines = {};
        chart.SetSurface(&page);
        ASSERT_TRUE(chart.StartJob(lines, nullptr, "", 1, 0));
        for (int i = 0; i < 10; ++i)
            chart.WriteText("", 5, false, 0, 3, false);
        ASSERT_EQ(chart.GetCursorY(), 480);
        EXPECT_TRUE(chart.StartGraph(1, 10, 1, 3, 3, 1, 1, "Lap", "Position"));
        bool fits = pageHeight == 480 + 270;
        EXPECT_EQ(page.pages, fits ? 1 : 2) << pageHeight;
        // The plot starts 50 px below the cursor, which is at 480 if the chart fits and back at
        // the top margin after a break.
        EXPECT_EQ(chart.GetPlotTop(), (fits ? 480 : cTopY) + 50) << pageHeight;
        chart.SetSurface(nullptr);
    }

    // When even a fresh page is too short, the chart is not drawn.
    RecordingSurface tiny;
    // A fresh page of this height has 269 px below its margin, one too few, so another page break
    // could not help.
    tiny.vertRes = cTopY + 269;
    DCOutput chart;
    HeadingLines lines = {};
    chart.SetSurface(&tiny);
    ASSERT_TRUE(chart.StartJob(lines, nullptr, "", 1, 0));
    EXPECT_FALSE(chart.StartGraph(1, 10, 1, 3, 3, 1, 1, "Lap", "Position"));
    EXPECT_TRUE(tiny.lines.empty());
    chart.SetSurface(nullptr);
}

TEST_F(DCOutputChartTest, TheFrameLeavesRoomForTitlesAndLabels)
{
    ASSERT_TRUE(Start(output));
    ASSERT_TRUE(output.StartGraph(1, 10, 1, 3, 3, 1, 1, "Lap", "Position"));
    // Height: at most (3 * 100 + 100) px, less a bold and a body line; width: 2000 - 50 - 300
    // px, less a bold line and the width of "3".
    EXPECT_EQ(output.GetPlotTop(), cTopY + 50);
    // 400 - 76 = 324 px; the two lines taken off hold the labels and the title under the x axis.
    EXPECT_EQ(output.GetPlotHeight(), 400 - 2 * cBodyLine);
    EXPECT_EQ(output.GetPlotWidth(), 1650 - cBodyLine - 17);
    // 100 + 38 + 17 = 155: the turned title and one digit stand to the left of the axis.
    EXPECT_EQ(output.GetPlotLeft(), 100 + cBodyLine + 17);
    EXPECT_EQ(output.GetPlotBottom(), output.GetPlotTop() + output.GetPlotHeight());

    const auto* xTitle = surface.FindText("Lap");
    ASSERT_NE(xTitle, nullptr);
    // The numbers take the first line under the axis and the title the second, so the two do not
    // overlap.
    EXPECT_EQ(xTitle->y, output.GetPlotBottom() + cBodyLine);
    EXPECT_EQ(xTitle->align & cDcHorizontalAlignMask, eDcAlignCentre);
    const auto* yTitle = surface.FindText("Position");
    ASSERT_NE(yTitle, nullptr);
    // The angle is in tenths of a degree, so 900 makes the title run upwards along the axis.
    EXPECT_EQ(yTitle->font.escapement, 900);
    EXPECT_EQ(yTitle->x, output.GetPlotLeft() - cBodyLine - 17 - 3);

    // Both axes from the plot's bottom left corner.
    ASSERT_EQ(surface.lines.size(), 2u);
    // The first line is the y axis up to the plot's top, the second the x axis out to its right
    // end.
    EXPECT_EQ(surface.lines[0].x1, output.GetPlotLeft());
    EXPECT_EQ(surface.lines[0].y2, output.GetPlotTop());
    EXPECT_EQ(surface.lines[1].x2, output.GetPlotLeft() + output.GetPlotWidth());

    output.EndGraph();
    // Output after the chart goes on below both lines of text under the axis: 474 + 76 = 550.
    EXPECT_EQ(output.GetCursorY(), output.GetPlotBottom() + 2 * cBodyLine);
}

TEST_F(DCOutputChartTest, XLabelsAreDrawnOnlyMoreThanTwelveMillimetresApart)
{
    ASSERT_TRUE(Start(output));
    ASSERT_TRUE(output.StartGraph(1, 40, 1, 3, 3, 1, 1, "Lap", "Position"));
    std::vector<int32_t> xs;
    std::vector<int> values;
    for (const auto& text : surface.texts)
        if (text.y == output.GetPlotBottom()) {
            xs.push_back(text.x);
            values.push_back(std::stoi(text.text));
        }
    // 40 laps over 1595 px: a lap every 40.9 px, so every third lap is labelled.
    ASSERT_GE(xs.size(), 2u);
    EXPECT_LT(xs.size(), 40u);
    EXPECT_EQ(values.front(), 1);
    for (size_t i = 1; i < xs.size(); ++i) {
        EXPECT_GT(xs[i] - xs[i - 1], 120);
        // Two laps are 81.8 px apart and would be too close; three make 122.7, just over the limit
        // of 120.
        EXPECT_EQ(values[i] - values[i - 1], 3) << values[i];
    }
}

TEST_F(DCOutputChartTest, YLabelsOfLapTimesShowHundredthsAndKeepFiveMillimetresApart)
{
    ASSERT_TRUE(Start(output));
    ASSERT_TRUE(output.StartGraph(1, 10, 1500, 1520, 2, 1, 2, "Lap", "Lap Time"));
    std::vector<int32_t> ys;
    for (const auto& text : surface.texts)
        if (text.x == output.GetPlotLeft() - 3)
            ys.push_back(text.y);
    // Lap times are hundredths of a second, so the lower bound of 1500 is written as 15.00.
    ASSERT_NE(surface.FindText("15.00"), nullptr);
    EXPECT_EQ(surface.FindText("15.00")->align & cDcHorizontalAlignMask, eDcAlignRight);
    ASSERT_GE(ys.size(), 2u);
    // The difference is taken without its sign removed, so this also demands that the labels come
    // from top to bottom.
    for (size_t i = 1; i < ys.size(); ++i)
        EXPECT_GT(ys[i] - ys[i - 1], 50);
}

TEST_F(DCOutputChartTest, ALineIsDrawnInItsColourWithItsNameBesideTheLastPoint)
{
    ASSERT_TRUE(Start(output));
    ASSERT_TRUE(output.StartGraph(1, 3, 1, 3, 2, 1, 1, "Lap", "Position"));
    // The axes are already on the surface; their number is where the segments of the chart line
    // begin.
    size_t axes = surface.lines.size();
    GraphLine line = MakeLine(5, DcRgb(255, 0, 0), {{1, 1}, {2, 3}, {3, 2}});
    output.DrawGraphLine(line);
    output.DrawGraphLine(GraphLine(6, "Empty", 0));
    output.EndGraph();

    // Three points make two segments, and the line without points adds none.
    ASSERT_EQ(surface.lines.size(), axes + 2);
    const auto& first = surface.lines[axes];
    EXPECT_EQ(first.penColour, DcRgb(255, 0, 0));
    EXPECT_EQ(first.penWidth, 2);
    EXPECT_EQ(first.x1, output.GetPlotLeft());
    // Rank 1 at the top; positions use a range of yMax - yMin + 1.
    EXPECT_EQ(first.y1, output.GetPlotTop());
    // Rank 3 lies two of the three steps down. The extra one in the range keeps the last rank
    // clear of the x axis.
    EXPECT_EQ(first.y2, output.GetPlotTop() + 2 * output.GetPlotHeight() / 3);
    EXPECT_EQ(surface.lines.back().x2, output.GetPlotLeft() + output.GetPlotWidth());
    const auto* name = surface.FindText("Car 5");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->font.height, -25); // style 6, 7 pt
    // The last point is at lap 3, the right end of the plot, and the name stands 3 px beyond it.
    EXPECT_EQ(name->x, output.GetPlotLeft() + output.GetPlotWidth() + 3);
    EXPECT_EQ(surface.FindText("Empty"), nullptr);
    // One pen for the line that was drawn, released again after use; the empty line never made
    // one.
    EXPECT_EQ(surface.pensDeleted, 1);
}

TEST(DrawingSurfaceHelpers, FontHeightsAndSlots)
{
    RecordingSurface surface;
    surface.logPixels = 96;
    // 12 pt at 96 pixels to the inch is 12 * 96 / 72 = 16, negative because it means the height of
    // the characters and not of the cell.
    EXPECT_EQ(PointsToFontHeight(&surface, 12), -16);
    surface.logPixels = 254;
    EXPECT_EQ(PointsToFontHeight(&surface, 10), -35); // 35.28
    EXPECT_EQ(PointsToFontHeight(&surface, 7), -25);  // 24.69

    DcFontHandle slot = 0;
    SelectDcFont(&surface, slot, 10, "Arial", 0, false, false, false, false, false);
    DcFontHandle first = slot;
    // Selecting into a slot that is in use replaces its font: the new one is put in and the old
    // one deleted, so only one stays alive.
    SelectDcFont(&surface, slot, 12, "Arial", 0, true, false, false, true, false);
    EXPECT_NE(slot, first);
    EXPECT_EQ(surface.LiveFonts(), 1u);
    EXPECT_EQ(surface.fontsDeleted, 1);
    // The release deletes the font and sets the slot back to 0, the same value as before its first
    // use.
    ReleaseDcFont(&surface, slot);
    EXPECT_EQ(slot, 0u);
    EXPECT_EQ(surface.LiveFonts(), 0u);
}

} // namespace
