#pragma once
// Which drivers a ranking or a listing takes (Driver::MatchesFilter); 255 = any.
#include "Foundation/Bitmap.h"

#include <cstdint>
#include <cstring>

struct DriverFilter
{
    static constexpr int cMemberTypeCount = 20;

    uint8_t race = 255;
    uint8_t heatRace = 255;
    uint8_t formula = 255;
    uint8_t excludeDriversWithoutRace = 0;
    uint8_t excludeExcludedFromFinals = 0;
    Bitmap classes{64};                    // empty = every class
    uint8_t memberTypes[cMemberTypeCount]; // 1 = allowed

    // Classes and member types are copied when given; otherwise every class and type passes.
    DriverFilter(uint8_t race, uint8_t heatRace, uint8_t formula, const Bitmap* classSet,
                 const uint8_t* allowedMemberTypes)
        : race(race), heatRace(heatRace), formula(formula)
    {
        if (classSet)
            classes = *classSet;
        if (allowedMemberTypes)
            std::memcpy(memberTypes, allowedMemberTypes, sizeof(memberTypes));
        else
            std::memset(memberTypes, 1, sizeof(memberTypes));
    }
};
