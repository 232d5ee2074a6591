#pragma once
// The rules of the transponder test and loan-transponder dialogs, kept apart from the widgets.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Model/Settings.h"

// Transponder test: a cell column holds ten rows; the last decimal digit picks the row
// (1-9 -> rows 0-8, 0 -> row 9).
constexpr int cTestRows = 10;
int TestHitRow(uint32_t transponder);

struct TestCellState
{
    bool used = false;
    uint32_t transponder = 0;
};
using TestColumnState = std::array<TestCellState, cTestRows>;
// The first column whose cell in the row is free or already shows the transponder;
// columns.size() when a new column is needed.
size_t FindTestColumn(const std::vector<TestColumnState>& columns, int row, uint32_t transponder);

// Loan table: entries with a car first in car order, those without a car (255) last.
std::vector<TrMap> SortLoansForDisplay(std::vector<TrMap> loans);
// The "Car" cell: the car index + 1, empty for no car.
std::string LoanCarText(uint8_t carIndex);
// A grid row back to an entry: a transponder that is not a number gives 0; a car text is the
// number - 1 as a byte (so not a number gives 255), an empty car 255.
TrMap ParseLoanRow(const std::string& transponderText, const std::string& carText);
// Transponder mappings: the cell's number - 1 as a byte; empty or not a number gives 255.
uint8_t ParseMappedCar(const std::string& text);
// The shown number of a stored car index: index + 1 as a byte (255 shows 0).
std::string MappedCarText(uint8_t carIndex);
