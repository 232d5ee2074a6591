/*
 * Finds the lowest member of a bit set and fills print-field sets, by union or from an array.
 */
#include "Foundation/Bitmap.h"

#include "Debugging/AssertCheck.h"

uint8_t Bitmap::GetFirstSet() const
{
    for (int n = 0; n < noBits; ++n)
        if (IsSet(n))
            return static_cast<uint8_t>(n);
    KVT_ASSERT(false);
    return 255;
}

void AddPrintField(PrintFieldList& list, int field)
{
    list.Set(field);
}

void AddPrintFields(PrintFieldList& list, const Bitmap& bitmap)
{
    AssertCheck(list.noBits == bitmap.noBits, "noBits == bitmap.noBits", __FILE__, __LINE__, "");
    list.mask |= bitmap.mask;
}

void MakePrintFieldListFromArray(PrintFieldList& list, const int* fields, int count)
{
    int fieldNo = 0;
    // Both bounds are tested before the element is read. For {3, 7, -1} the loop stops at index 2
    // with bits 3 and 7 set; running out of count below 32 also ends it, without a report.
    while (fieldNo < PRINT_FIELD_LIST_MAX_SIZE && fieldNo < count && fields[fieldNo] != -1) {
        int field = fields[fieldNo];
        if (field >= cFirstPrintField && field <= cLastPrintField)
            list.Set(field);
        ++fieldNo;
    }
    AssertCheck(fieldNo != PRINT_FIELD_LIST_MAX_SIZE, "fieldNo != PRINT_FIELD_LIST_MAX_SIZE", __FILE__, __LINE__, "");
}
