#pragma once
// Where a results output goes: the printer, an HTML or CSV file, an in-memory table or the
// results broadcast.
#include <cstdint>

enum OutputType : uint8_t
{
    ePrinterOutput = 0,
    // 1 is not a valid output; the results output refuses it.
    eHtmlFileOutput = 2,
    eCsvFileOutput = 3,
    eMemoryOutput = 4,
    eBroadcastOutput = 5
};

struct OutputDestination
{
    static constexpr int cFileNameSize = 1025;

    OutputType outputType;
    char fileName[cFileNameSize]; // empty for printer, memory and broadcast outputs
    uint8_t copies;

    // A null file name gives an empty one.
    OutputDestination(OutputType outputType, const char* fileName, uint8_t copies);
};
