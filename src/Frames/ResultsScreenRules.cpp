/*
 * Each function here switches on the result type, and a separator or any other unlisted number
 * falls to the default case, which leaves its answer switched off: apply false, or the kind None.
 * Race and round numbers make a round trip. GetDefaultRaceAndRound turns the meeting's 0-based
 * bytes into 1-based texts, and GetResultsOutputCall turns such texts back through
 * ToZeroBasedNumber, with 255 standing for no number. Nothing is kept between calls, so the
 * answers depend on the arguments alone.
 */
#include "Frames/ResultsScreenRules.h"

#include "Model/Meeting.h"

#include <algorithm>
#include <cctype>

ResultsControlStates GetResultsControlStates(int type)
{
    ResultsControlStates states;
    switch (type) {
    case eResultsPracticeHeat:
    case eResultsQualifyingHeat:
    case eResultsFinal:
    case eResultsFinalsMultiLeg:
        states.apply = true;
        states.allRaces = true;
        states.specificRace = true;
        states.choice = RaceChoice::SpecificRace;
        states.race = true;
        states.round = true;
        // The finals over the legs share all the other states of this group but leave the lap time
        // and graph checks off.
        states.checks = type != eResultsFinalsMultiLeg;
        states.broadcast = true;
        break;
    case eResultsPracticeOverall:
    case eResultsQualifyingOverall:
        states.apply = true;
        // Selects All Races although allRaces and specificRace stay false, so the choice is shown
        // but cannot be changed.
        states.choice = RaceChoice::AllRaces;
        states.round = true;
        states.broadcast = true;
        break;
    default:
        break;
    }
    return states;
}

RaceRoundEnabling GetRaceRoundEnabling(int type, bool allRaces)
{
    if (!allRaces)
        return {true, true};
    return {false, type == eResultsFinalsMultiLeg};
}

namespace {
// The byte is widened to int before the addition, so 255 would give "256" and not wrap to "0".
std::string OneBased(uint8_t n)
{
    return std::to_string(n + 1);
}

std::string AtLeastOne(uint8_t n)
{
    return std::to_string(std::max<int>(1, n));
}
} // namespace

// Proposes the race run last when the meeting is in the stage that the type asks for, and
// otherwise a fixed place in that stage.
RaceRoundTexts GetDefaultRaceAndRound(int type, bool allRaces, const ResultsMeetingPosition& position)
{
    // With currentRace 0 the cast wraps to 255, which the tests below take as "no race yet in this
    // round".
    uint8_t race = static_cast<uint8_t>(position.currentRace - 1);
    uint8_t round = position.currentRound;
    // The next race opens its round: the last race of the round before is the latest run.
    if (race == 255) {
        // With 8 races, currentRace 0 and currentRound 2 this gives race 7 and round 1, shown as
        // "8" and "2".
        race = static_cast<uint8_t>(position.noOfRaces - 1);
        round = static_cast<uint8_t>(round - 1);
    }
    // Still 255 here means a meeting without races, as noOfRaces 0 wrapped in turn.
    if (race == 255)
        race = 0;
    // Before the very first race, round 0 was stepped back to 255; it returns to the first round.
    if (round == 255)
        round = 0;
    const uint8_t stage = position.currentRoundType;
    RaceRoundTexts texts;
    texts.apply = true;
    switch (type) {
    case eResultsPracticeHeat:
        if (allRaces)
            break;
        if (stage == ePracticeRound) {
            texts.race = OneBased(race);
            texts.round = OneBased(round);
        } else {
            texts.race = "1";
            texts.round = AtLeastOne(position.practiceRounds);
        }
        break;
    case eResultsQualifyingHeat:
        if (allRaces)
            break;
        // No qualifying heat has been run during practice, so the first one is proposed; after
        // qualifying it is race 1 of the last round.
        if (stage == ePracticeRound) {
            texts.race = "1";
            texts.round = "1";
        } else if (stage == eQualifyingRound) {
            texts.race = OneBased(race);
            texts.round = OneBased(round);
        } else {
            texts.race = "1";
            texts.round = AtLeastOne(position.qualifyingRounds);
        }
        break;
    case eResultsFinal:
        if (allRaces)
            break;
        texts.race = OneBased(race);
        texts.round = OneBased(round);
        break;
    case eResultsFinalsMultiLeg:
        if (!allRaces)
            texts.race = OneBased(race);
        texts.round = AtLeastOne(position.finalRounds);
        break;
    case eResultsPracticeOverall:
        texts.round = AtLeastOne(position.practiceRounds);
        break;
    case eResultsQualifyingOverall:
        texts.round = AtLeastOne(position.qualifyingRounds);
        break;
    default:
        texts.apply = false;
        break;
    }
    return texts;
}

uint8_t ToZeroBasedNumber(const std::string& text)
{
    // Three characters at most keep std::stoi far from overflow, and the digit test rules out
    // signs and spaces, on which it would behave differently. The lambda takes unsigned char
    // because std::isdigit is undefined for negative values.
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 255;
    int number = std::stoi(text);
    // A number past a byte must not wrap round to a race or round that exists.
    if (number < 1 || number > 255)
        return 255;
    // The result lies between 0 and 254, so 255 stays free to mean no number.
    return static_cast<uint8_t>(number - 1);
}

ResultsOutputCall GetResultsOutputCall(int type, bool allRaces, uint8_t finalRounds, const std::string& raceText,
                                       const std::string& roundText, bool lapTimes, bool graphs)
{
    ResultsOutputCall call;
    call.race = ToZeroBasedNumber(raceText);
    call.round = ToZeroBasedNumber(roundText);
    call.lapTimes = lapTimes;
    call.graphs = graphs;
    switch (type) {
    case eResultsPracticeHeat:
        call.kind = allRaces ? ResultsOutputKind::AllPracticeHeats : ResultsOutputKind::PracticeHeat;
        break;
    case eResultsQualifyingHeat:
        call.kind = allRaces ? ResultsOutputKind::AllQualifyingHeats : ResultsOutputKind::QualifyingHeat;
        break;
    case eResultsFinal:
        call.kind = allRaces ? ResultsOutputKind::AllFinals : ResultsOutputKind::Final;
        break;
    case eResultsFinalsMultiLeg:
        // With a single leg, or none, there is nothing to add up over legs, so one race is output
        // as a plain final.
        if (finalRounds <= 1)
            call.kind = allRaces ? ResultsOutputKind::FinalOverallResults : ResultsOutputKind::Final;
        else
            call.kind = allRaces ? ResultsOutputKind::FinalLegResults : ResultsOutputKind::FinalRaceOverall;
        break;
    case eResultsPracticeOverall:
        call.kind = ResultsOutputKind::PracticeRoundResults;
        break;
    case eResultsQualifyingOverall:
        call.kind = ResultsOutputKind::QualifyingRoundResults;
        break;
    default:
        break;
    }
    call.reportsSuccess = call.kind == ResultsOutputKind::AllPracticeHeats ||
                          call.kind == ResultsOutputKind::AllQualifyingHeats ||
                          call.kind == ResultsOutputKind::AllFinals || call.kind == ResultsOutputKind::FinalRaceOverall;
    return call;
}
