/*
 * Turns lap times into one time-ordered list of passings, and makes demo races by giving each car
 * a transponder, a strength and pseudo-random laps.
 */
#include "RaceScript.h"

#include <algorithm>

namespace decsim {
std::vector<ScriptedPassing> RaceScript::Passings() const
{
    std::vector<ScriptedPassing> passings;
    for (const ScriptedCar& car : m_cars) {
        uint32_t time = 0;
        for (uint32_t lap : car.lapTimes) {
            // Lap times add up: laps of 1200 and 1300 give passings at 1200 and 2500.
            time += lap;
            passings.push_back({car.transponder, time, car.strength, car.hits});
        }
    }
    std::stable_sort(passings.begin(), passings.end(),
                     [](const ScriptedPassing& a, const ScriptedPassing& b) { return a.time < b.time; });
    return passings;
}

RaceScript RaceScript::MakeDemo(int carCount, int lapCount, int32_t firstTransponder, int maxStrength, unsigned seed)
{
    RaceScript script;
    // The generator is written out here so that a seed gives the same race everywhere. Seed 0 acts
    // as 1.
    unsigned state = seed ? seed : 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int car = 0; car < carCount; ++car) {
        ScriptedCar scripted;
        scripted.transponder = firstTransponder + car;
        // Five cars and a maximum of 100 give 0, 25, 50, 75 and 100. A single car gets the
        // maximum, which avoids dividing by zero.
        scripted.strength = carCount > 1 ? maxStrength * car / (carCount - 1) : maxStrength;
        scripted.hits = car % 16;
        for (int lap = 0; lap < lapCount; ++lap)
            scripted.lapTimes.push_back(1200 + next() % 400);
        script.AddCar(scripted);
    }
    return script;
}
} // namespace decsim
