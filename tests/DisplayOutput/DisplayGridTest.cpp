// The spectator display's table: rows that fit, paging on the clock, cell limits and drawing.
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "DisplayOutput/DisplayGrid.h"
#include "support/ManualClock.h"
#include "support/RecordingSurface.h"

#include <string>
#include <vector>

namespace {
class DisplayGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAssertionReportCountForTesting();
        surface.logPixels = 96;
    }

    // The grid takes its time from this clock, so page times pass only when a test advances it.
    ManualClock clock;
    RecordingSurface surface;
};

TEST_F(DisplayGridTest, TwentyFiveBodyRowsPageByTheRowsShown)
{
    DisplayGrid grid(0, 0, 630, 400, 1, 2, 33, 90);
    // Each row takes 33 + 1 pixels, so 400 / 34 gives 11 whole rows: the heading and ten body
    // rows.
    EXPECT_EQ(grid.GetVisibleRows(), 11);
    grid.SetRowCount(25);
    EXPECT_FALSE(grid.FlipPageIfDue()); // the first page starts its time

    std::vector<int32_t> firstRows{grid.GetFirstRow()};
    for (uint32_t shown : {15000u, 15000u, 10000u}) {
        // Stopping one millisecond short shows that the page does not flip early. Ten rows stay
        // for 15 seconds, the last page with rows 21 to 25 for only 10.
        clock.Advance(shown - 1);
        EXPECT_FALSE(grid.FlipPageIfDue()) << "page at row " << grid.GetFirstRow();
        clock.Advance(1);
        EXPECT_TRUE(grid.FlipPageIfDue());
        firstRows.push_back(grid.GetFirstRow());
    }
    EXPECT_EQ(firstRows, (std::vector<int32_t>{1, 11, 21, 1}));
    EXPECT_EQ(GetAssertionReportCount(), 0);
}

TEST_F(DisplayGridTest, FewerRowsWhileTheThirdPageShowsGoBackToTheFirst)
{
    DisplayGrid grid(0, 0, 630, 400, 1, 2, 33, 90);
    grid.SetRowCount(25);
    grid.FlipPageIfDue();
    for (int flip = 0; flip < 2; ++flip) {
        clock.Advance(15000);
        grid.FlipPageIfDue();
    }
    ASSERT_EQ(grid.GetFirstRow(), 21);
    // Row 21 no longer exists with 12 rows, so the grid goes back to the first page at once,
    // without waiting for the clock.
    grid.SetRowCount(12);
    EXPECT_EQ(grid.GetFirstRow(), 1);
}

TEST_F(DisplayGridTest, CellsAreCutTo24CharactersAndNotDrawnPastTheRightEdge)
{
    // Columns start at 2, 102 and 202; the third would end at 292, past the width of 200.
    DisplayGrid grid(0, 0, 200, 400, 1, 3, 33, 90);
    grid.SetDeviceContext(&surface);
    grid.SetCellText(0, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
    grid.SetCellText(0, 1, "Name");
    grid.SetCellText(0, 2, "Gap");
    // The grid was made with one row, the heading; a text for row 1 is dropped without an
    // assertion report.
    grid.SetCellText(1, 0, "no such row");

    EXPECT_STREQ(grid.GetCellText(0, 0), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_NE(surface.FindBoxText("ABCDEFGHIJKLMNOPQRSTUVWX"), nullptr);
    EXPECT_NE(surface.FindBoxText("Name"), nullptr);
    EXPECT_EQ(surface.FindBoxText("Gap"), nullptr);
    EXPECT_EQ(surface.fills.size(), 2u);
    // Taking the surface away must release the fonts made on it.
    grid.SetDeviceContext(nullptr);
    EXPECT_EQ(surface.LiveFonts(), 0u);
    EXPECT_EQ(GetAssertionReportCount(), 0);
}

TEST_F(DisplayGridTest, HeadingsOnTheColumnColourBodyRowsInTheirColourSortColumnUnderlined)
{
    // The top is 10 and the left 5. A row starts every 34 pixels, so body row 2 is at 10 + 2 * 34
    // = 78.
    DisplayGrid grid(10, 5, 630, 400, 1, 2, 33, 90);
    grid.SetDeviceContext(&surface);
    // The colours and the sort column are set before the texts, because SetCellText draws its cell
    // at once.
    grid.SetSortColumn(1);
    grid.SetColumnColour(1, RGBColour(1, 2, 3));
    grid.SetBodyFont(FontInfo(20, "Arial", RGBColour(255, 0, 0), false, false));
    grid.SetRowCount(2);
    grid.SetRowColour(2, RGBColour(0, 0, 255));
    grid.SetCellText(0, 0, "Pos");
    grid.SetCellText(0, 1, "Best");
    grid.SetCellText(1, 1, "12.34");
    grid.SetCellText(2, 1, "13.00");

    // One fill for each text set, in the same order.
    ASSERT_EQ(surface.fills.size(), 4u);
    EXPECT_EQ(surface.fills[0].colour, RGBColour(212, 208, 200));
    // Column 1 starts at 5 + 2 + 90 + 10; the erase reaches 2 pixels past each side.
    EXPECT_EQ(surface.fills[1], (RecordingSurface::Rect{1, 105, 10, 199, 43, RGBColour(1, 2, 3)}));
    EXPECT_EQ(surface.fills[2].colour, RGBColour(255, 255, 255));
    EXPECT_EQ(surface.fills[2].top, 10 + 34);
    EXPECT_FALSE(surface.FindBoxText("Pos")->font.underline);
    EXPECT_TRUE(surface.FindBoxText("Best")->font.underline);
    EXPECT_EQ(surface.FindBoxText("12.34")->colour, RGBColour(255, 0, 0));
    EXPECT_EQ(surface.FindBoxText("13.00")->colour, RGBColour(0, 0, 255));
    EXPECT_EQ(surface.FindBoxText("13.00")->box.top, 10 + 2 * 34);
    EXPECT_EQ(GetAssertionReportCount(), 0);

    // Only columns 0 and 1 exist. Unlike a text for a missing row, this is reported.
    grid.SetColumnWidth(5, 10);
    EXPECT_EQ(GetAssertionReportCount(), 1);
}

// Red below 30, then 128, 128, 0 up to 59, and green from 60. The percentage is cut to 100, and a
// strength from 1 to 14 is raised to 15, while 0 stays 0.
TEST(StrengthGaugeTest, ColourByStrengthPercentCutAndRaised)
{
    struct Case
    {
        int strength;
        uint32_t colour;
        int percent;
    } cases[] = {{0, RGBColour(255, 0, 0), 0},   {1, RGBColour(255, 0, 0), 15},    {14, RGBColour(255, 0, 0), 15},
                 {29, RGBColour(255, 0, 0), 29}, {30, RGBColour(128, 128, 0), 30}, {59, RGBColour(128, 128, 0), 59},
                 {60, RGBColour(0, 128, 0), 60}, {150, RGBColour(0, 128, 0), 100}};
    for (const Case& c : cases) {
        StrengthGauge gauge = GetStrengthGauge(c.strength);
        EXPECT_EQ(gauge.colour, c.colour) << c.strength;
        EXPECT_EQ(gauge.percent, c.percent) << c.strength;
    }
}
} // namespace
