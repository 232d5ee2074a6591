/*
 * Stateless conversions between what the transponder dialogs show and what is stored: car numbers
 * count from 1 on screen and from 0 in storage, with 255 for no car. The test dialog's cell choice
 * is here too, TestHitRow giving the row that FindTestColumn then searches from left to right.
 */
#include "Forms/TransponderDialogRules.h"

#include "Frames/SettingsRules.h"

#include <algorithm>

int TestHitRow(uint32_t transponder)
{
    uint32_t digit = transponder % 10;
    return digit == 0 ? cTestRows - 1 : static_cast<int>(digit) - 1;
}

size_t FindTestColumn(const std::vector<TestColumnState>& columns, int row, uint32_t transponder)
{
    for (size_t column = 0; column < columns.size(); ++column) {
        // The row is not range-checked here, so it must be 0 to 9, as TestHitRow returns.
        const TestCellState& cell = columns[column][row];
        if (!cell.used || cell.transponder == transponder)
            return column;
    }
    return columns.size();
}

std::vector<TrMap> SortLoansForDisplay(std::vector<TrMap> loans)
{
    // The stable sort keeps loans with the same car index, including those without a car, in their
    // incoming order.
    std::stable_sort(loans.begin(), loans.end(),
                     [](const TrMap& a, const TrMap& b) { return a.carIndex < b.carIndex; });
    return loans;
}

std::string LoanCarText(uint8_t carIndex)
{
    return carIndex == 255 ? std::string() : std::to_string(carIndex + 1);
}

TrMap ParseLoanRow(const std::string& transponderText, const std::string& carText)
{
    TrMap entry{};
    entry.transponder = static_cast<uint32_t>(ParseWholeNumber(transponderText));
    entry.carIndex = carText.empty() ? 255 : static_cast<uint8_t>(ParseWholeNumber(carText) - 1);
    return entry;
}

uint8_t ParseMappedCar(const std::string& text)
{
    return static_cast<uint8_t>(ParseWholeNumber(text) - 1);
}

std::string MappedCarText(uint8_t carIndex)
{
    // The sum is an int, so the cast is what turns 255 + 1 = 256 into 0.
    return std::to_string(static_cast<uint8_t>(carIndex + 1));
}
