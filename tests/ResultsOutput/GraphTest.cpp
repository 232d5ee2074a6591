/*
 * Treats a graph as a collector of points: the kind given to the constructor settles the titles
 * and label format, and each AddPoint call either extends the line with that id or opens a new
 * one. The tests read lines and points back by index, along with the minimum and maximum of each
 * axis that decide IsDrawable. Every test builds its own graphs, so nothing carries over between
 * them.
 */
#include "Foundation/Graph.h"

#include "Foundation/FontInfo.h"
#include "Foundation/KVTException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GraphTest, KindFixesTitlesAndWhatYHolds)
{
    struct Case
    {
        uint8_t kind;
        const char* yTitle;
        uint8_t yIsValue;
        uint8_t yLabelFormat;
    };
    // The case with 255 shows that a kind far from 1 and 2 still gets a full set of titles, with y
    // holding a value.
    for (const Case& c : {Case{1, "Position", 0, 1}, Case{2, "Who was fastest", 0, 1}, Case{255, "Lap Time", 1, 2}}) {
        Graph graph(c.kind);
        EXPECT_EQ(graph.GetKind(), c.kind);
        EXPECT_STREQ(graph.GetXAxisTitle(), "Lap");
        EXPECT_STREQ(graph.GetYAxisTitle(), c.yTitle);
        EXPECT_EQ(graph.GetYIsValue(), c.yIsValue);
        EXPECT_EQ(graph.GetYLabelFormat(), c.yLabelFormat);
        EXPECT_EQ(graph.GetLineCount(), 0u);
        EXPECT_FALSE(graph.IsDrawable());
    }
}

TEST(GraphTest, TheEleventhLineGetsTheFirstColourAgain)
{
    Graph graph(eGraphPositions);
    for (int16_t id = 0; id < 11; ++id)
        graph.AddPoint(id, ("Car " + std::to_string(id + 1)).c_str(), 1, static_cast<uint32_t>(id + 1));
    ASSERT_EQ(graph.GetLineCount(), 11u);
    EXPECT_EQ(graph.GetLine(0).GetColour(), RGBColour(255, 0, 0));
    EXPECT_EQ(graph.GetLine(1).GetColour(), RGBColour(0, 255, 0));
    EXPECT_EQ(graph.GetLine(3).GetColour(), RGBColour(255, 128, 0));
    EXPECT_EQ(graph.GetLine(9).GetColour(), RGBColour(128, 0, 255));
    EXPECT_EQ(graph.GetLine(10).GetColour(), RGBColour(255, 0, 0));
    EXPECT_STREQ(graph.GetLine(10).GetName(), "Car 11");
}

TEST(GraphTest, DrawableOnlyWithTwoLapsAndTwoValues)
{
    Graph oneLap(eGraphPositions);
    oneLap.AddPoint(0, "Car 1", 1, 1);
    oneLap.AddPoint(1, "Car 2", 1, 2);
    // Y spans 1 to 2 here, but x stays at 1, so there is no width to draw across.
    EXPECT_FALSE(oneLap.IsDrawable());

    Graph levelY(eGraphLapTimes);
    levelY.AddPoint(0, "Car 1", 1, 3000);
    levelY.AddPoint(0, "Car 1", 2, 3000);
    EXPECT_FALSE(levelY.IsDrawable());
    // The new value lies below the first one, so the minimum has to move down from 3000 to 2990
    // after it was set.
    levelY.AddPoint(0, "Car 1", 3, 2990);
    EXPECT_TRUE(levelY.IsDrawable());
    EXPECT_EQ(levelY.GetXMin(), 1u);
    EXPECT_EQ(levelY.GetXMax(), 3u);
    EXPECT_EQ(levelY.GetYMin(), 2990u);
    EXPECT_EQ(levelY.GetYMax(), 3000u);

    // A point at 0 is a real minimum, not "never set".
    Graph fromZero(eGraphLapTimes);
    // If 0 were taken as unset, both ranges would shrink to 1..1 and the graph would not be
    // drawable.
    fromZero.AddPoint(0, "Car 1", 0, 0);
    fromZero.AddPoint(0, "Car 1", 1, 1);
    EXPECT_TRUE(fromZero.IsDrawable());
}

TEST(GraphTest, KnownIdJoinsItsLineAndKeepsTheFirstName)
{
    Graph graph(eGraphFastest);
    graph.AddPoint(7, "Car 8", 1, 2);
    graph.AddPoint(3, "Car 4", 1, 1);
    // Lines are matched by id alone: id 7 sits at index 0, and the differing name neither opens a
    // third line nor renames the first.
    graph.AddPoint(7, "Someone else", 2, 1);
    ASSERT_EQ(graph.GetLineCount(), 2u);
    const GraphLine& line = graph.GetLine(0);
    EXPECT_EQ(line.GetId(), 7);
    EXPECT_STREQ(line.GetName(), "Car 8");
    ASSERT_EQ(line.GetPointCount(), 2u);
    EXPECT_EQ(line.GetPoint(1).x, 2u);
    EXPECT_EQ(line.GetPoint(1).y, 1u);
    // A long name is cut to 31 characters.
    graph.AddPoint(1, std::string(40, 'n').c_str(), 1, 3);
    EXPECT_EQ(std::string(graph.GetLine(2).GetName()), std::string(31, 'n'));
}

TEST(GraphTest, IndexesBeyondTheEndRaise)
{
    Graph graph(eGraphPositions);
    graph.AddPoint(0, "Car 1", 1, 1);
    try {
        // With one line, index 1 is the first invalid one. FAIL is reached only if the call
        // returns normally.
        graph.GetLine(1);
        FAIL() << "no exception";
    } catch (InvalidValueException& e) {
        EXPECT_NE(e.GetMessage().find("Graph line number"), std::string::npos) << e.GetMessage();
    }
    try {
        graph.GetLine(0).GetPoint(1);
        FAIL() << "no exception";
    } catch (InvalidValueException& e) {
        EXPECT_NE(e.GetMessage().find("Graph point"), std::string::npos) << e.GetMessage();
    }
}

} // namespace
