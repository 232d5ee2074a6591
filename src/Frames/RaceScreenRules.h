#pragma once
// The Race screen's rules, kept apart from the widgets: the start-light lamps, the button states
// by display state, the automatic switch of the auxiliary column, the texts of the details panel
// and the cars grid, and the readings of the race control dialogs' boxes.
#include <cstdint>
#include <string>

// What the column beside the cars grid shows.
enum AuxColumnMode : uint8_t
{
    eAuxNone = 0,
    eAuxMarshals = 2,
    eAuxPredictions = 3,
    eAuxGaps = 4
};

// Grid colours are 0x00BBGGRR.
constexpr int32_t cLampGrey = 0x808080;    // RGB 128, 128, 128
constexpr int32_t cLampRed = 0x3131FF;     // RGB 255, 49, 49
constexpr int32_t cLampYellow = 0x49F7ED;  // RGB 237, 247, 73
constexpr int32_t cLampGreen = 0x31D631;   // RGB 49, 214, 49
constexpr int32_t cRowRunning = 0x008000;  // RGB 0, 128, 0
constexpr int32_t cRowImproved = 0xFF0000; // RGB 0, 0, 255
constexpr int32_t cRowPlain = 0x000000;
constexpr int cLampRows = 5;

// The colour of the lit lamps and how many rows (from the bottom) are lit; valid false for a
// display state out of range (the lamps then stay as they are).
struct RaceLamps
{
    int32_t colour;
    int litRows;
    bool valid;
};
RaceLamps GetRaceLamps(uint8_t displayState, uint32_t seconds);
// Whether lamp row `row` (0 the top) shows the lit colour.
bool IsLampRowLit(int row, int litRows);

// Which race controls work in a display state. `go` covers Go, Time, 30s and 10s; `raceRound`
// is the Race/Round button's colour look (its click works). valid false: a state out of range.
struct RaceButtonStates
{
    bool stop;
    bool go;
    bool raceRound;
    bool transponder;
    bool valid;
};
RaceButtonStates GetRaceButtonStates(uint8_t displayState);

// The auxiliary mode a clock request switches to (exactly 30 s into a race: gaps in a final
// round, predictions otherwise); eAuxNone when nothing switches.
AuxColumnMode GetAutomaticAuxMode(uint8_t displayState, uint32_t seconds, uint8_t roundType);

// The car numbers of the start order's cars (255 = none) joined by " - ".
std::string StartOrderText(const uint8_t* startOrder, int size);

// "05:03", with hours and ":" in front when there are any.
std::string RaceClockText(uint32_t seconds);
// Hundredths as seconds with two decimals ("31.25").
std::string RaceHundredthsText(uint32_t hundredths);

// The text colour of a car's row for its DriverRaceState.
int32_t RaceRowColour(uint8_t carState, bool improved);

// The car index a key counts a manual lap for ("1".."9" cars 0..8, "0" car 9); -1 for any other.
int ManualLapCarIndex(char key);

// The countdown dialog's box: its minutes as seconds, -1 when not a whole number 1..120.
int CountdownSecondsFromText(const std::string& text);

// A race or round box of the race select dialog as a 0-based index; empty or invalid is 1.
uint8_t RaceSelectIndexFromText(const std::string& text);

// Which controls of the race select dialog are enabled.
struct RaceSelectEnabling
{
    bool roundType;
    bool returnToPractice;
    bool jumpToQualifying;
    bool jumpToFinals;
};
struct RaceSelectFacts
{
    bool racing = false;
    uint8_t practiceRounds = 0;
    uint8_t qualifyingRounds = 0;
    uint8_t finalRounds = 0;
    uint8_t currentRoundType = 0;
    bool anyFinalResults = false;
    bool anyQualifyingResults = false;
};
RaceSelectEnabling GetRaceSelectEnabling(const RaceSelectFacts& facts);
