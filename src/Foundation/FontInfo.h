#pragma once
// A font as the display grids and printed pages describe it.
#include <cstdint>

// A colour as a Windows COLORREF: red in the low byte, then green, then blue.
constexpr uint32_t RGBColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return uint32_t{red} | (uint32_t{green} << 8) | (uint32_t{blue} << 16);
}

struct FontInfo
{
    static constexpr int cFaceNameSize = 32;

    int32_t size;
    uint32_t colour;
    uint8_t bold;
    uint8_t italic;
    char faceName[cFaceNameSize];

    // 12-point black "Arial", neither bold nor italic.
    FontInfo();
    FontInfo(int32_t size, const char* faceName, uint32_t colour, bool bold, bool italic);
};
