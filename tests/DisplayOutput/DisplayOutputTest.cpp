// The spectator display's page: geometry from resolution and margins, frames on a missing
// display, the title scale, the table headings and the test page.
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "DisplayOutput/DisplayOutput.h"
#include "DisplayTestSupport.h"
#include "Foundation/PrintField.h"
#include "support/FreshMeeting.h"
#include "support/Raised.h"

#include <cstring>

namespace {
// Checks the spectator page against fixed figures by drawing on recording displays instead of a
// real screen. The fixture registers a 1280 by 1024 display, and a test that draws a table or box
// selects it by name, calls BeginFrame, draws, calls EndFrame and only then reads the recorded
// frame. Margins sit in the shared Settings object, so they are zeroed on both sides of a test.
// The output's lock count and the assertion counter show whether failed and finished frames alike
// released the mutex and reported no more than expected.
class DisplayOutputTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        // Cleared after the base set-up, so that the counts expected below cover the test body
        // alone.
        ResetAssertionReportCountForTesting();
        displays->Add("Spectator", 1280, 1024);
        SetMargins(0, 0, 0, 0);
    }
    void TearDown() override
    {
        SetMargins(0, 0, 0, 0);
        // The output member is still alive here, so this proves that the page was released with
        // the frame and not merely by the output's destructor.
        EXPECT_EQ(displays->LivePages(), 0);
        FreshMeetingTest::TearDown();
    }
    static void SetMargins(int32_t left, int32_t right, int32_t top, int32_t bottom)
    {
        Settings& settings = Settings::Get();
        settings.SetSpectatorDisplayLeftMargin(left);
        settings.SetSpectatorDisplayRightMargin(right);
        settings.SetSpectatorDisplayTopMargin(top);
        settings.SetSpectatorDisplayBottomMargin(bottom);
    }

    // Declared ahead of the output, so that the displays are installed before it is built and are
    // removed only after it is destroyed.
    InstalledDisplays installed;
    std::shared_ptr<RecordingDisplays> displays = installed.displays;
    DisplayOutput output{Settings::Get()};
};

TEST_F(DisplayOutputTest, MarginsShapeTheContentGridAndBottomBoxes)
{
    SetMargins(10, 10, 20, 30);
    output.SetDeviceName("Spectator");
    output.SetLayout(2);
    output.EnableBottomBox(0);
    ASSERT_TRUE(output.BeginFrame());
    // 1280 less 10 and 10 leaves 1260; 1024 less 20 and 30 leaves 974.
    EXPECT_EQ(output.GetContentWidth(), 1260);
    EXPECT_EQ(output.GetContentHeight(), 974);
    // Boxes scale with the content width: 26 x 1260 / 640.
    EXPECT_EQ(output.GetBottomBoxHeight(), 51);
    EXPECT_EQ(output.GetBottomFont().size, 32);
    const DisplayGrid& grid = output.GetGrid();
    EXPECT_EQ(grid.GetTop(), 20 + 98 + 2);
    // The grid is inset 5 pixels on each side of the content: 10 + 5 = 15 and 1260 - 10 = 1250.
    EXPECT_EQ(grid.GetLeft(), 15);
    EXPECT_EQ(grid.GetWidth(), 1250);
    // The content ends at 20 + 974 = 994. Taking off the 51 pixel box and a gap of 2 puts the
    // grid's end at 941, clear of the box that starts at 943.
    EXPECT_EQ(grid.GetTop() + grid.GetHeight(), 994 - 53);
    output.DrawBottomText(0, "Next Up");
    output.EndFrame();

    ShownFrame frame = displays->LastFrame();
    EXPECT_EQ(frame.area, (RecordingSurface::Rect{1, 10, 20, 1270, 994, 0}));
    ASSERT_NE(frame.Find("Next Up"), nullptr);
    // Bottom text is inset 10 pixels within the content, from 10 + 10 to 1270 - 10.
    EXPECT_EQ(frame.Find("Next Up")->box, (RecordingSurface::Rect{1, 20, 943, 1260, 994, 0}));
    // The frame starts on a white content area.
    ASSERT_FALSE(frame.fills.empty());
    EXPECT_EQ(frame.fills[0], (RecordingSurface::Rect{1, 10, 20, 1270, 994, RGBColour(255, 255, 255)}));

    output.EnableBottomBox(1);
    ASSERT_TRUE(output.BeginFrame());
    output.DrawBottomText(0, "upper");
    output.DrawBottomText(1, "lower");
    output.EndFrame();
    // This replaces the frame that the earlier Find results pointed into, so they must not be used
    // after it.
    frame = displays->LastFrame();
    EXPECT_EQ(frame.Find("lower")->box.bottom, 994);
    // Box 0 moves up by one box height when box 1 is enabled, because the highest numbered box
    // takes the bottom edge.
    EXPECT_EQ(frame.Find("upper")->box.bottom, 994 - 51);
    EXPECT_EQ(output.GetMutex().GetLockCount(), 0);
    EXPECT_EQ(GetAssertionReportCount(), 0);
}

TEST_F(DisplayOutputTest, NoFrameWithoutADisplay)
{
    // With no device name set, the frame is refused with one assertion before any display is
    // opened.
    EXPECT_FALSE(output.BeginFrame());
    EXPECT_EQ(displays->Opens(), 0);
    EXPECT_EQ(GetAssertionReportCount(), 1);
    // 640 is the width reported while no display is known.
    EXPECT_EQ(output.GetDisplayWidth(), 640);

    ResetAssertionReportCountForTesting();
    output.SetDeviceName("Elsewhere");
    // A name that matches no display is an ordinary failure: Open returns null and no assertion is
    // raised.
    EXPECT_FALSE(output.BeginFrame());
    output.SetDeviceName("Spectator");
    // Now the display opens but yields no page, which is the later of the two points where
    // BeginFrame can fail.
    displays->pagesFail = true;
    EXPECT_FALSE(output.BeginFrame());
    EXPECT_EQ(displays->FrameCount(), 0u);
    // A refused BeginFrame must let go of the mutex itself, since EndFrame is not called after it.
    EXPECT_EQ(output.GetMutex().GetLockCount(), 0);
    EXPECT_EQ(GetAssertionReportCount(), 0);
    // The width needs no page.
    EXPECT_EQ(output.GetDisplayWidth(), 1280);
}

TEST_F(DisplayOutputTest, ScaleHasAFloorAndUnknownLayoutsAreIgnored)
{
    output.SetScale(0.05);
    EXPECT_DOUBLE_EQ(output.GetScale(), 0.1);
    EXPECT_EQ(output.GetTitleHeight(), 10);
    EXPECT_EQ(output.GetTitleFont().size, 7);
    output.SetLayout(3);
    // Layout 2 is also the starting layout, so the rejected 3 leaves both it and the title height
    // as they were.
    EXPECT_EQ(output.GetLayout(), 2);
    EXPECT_EQ(output.GetTitleHeight(), 10);
    output.SetScale(1.5);
    output.SetLayout(1);
    EXPECT_EQ(output.GetTitleHeight(), 60);
    EXPECT_EQ(output.GetTitleFont().size, 30);
    EXPECT_TRUE(output.GetTitleFont().bold);
}

TEST_F(DisplayOutputTest, HeadingsTakeTheirWidthColourAndBestLapCounts)
{
    Settings::Get().SetLapCntToAveForBestNLaps(4);
    output.SetDeviceName("Spectator");
    ASSERT_TRUE(output.BeginFrame());
    const uint8_t codes[] = {1, 17, 7, 70};
    // The third argument is the field code to sort by, not a column index: code 17 is second in
    // the list, hence sort column 1.
    output.StartTable(codes, 4, 17, 0, 5);
    const DisplayGrid& grid = output.GetGrid();
    EXPECT_STREQ(grid.GetCellText(0, 0), "Pos");
    // The 5 comes from the last StartTable argument, while the 4 in the next heading comes from
    // the setting made at the top.
    EXPECT_STREQ(grid.GetCellText(0, 1), "Best5");
    EXPECT_STREQ(grid.GetCellText(0, 2), "Best4");
    EXPECT_STREQ(grid.GetCellText(0, 3), "");
    EXPECT_EQ(grid.GetSortColumn(), 1);
    // 20 points at 96 pixels per inch: 27 pixels high, 13 wide on the recording page.
    EXPECT_EQ(grid.GetColumnWidth(1), static_cast<int32_t>(GetPrintFieldInfo(17).width) * 13);
    output.EndTable();
    output.EndFrame();
    ShownFrame frame = displays->LastFrame();
    ASSERT_NE(frame.Find("Best5"), nullptr);
    // The underline marks the heading of the sorted column.
    EXPECT_TRUE(frame.Find("Best5")->font.underline);
    EXPECT_EQ(GetAssertionReportCount(), 0);
}

TEST_F(DisplayOutputTest, SplashPageOrCode50)
{
    EXPECT_EQ(CodeOf([&] { output.DrawSplash(); }), 50);
    output.SetDeviceName("Spectator");
    output.DrawSplash();
    ShownFrame frame = displays->LastFrame();
    std::vector<std::string> texts;
    for (const auto& text : frame.texts)
        texts.push_back(text.text);
    // The name is drawn three times as overlapping layers, and the list keeps drawing order, so
    // the red layer at index 2 lies on top.
    EXPECT_EQ(texts, (std::vector<std::string>{"ZORVEL", "ZORVEL", "ZORVEL", "RACE TIMING SOFTWARE",
                                               "For RC model car clubs"}));
    EXPECT_EQ(frame.texts[2].colour, RGBColour(255, 0, 0));
    EXPECT_EQ(frame.texts[2].x, 25);
    EXPECT_EQ(frame.texts[2].y, 13);
    EXPECT_STREQ(frame.texts[0].font.face, "Arial Black");
    // Covers both calls: the one that threw and the one that finished.
    EXPECT_EQ(output.GetMutex().GetLockCount(), 0);
    // The failed attempt above reported the empty name.
    EXPECT_EQ(GetAssertionReportCount(), 1);
}
} // namespace
