#pragma once
// Keeps the tables the formatter writes as plain in-memory records (title, sub-title, column
// headings with their print fields, rows of cell texts) together with the notes, for the
// broadcast listings to convert. Headings, free text, lap-time grids and charts are not kept.
#include "ResultsOutput/BasicOutput.h"

#include <list>
#include <string>
#include <vector>

struct MemoryOutputListField
{
    uint8_t field;    // print field
    std::string name; // the header cell as written, "R3" rather than the field's template
};

struct MemoryOutputListRowCell
{
    std::string text;
    uint8_t greyed; // 1 when written greyed (a dropped championship round)
};

struct MemoryOutputListRow
{
    int16_t index; // the archive member number of the row's driver, or 0
    std::vector<MemoryOutputListRowCell> cells;
};

// One table; cells of a row match the fields by position.
struct MemoryOutputList
{
    std::string title;
    std::string subTitle;
    std::vector<MemoryOutputListField> fields;
    std::list<MemoryOutputListRow> rows;
};

class MemoryOutput : public BasicOutput
{
public:
    // Empties the tables of the last job; the notes stay for the instance's lifetime.
    bool StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles, const char* fileName,
                  uint16_t copies, uint8_t footer) override;
    bool EndJob() override;
    void WriteNotes(const std::vector<ResultOutputNote>& notes) override;
    void StartTable(int rows, const char* title, const char* subTitle) override;
    void EndTable() override;
    // A lap-time grid follows EndTable, so its cells find no table and are not kept.
    void StartLapTimesTable() override {}
    void EndLapTimesTable() override {}
    void StartHeaderRow() override;
    void EndHeaderRow(uint8_t rule) override;
    void StartRow(int16_t index) override;
    void EndRow(uint8_t rule) override;
    // A heading in header mode, else a cell of the current row; false when neither is open.
    bool WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool underline) override;
    bool WriteText(const char*, uint8_t, bool, uint8_t, uint8_t, bool) override { return false; }
    bool StartGraph(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, const char*,
                    const char*) override
    {
        return false;
    }
    void EndGraph() override {}
    void DrawGraphLine(const GraphLine&) override {}

    const std::vector<ResultOutputNote>& GetNotes() const { return m_notes; }
    const std::list<MemoryOutputList>& GetLists() const { return m_lists; }

private:
    void ForgetCurrent();

    std::vector<ResultOutputNote> m_notes;
    std::list<MemoryOutputList> m_lists;
    MemoryOutputList* m_currentList = nullptr;
    MemoryOutputListRow* m_currentRow = nullptr;
    uint8_t m_headerMode = 0;
};
