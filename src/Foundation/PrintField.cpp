/*
 * Answers what a driver table column looks like and where it stands, from two constant tables: one
 * indexed by field number, one by column position. Look-ups check their index first and fall back
 * to field 0 or an empty heading. The one heading not held in the table is asked of Region on each
 * look-up, so it follows the current region.
 */
#include "Foundation/PrintField.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/FontInfo.h"
#include "Foundation/Region.h"

namespace {

constexpr uint32_t cGrey = RGBColour(212, 208, 200);
constexpr uint32_t cPink = RGBColour(255, 145, 200);
constexpr uint32_t cGreen = RGBColour(219, 249, 227);
constexpr uint8_t L = ePrintFieldLeft;
constexpr uint8_t R = ePrintFieldRight;
// Must stay the index of the row left blank for the national body; moving rows in the table moves
// this too.
constexpr uint8_t cNationalBodyField = 40;

// The position of a row is its field number, so a row inserted in the middle renumbers every field
// after it.
const PrintFieldInfo cPrintFields[ePrintFieldCount] = {
    {"", 0, R, cGrey},
    {"Pos", 4, R, cGrey},
    {"Car", 4, R, cGrey},
    {"Name", 20, L, cGrey},
    {"Laps", 6, R, cGrey},
    {"Best Run", 11, L, cPink},
    {"BestRun", 9, L, cPink},
    {"BestN", 7, R, cPink},
    {"Best", 6, R, cPink},
    {"Last Run", 11, L, cGreen},
    {"Last Run", 9, L, cGreen},
    {"BestN", 7, R, cGreen},
    {"Best", 6, R, cGreen},
    {"Result", 11, L, cGrey},
    {"Lap", 5, R, cGrey},
    {"Last", 6, R, cGrey},
    {"Best", 6, R, cGrey},
    {"BestN", 6, R, cGrey},
    {"BestN", 6, R, cGrey},
    {"Ave", 6, R, cGrey},
    {"Gap To P1", 11, L, cGrey},
    {"Impr", 4, L, cGrey},
    {"Points", 5, R, cGrey},
    {"R%i", 2, R, cGrey},
    {"R%i", 2, L, cGrey},
    {"B%i", 2, R, cGrey},
    {"Best", 11, L, cGrey},
    {"Qual", 5, R, cGrey},
    {"Tie Break", 11, L, cGrey},
    {"Predicted", 11, L, cGrey},
    {"", 5, R, cGrey},
    {"Arc", 4, R, cGrey},
    {"Class", 21, L, cGrey},
    {"Class No", 8, R, cGrey},
    {"Form", 4, L, cGrey},
    {"Form No", 7, R, cGrey},
    {"Abil", 4, R, cGrey},
    {"Tr No", 9, R, cGrey},
    {"Tr No 2", 9, R, cGrey},
    {"Car Make", 13, L, cGrey},
    {"", 10, R, cGrey}, // the region's national body, filled in on look-up
    {"Member Type", 14, L, cGrey},
    {"Member Type No", 14, R, cGrey},
    {"Race", 6, R, cGrey},
    {"Paid?", 6, L, cGrey},
    {"", 6, L, cGrey},
    {"", 20, L, cGrey},
    {"", 3, L, cGrey},
    {"", 4, L, cGrey},
    {"Date", 10, L, cGrey},
    {"Car", 4, R, cGrey},
    {"R1", 6, L, cGrey},
    {"R2", 6, L, cGrey},
    {"R3", 6, L, cGrey},
    {"R4", 6, L, cGrey},
    {"R5", 6, L, cGrey},
    {"R6", 6, L, cGrey},
    {"R7", 6, L, cGrey},
    {"R8", 6, L, cGrey},
};

// Index is the column position, value the field number. Position 0 and the last ten hold 0, which
// means no field. Fields 14, 15, 20, 27, 29, 30 and 45 to 48 appear nowhere, so an ordered list
// leaves them out.
const uint8_t cDefaultOrder[ePrintFieldCount] = {
    0,  1, 43, 2, 31, 40, 34, 35, 3,  32, 33, 44, 41, 42, 39, 36, 37, 38, 21, 13, 26, 28, 4, 5, 6, 9, 10, 12, 19, 11,
    18, 7, 16, 8, 17, 22, 23, 24, 25, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 0,  0,  0,  0, 0, 0, 0, 0,  0,  0,
};

bool CheckField(uint8_t printField)
{
    return AssertCheck(printField < ePrintFieldCount, "printField < ePrintFieldCount", "PrintField", __LINE__, "");
}

} // namespace

PrintFieldInfo GetPrintFieldInfo(uint8_t printField)
{
    if (!CheckField(printField))
        return cPrintFields[0];
    // Works on a copy, since the heading is replaced below and the table is constant.
    PrintFieldInfo info = cPrintFields[printField];
    if (printField == cNationalBodyField)
        info.name = Region::GetString(eRegionNationalBody);
    return info;
}

const char* GetPrintFieldName(uint8_t printField)
{
    if (!CheckField(printField))
        return "";
    if (printField == cNationalBodyField)
        return Region::GetString(eRegionNationalBody);
    return cPrintFields[printField].name;
}

uint8_t GetPrintFieldByOrder(uint8_t orderPos)
{
    if (!AssertCheck(orderPos < ePrintFieldCount, "orderPos < ePrintFieldCount", "PrintField", __LINE__, ""))
        return 0;
    return cDefaultOrder[orderPos];
}

std::vector<uint8_t> GetOrderedPrintFields(const PrintFieldList& list)
{
    std::vector<uint8_t> fields;
    // Walks positions, not the list, so the order of setting fields has no effect: with 3, 14 and
    // 43 set the result is 43 (position 2), then 3 (position 8), and 14 is dropped.
    for (uint8_t pos = 0; pos < ePrintFieldCount; ++pos) {
        uint8_t field = cDefaultOrder[pos];
        if (field != 0 && list.IsSet(field))
            fields.push_back(field);
    }
    return fields;
}
