#pragma once
// The orders in which the meeting ranks its drivers. The values are stored (the race sort's sort
// type) and fixed by every caller, so they never change.
#include <cstdint>

enum ResultType : uint8_t
{
    // One round's race result.
    eResultTypePracticeHeat = 0,
    eResultTypeQualifyingHeat = 1,
    eResultTypeFinalRace = 2,
    // Standings from the type's first round up to a round.
    eResultTypePracticeStandings = 3,
    eResultTypeBestPracticeRace = 4,
    eResultTypeQualifyingStandings = 5,
    eResultTypeBestQualifyingRace = 6,
    eResultTypeFinalStandings = 7,
    // Standings as 3, 5 and 7: the round standings lists and the race sort choices; the practice
    // and qualifying ones may leave out drivers without results.
    eResultTypePracticeResults = 8,
    eResultTypeQualifyingResults = 9,
    eResultTypeFinalResults = 10,
    // The final points of one leg alone.
    eResultTypeFinalLegPoints = 11,
    // Plain orders of the drivers, no results involved; the race sort leaves the races as they
    // are on the first.
    eResultTypeNoOrder = 12,
    eResultTypeCarSlot = 13,
    eResultTypeName = 14,
    eResultTypeAbility = 15,
    eResultTypeClass = 16, // then name
    eResultTypeMemberNo = 17,
    eResultTypeRandom = 18,
    eResultTypeFormula = 19, // then ability
    eResultTypeCount = 20
};
