/*
 * Ranks a running car by comparing its projected result with a stored list of earlier results for
 * its class. Initialise stores the race length and compare type before loading the lists, because
 * LoadClass uses the compare type to choose each driver's best result. Predict then handles one
 * car at a time: it projects the result first, since placing compares that projection with the
 * list. The result list and the member list of a class are cleared and filled together, so one
 * index means the same driver in both.
 */
#include "Model/RaceResultPredictor.h"

#include "Foundation/KVTException.h"
#include "Model/Meeting.h"

#include <algorithm>

RaceResultPredictor& RaceResultPredictor::Get()
{
    static RaceResultPredictor predictor;
    return predictor;
}

void RaceResultPredictor::Initialise(const RaceDuration& raceLength, uint8_t compareType)
{
    m_raceLength = raceLength;
    m_compareType = compareType;
    LoadAllClasses();
}

void RaceResultPredictor::LoadAllClasses()
{
    try {
        for (uint8_t classIndex = 0; classIndex < cClassCount; ++classIndex)
            LoadClass(classIndex);
    } catch (KVTException&) {
        // The classes from the failing one on keep the lists of the previous race.
    }
}

void RaceResultPredictor::LoadClass(uint8_t classIndex)
{
    if (classIndex >= cClassCount)
        throw InvalidValueException("class", classIndex + 1);
    std::vector<BasicResult>& list = m_previousResults[classIndex];
    std::vector<int16_t>& members = m_previousMembers[classIndex];
    // Emptied before the round type is looked at, so an early return below leaves the class
    // without a reference. SetPredictedPosition then gives position 0 to the cars of that class.
    list.clear();
    members.clear();

    Meeting& meeting = GetMeeting();
    uint8_t resultType = 0;
    uint8_t round = 0;
    uint8_t first = 0;
    uint8_t last = 0;
    switch (meeting.GetCurrentRoundType()) {
    case ePracticeRound:
        resultType = eResultTypePracticeStandings;
        round = meeting.GetCurrentRound();
        first = meeting.GetFirstPracticeRoundNo();
        last = meeting.GetCurrentOverallRoundNo();
        break;
    case eQualifyingRound:
        resultType = eResultTypeQualifyingStandings;
        round = meeting.GetCurrentRound();
        first = meeting.GetFirstQualifyingRoundNo();
        last = meeting.GetCurrentOverallRoundNo();
        break;
    case eFinalRound:
        if (!meeting.HasQualifyingRounds())
            return;
        resultType = eResultTypeQualifyingStandings;
        // Rounds count from 0 here: with 4 qualifying rounds the standings asked for are those of
        // round 3.
        round = static_cast<uint8_t>(meeting.GetQualifyingRounds() - 1);
        first = meeting.GetFirstQualifyingRoundNo();
        last = meeting.GetLastQualifyingRoundNo();
        break;
    default:
        return;
    }

    std::vector<Driver*> drivers;
    meeting.GetSortedDrivers(resultType, drivers, Meeting::cNone, round, classIndex, Meeting::cNone);
    uint8_t consecLaps = meeting.GetCurrentConsecLaps();
    int16_t position = 0;
    for (Driver* driver : drivers) {
        uint8_t withLaps = 0;
        // A driver without a result in the range takes no position: if the second of three has
        // none, the first and third get 0 and 1. The position therefore equals the index in the
        // list.
        if (!driver->FindFirstRoundWithResult(first, last, withLaps))
            continue;
        driver->SetPredictorPos(position++);
        AddResult(list, driver->GetBestRaceResult(m_compareType, first, last, consecLaps));
        members.push_back(driver->GetMemberNo());
    }
}

void RaceResultPredictor::AddResult(std::vector<BasicResult>& list, const BasicResult& result)
{
    BasicResult copy;
    copy.SetValues(result.GetTime(), result.GetLaps(), result.GetFastestLap());
    list.push_back(copy);
}

void RaceResultPredictor::Predict(const BasicResult* leader, IPredictorCar* car)
{
    if (!car || !leader)
        return;
    SetPredictedResult(*leader, car);
    car->UpdateImprovement();
    SetPredictedPosition(car);
}

void RaceResultPredictor::SetPredictedResult(const BasicResult& leader, IPredictorCar* car)
{
    uint32_t target = 0;
    if (m_raceLength.IsInLaps()) {
        // Worked out in double because the product can pass 32 bits, and capped because converting
        // a larger double to uint32_t is undefined. An average lap of 2050 over 20 laps gives
        // 41000 hundredths, or 410 seconds.
        double whole = static_cast<double>(leader.GetAverageLap()) * m_raceLength.GetLaps();
        target = whole >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(whole);
        m_predictedRaceTime.store(target, std::memory_order_relaxed);
    } else {
        // Seconds to hundredths: a 300 second race gives 30000.
        target = m_raceLength.GetSeconds() * 100;
    }
    car->PredictResult(target);
}

void RaceResultPredictor::SetPredictedPosition(IPredictorCar* car)
{
    if (!car || car->GetMemberNo() == 0)
        return;
    // The class the car brought to the race: the archive belongs to the GUI thread while it runs.
    const uint8_t classIndex = car->GetArchiveClass();
    if (classIndex >= cClassCount)
        return;
    const std::vector<BasicResult>& list = m_previousResults[classIndex];
    // Starts behind the whole list and stops at the first entry the car beats. A level result does
    // not count as beating, so the car goes behind it. Beating only the third of three entries
    // gives position 2.
    size_t position = list.size();
    for (size_t i = 0; i < list.size(); ++i)
        if (car->ComparePredictedResult(list[i]) == cCompareFirstAhead) {
            position = i;
            break;
        }
    // A car whose own earlier result is in the list is one of its entries: behind all of them
    // it is last of the class, not one further.
    const std::vector<int16_t>& members = m_previousMembers[classIndex];
    // A position above 0 means the list is not empty, so size() - 1 cannot wrap. With five
    // entries, one of them the car's own, a car behind them all gets 4 instead of 5.
    if (position > 0 && std::find(members.begin(), members.end(), car->GetMemberNo()) != members.end())
        position = std::min(position, list.size() - 1);
    car->SetPredictedPosition(static_cast<int16_t>(position));
}
