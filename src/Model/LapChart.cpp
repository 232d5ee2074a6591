/*
 * Collects the lap times of each occupied slot for one round, then steps through the laps across
 * all cars, ranking those that reached the lap and adding one point for each. The graph's kind
 * picks what is ranked, running total or single lap, while its Y setting picks what is plotted,
 * place or time. Running totals carry over from lap to lap, so laps must be taken in order.
 */
#include "Model/LapChart.h"

#include "Foundation/Graph.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Model/RaceTableEntry.h"

#include <list>
#include <vector>

namespace {
// One car while a chart is built.
struct GraphData
{
    uint32_t value = 0; // hundredths
    uint8_t car = RaceTableEntry::cNone;
    std::vector<uint32_t> laps;
};
} // namespace

void BuildLapChart(IRaceOrganisationMeetingQueries& meeting, const RaceTableEntry& race, Graph& graph, uint8_t round)
{
    // Indexed by slot; the order lists below point into it, so it must not be resized once they
    // are built.
    std::vector<GraphData> cars(RaceTableEntry::cSlotCount);
    for (uint8_t slot = 0; slot < RaceTableEntry::cSlotCount; ++slot) {
        uint16_t member = race.GetCarAt(slot);
        if (member == 0)
            continue;
        cars[slot].car = slot;
        try {
            meeting.GetDriver(member).GetRaceResult(round).GetCountedLapTimes(cars[slot].laps);
        } catch (KVTException&) {
            // Not booked in: the car has no laps and so no line, but keeps its place below.
        }
    }

    const bool cumulative = graph.GetKind() == eGraphPositions;
    for (size_t lap = 0;; ++lap) {
        bool anyLap = false;
        for (GraphData& car : cars) {
            if (car.car == RaceTableEntry::cNone || lap >= car.laps.size())
                continue;
            anyLap = true;
            // Laps of 2000 and 2100 give 4100 at the second lap when cumulative, otherwise 2100.
            car.value = cumulative ? car.value + car.laps[lap] : car.laps[lap];
        }
        if (!anyLap)
            return;

        // Cars with this lap first, by rising value, equal values in slot order.
        std::list<const GraphData*> order;
        for (const GraphData& car : cars) {
            if (car.car == RaceTableEntry::cNone)
                continue;
            const bool hasLap = lap < car.laps.size();
            auto place = order.begin();
            while (place != order.end()) {
                const bool placedHasLap = lap < (*place)->laps.size();
                // A car without this lap goes behind those that have it, so its stale value is
                // never compared and it takes no place from them.
                if (!placedHasLap || (hasLap && (*place)->value > car.value))
                    break;
                ++place;
            }
            order.insert(place, &car);
        }

        uint32_t position = 0;
        for (const GraphData* car : order) {
            ++position;
            if (lap >= car->laps.size())
                continue;
            uint32_t y = 0;
            // A setting other than 0 or 1 leaves y at 0.
            if (graph.GetYIsValue() == 0)
                y = position;
            else if (graph.GetYIsValue() == 1)
                y = car->value;
            graph.AddPoint(car->car, FormatString("Car %i", car->car + 1).c_str(), static_cast<uint32_t>(lap + 1), y);
        }
    }
}

void BuildLapChart(const RaceTableEntry& race, Graph& graph, uint8_t round)
{
    BuildLapChart(GetMeeting(), race, graph, round);
}
