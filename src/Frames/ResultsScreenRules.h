#pragma once
// The Results screen's rules without widgets: which controls a result type enables, the race
// and round it proposes from the meeting's position, and which meeting output a selection runs.
#include <cstdint>
#include <string>

// The result types as the type box carries them.
enum ResultsType : int
{
    eResultsSeparator = -2,
    eResultsPracticeHeat = 0,
    eResultsQualifyingHeat = 1,
    eResultsFinal = 2,
    eResultsFinalsMultiLeg = 7,
    eResultsPracticeOverall = 8,
    eResultsQualifyingOverall = 9
};

enum class RaceChoice
{
    Unchanged,
    AllRaces,
    SpecificRace
};

struct ResultsControlStates
{
    // False on a separator: every control but Broadcast stays as it was.
    bool apply = false;
    bool allRaces = false;     // "All Races"
    bool specificRace = false; // "Specific Race:"
    RaceChoice choice = RaceChoice::Unchanged;
    bool race = false;   // the race edit and its label
    bool round = false;  // the round edit and its label
    bool checks = false; // "Print Lap Times" and "Print Graphs"
    bool broadcast = false;
};
ResultsControlStates GetResultsControlStates(int type);

// After a click on "All Races" (race disabled; round only for the finals over the legs) or on
// "Specific Race:" (both enabled).
struct RaceRoundEnabling
{
    bool race = false;
    bool round = false;
};
RaceRoundEnabling GetRaceRoundEnabling(int type, bool allRaces);

// The meeting's position and sizes the defaults come from.
struct ResultsMeetingPosition
{
    uint8_t currentRace = 0; // the race that runs next
    uint8_t currentRound = 0;
    uint8_t currentRoundType = 1;
    uint8_t noOfRaces = 0;
    uint8_t practiceRounds = 0;
    uint8_t qualifyingRounds = 0;
    uint8_t finalRounds = 0;
};

// The race and round edits' texts (1-based, empty for none); nothing for a separator.
struct RaceRoundTexts
{
    bool apply = false;
    std::string race;
    std::string round;
};
RaceRoundTexts GetDefaultRaceAndRound(int type, bool allRaces, const ResultsMeetingPosition& position);

// Which meeting output a selection runs.
enum class ResultsOutputKind
{
    None,
    AllPracticeHeats,
    PracticeHeat,
    AllQualifyingHeats,
    QualifyingHeat,
    AllFinals,
    Final,
    FinalOverallResults,
    FinalLegResults,
    FinalRaceOverall,
    PracticeRoundResults,
    QualifyingRoundResults
};

struct ResultsOutputCall
{
    ResultsOutputKind kind = ResultsOutputKind::None;
    uint8_t race = 255;
    uint8_t round = 255;
    bool lapTimes = false;
    bool graphs = false;
    // The meeting's operation answers success; false is reported as a failed print.
    bool reportsSuccess = false;
};
// raceText and roundText are the edits' texts: an empty or invalid text counts as 0, giving 255.
ResultsOutputCall GetResultsOutputCall(int type, bool allRaces, uint8_t finalRounds, const std::string& raceText,
                                       const std::string& roundText, bool lapTimes, bool graphs);
// A typed 1-based number as the 0-based byte the meeting takes (255 for none, or past a byte).
uint8_t ToZeroBasedNumber(const std::string& text);
