/*
 * Checks BuildLapChart, which takes the drivers of a race table, the meeting's bookings and one
 * round, and adds the counted laps as points to a graph. The graph's kind decides what y means:
 * the position by running total, the rank of the single lap, or the lap time itself. Book fills
 * the meeting and the race table and has to run before the chart is built; Lines then turns the
 * graph into a map that can be compared in one step.
 */
#include "Model/LapChart.h"

#include "Foundation/Graph.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/RaceTableEntry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Booking and charting both use this round. If they differed, the charts would find none of the
// booked laps.
constexpr uint8_t cRound = 2;

// The booked drivers of a meeting; every other look-up is unused by the lap chart.
class BookedDrivers : public IRaceOrganisationMeetingQueries
{
public:
    uint8_t GetNoOfRaces() const override { return 1; }
    const RaceTableEntry* GetRace(uint8_t) const override { return nullptr; }
    uint8_t FindFinalRace(uint8_t, uint8_t) const override { return 255; }
    uint8_t GetCurrentRaceNo() const override { return 255; }
    uint8_t GetCurrentRoundType() const override { return 1; }
    uint8_t GetCurrentRoundCount() const override { return 1; }
    bool HasFinalRounds() const override { return false; }
    uint8_t GetRoundCount(uint8_t) const override { return 1; }
    std::string GetRaceLabel(uint8_t, uint8_t) const override { return ""; }
    std::string GetFinalRaceLabel(uint8_t, uint8_t, bool) const override { return ""; }
    std::string GetRaceNameString(uint8_t) const override { return ""; }
    std::string GetClassGroupName(uint8_t) const override { return ""; }
    Driver& GetDriver(uint16_t memberNo) override
    {
        // Uses find because operator[] would insert an entry for an unknown member and so hide the
        // unbooked case.
        auto found = drivers.find(memberNo);
        if (found == drivers.end())
            throw UnknownMemberException(memberNo, UnknownMemberException::cNoMembershipNumber);
        return found->second;
    }
    ArchiveMember& GetArchiveMember(uint16_t memberNo) override
    {
        throw UnknownMemberException(memberNo, UnknownMemberException::cNoMembershipNumber);
    }
    uint8_t GetClassGroupOfClass(uint8_t) const override { return 0; }

    // Keyed by membership number. Inserting into a map does not move its other elements, so
    // references handed out by GetDriver stay valid when more drivers are booked.
    std::map<uint16_t, Driver> drivers;
};

class LapChartTest : public ::testing::Test
{
protected:
    // Books member 100 + slot into the slot with these lap times (hundredths) in the round.
    void Book(uint8_t slot, std::vector<uint32_t> laps)
    {
        const int16_t member = static_cast<int16_t>(100 + slot);
        // If the member is already there, emplace keeps the existing driver, so booking a slot
        // twice adds the laps to the same results.
        Driver& driver = meeting.drivers.emplace(member, Driver(member, true, 0, slot)).first->second;
        for (uint32_t lap : laps)
            driver.GetRaceResult(cRound).AddLap(lap, true);
        race.PutDriver(driver);
    }

    // Each line as its name and points (lap, y).
    using Points = std::vector<std::pair<uint32_t, uint32_t>>;
    // The map sorts by name, so the order of the lines is lost, and a line without points would
    // not appear at all. Tests that care about either look at the graph directly.
    static std::map<std::string, Points> Lines(const Graph& graph)
    {
        std::map<std::string, Points> lines;
        for (size_t i = 0; i < graph.GetLineCount(); ++i) {
            const GraphLine& line = graph.GetLine(i);
            // The id is the slot, counted from 0, while the name counts from 1: slot 4 has id 4
            // and the name "Car 5".
            EXPECT_EQ(std::string(line.GetName()), "Car " + std::to_string(line.GetId() + 1));
            for (size_t p = 0; p < line.GetPointCount(); ++p)
                lines[line.GetName()].push_back({line.GetPoint(p).x, line.GetPoint(p).y});
        }
        return lines;
    }

    BookedDrivers meeting;
    RaceTableEntry race;
};

TEST_F(LapChartTest, PositionsFollowTheRunningTotals)
{
    Book(0, {3000, 3000});
    Book(1, {2900, 3200});
    Graph graph(eGraphPositions);
    BuildLapChart(meeting, race, graph, cRound);
    // After lap 1 car 2 leads (29.00 against 30.00); after lap 2 car 1 (60.00 against 61.00).
    EXPECT_EQ(Lines(graph), (std::map<std::string, Points>{{"Car 1", {{1, 2}, {2, 1}}}, {"Car 2", {{1, 1}, {2, 2}}}}));
    // Laps and positions both run from 1 to 2, so each axis has a range.
    EXPECT_TRUE(graph.IsDrawable());
}

TEST_F(LapChartTest, WhoWasFastestRanksEachLapAndShortRunsStop)
{
    Book(0, {3000, 3100});
    Book(1, {3000, 2900});
    // In lap 1 this time of 29.50 beats the two of 30.00. Lap 2 has only two times left, 29.00 and
    // 31.00, which take ranks 1 and 2.
    Book(4, {2950});
    Graph graph(eGraphFastest);
    BuildLapChart(meeting, race, graph, cRound);
    // Equal times: the lower slot ranks better. Car 5 has no lap 2 and does not hold a place.
    EXPECT_EQ(Lines(graph), (std::map<std::string, Points>{
                                {"Car 5", {{1, 1}}}, {"Car 1", {{1, 2}, {2, 2}}}, {"Car 2", {{1, 3}, {2, 1}}}}));
    ASSERT_EQ(graph.GetLineCount(), 3u);
    // Slot 4 was booked last but ranks first in lap 1, so points are added in rank order and not
    // in slot order.
    EXPECT_EQ(graph.GetLine(0).GetId(), 4); // lines in the order first added
    EXPECT_EQ(graph.GetXMax(), 2u);
}

TEST_F(LapChartTest, LapTimesArePlottedAsTheyAre)
{
    Book(0, {3000, 3100});
    // Slot 1 stays empty. The gap gives no line and does not renumber the cars: slot 2 is still
    // "Car 3".
    Book(2, {2800});
    Graph graph(eGraphLapTimes);
    BuildLapChart(meeting, race, graph, cRound);
    EXPECT_EQ(Lines(graph), (std::map<std::string, Points>{{"Car 1", {{1, 3000}, {2, 3100}}}, {"Car 3", {{1, 2800}}}}));
    EXPECT_EQ(graph.GetYMin(), 2800u);
    EXPECT_EQ(graph.GetYMax(), 3100u);
}

TEST_F(LapChartTest, UncountedLapsAreLeftOut)
{
    Book(0, {3000, 3000});
    // Member 100 is the driver in slot 0. This lap of 1.00 is not counted and takes no lap number
    // either, so the 31.00 added next becomes lap 3 and not lap 4.
    meeting.drivers.at(100).GetRaceResult(cRound).AddLap(100, false);
    meeting.drivers.at(100).GetRaceResult(cRound).AddLap(3100, true);
    Graph graph(eGraphLapTimes);
    BuildLapChart(meeting, race, graph, cRound);
    EXPECT_EQ(Lines(graph), (std::map<std::string, Points>{{"Car 1", {{1, 3000}, {2, 3000}, {3, 3100}}}}));
}

TEST_F(LapChartTest, UnbookedMembersAndRacesWithoutLapsGiveNoLines)
{
    Book(3, {});
    Driver stranger(77, true, 0, 5); // in the race table, not booked into the meeting
    race.PutDriver(stranger);
    Graph empty(eGraphPositions);
    // The meeting raises UnknownMemberException when asked for member 77, and that exception must
    // not leave BuildLapChart.
    EXPECT_NO_THROW(BuildLapChart(meeting, race, empty, cRound));
    EXPECT_EQ(empty.GetLineCount(), 0u);
    EXPECT_FALSE(empty.IsDrawable());

    // The stranger and the driver without laps are still in the race table. Neither holds a place,
    // so car 7 is first on both laps.
    Book(6, {3000, 2900});
    Graph graph(eGraphPositions);
    EXPECT_NO_THROW(BuildLapChart(meeting, race, graph, cRound));
    EXPECT_EQ(Lines(graph), (std::map<std::string, Points>{{"Car 7", {{1, 1}, {2, 1}}}}));

    // A round beyond the drivers' results is no error either.
    Graph beyond(eGraphPositions);
    // Car 7 has laps in round 2, so a graph without lines also shows that no other round is used
    // in place of the one asked for.
    EXPECT_NO_THROW(BuildLapChart(meeting, race, beyond, 200));
    EXPECT_EQ(beyond.GetLineCount(), 0u);
}

} // namespace
