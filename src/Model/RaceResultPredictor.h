#pragma once
// The reference of the live race's predicted positions: for each of the 20 classes, the best
// earlier result of every ranked driver of the class in standings order, collected when a race is
// set up and again when it stops. While the race runs each car's result is projected to the end of
// the race and placed in its class's list.
//
// Threads: Initialise, LoadAllClasses and Predict are called by the lap counter under its lock, one
// at a time; GetPredictedRaceTime is read by the race clock (an atomic, so no lock is needed).
// Initialise and LoadAllClasses read the meeting (at set-up and stop); Predict reads neither the
// meeting nor the archive, so a passing never meets the GUI thread's edits of either.
#include "Model/BasicResult.h"
#include "Model/RaceDuration.h"

#include <atomic>
#include <cstdint>
#include <vector>

// What the predictor needs of a car of the running race (the live race data implements it).
class IPredictorCar
{
public:
    virtual int16_t GetMemberNo() const = 0;
    // The member's archive class as it was when the car's entry was made; 20 or above for none.
    virtual uint8_t GetArchiveClass() const = 0;
    // Projects the running result to a race of that length (hundredths).
    virtual void PredictResult(uint32_t target) = 0;
    virtual void UpdateImprovement() = 0;
    // 1 the prediction is ahead of the other result, 0 behind, 2 level.
    virtual uint8_t ComparePredictedResult(const BasicResult& other) const = 0;
    virtual void SetPredictedPosition(int16_t position) = 0;

protected:
    ~IPredictorCar() = default;
};

class RaceResultPredictor
{
public:
    static constexpr uint8_t cClassCount = 20;

    RaceResultPredictor() = default;
    RaceResultPredictor(const RaceResultPredictor&) = delete;
    RaceResultPredictor& operator=(const RaceResultPredictor&) = delete;

    // The program-wide predictor, built on first use; it reads the program's meeting and archive.
    static RaceResultPredictor& Get();

    void Initialise(const RaceDuration& raceLength, uint8_t compareType);
    // Stops quietly at the first class that raises; the later classes keep their previous lists.
    void LoadAllClasses();
    // A class above 19 raises InvalidValueException "class".
    void LoadClass(uint8_t classIndex);
    static void AddResult(std::vector<BasicResult>& list, const BasicResult& result);

    // leader is the first car of the live standings; nothing when it or the car is missing.
    void Predict(const BasicResult* leader, IPredictorCar* car);
    void SetPredictedResult(const BasicResult& leader, IPredictorCar* car);
    void SetPredictedPosition(IPredictorCar* car);

    uint32_t GetPredictedRaceTime() const { return m_predictedRaceTime.load(std::memory_order_relaxed); }
    const std::vector<BasicResult>& GetPreviousResults(uint8_t classIndex) const
    {
        return m_previousResults[classIndex % cClassCount];
    }

private:
    RaceDuration m_raceLength;
    uint8_t m_compareType = 0;
    std::atomic<uint32_t> m_predictedRaceTime{0};
    std::vector<BasicResult> m_previousResults[cClassCount];
    // The member of each entry of the lists above: a car's own earlier result is one of them.
    std::vector<int16_t> m_previousMembers[cClassCount];
};
