#pragma once
// The fixed table of the printable driver fields: every cell of a printed, exported or
// broadcast driver table is written against one of these numbers, which gives the column's
// heading, its width in characters, its alignment and its colour on the spectator display.
// The default column order decides where a field of a PrintFieldList appears.
#include "Foundation/Bitmap.h"

#include <cstdint>
#include <vector>

constexpr uint8_t ePrintFieldCount = 59;

enum PrintFieldAlignment : uint8_t
{
    ePrintFieldLeft = 0,
    ePrintFieldRight = 1,
    ePrintFieldCentre = 2
};

struct PrintFieldInfo
{
    // Some headings are templates the formatter completes ("R%i", "B%i").
    const char* name;
    uint32_t width; // characters
    uint8_t alignment;
    uint32_t colour; // red in the low byte
};

// Field 40 is headed by the national body of the current region; every other field by its
// own heading. A number of ePrintFieldCount or more fails an internal check and answers
// field 0 (no heading, no width).
PrintFieldInfo GetPrintFieldInfo(uint8_t printField);
const char* GetPrintFieldName(uint8_t printField);
// The field at a position 0-58 of the default column order; 0 where no field stands (and,
// after a failed internal check, for a position of 59 or more).
uint8_t GetPrintFieldByOrder(uint8_t orderPos);

// The fields of a list in the default column order: field 0 and fields that have no order
// position are left out, however the list was filled.
std::vector<uint8_t> GetOrderedPrintFields(const PrintFieldList& list);
