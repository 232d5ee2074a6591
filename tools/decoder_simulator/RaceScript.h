#pragma once
// A scripted race: cars with their transponders (car numbers for the 20-car decoder), signal
// strengths and lap times, expanded into passings in time order.
#include <cstdint>
#include <vector>

namespace decsim {
struct ScriptedCar
{
    int32_t transponder;
    int strength; // the raw strength value of the protocol played
    int hits;
    std::vector<uint32_t> lapTimes; // hundredths
};

struct ScriptedPassing
{
    int32_t transponder;
    uint32_t time; // hundredths after the race's first moment
    int strength;
    int hits;
};

class RaceScript
{
public:
    void AddCar(const ScriptedCar& car) { m_cars.push_back(car); }
    const std::vector<ScriptedCar>& Cars() const { return m_cars; }
    // Every lap's end, earliest first; equal times keep the order of the cars.
    std::vector<ScriptedPassing> Passings() const;

    // carCount cars doing lapCount laps of 12 to 16 seconds; transponders from firstTransponder
    // up (1 for car numbers), strengths spread over 0..maxStrength.
    static RaceScript MakeDemo(int carCount, int lapCount, int32_t firstTransponder, int maxStrength,
                               unsigned seed = 1);

private:
    std::vector<ScriptedCar> m_cars;
};
} // namespace decsim
