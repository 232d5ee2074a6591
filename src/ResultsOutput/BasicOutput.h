#pragma once
// The writer every printed, saved or broadcast result is formatted onto. The formatter opens a
// job with up to four heading lines, writes tables (a header row of cells, then rows of cells),
// free text, lap-time tables, notes and lap charts, and closes the job; each back-end renders
// them for its medium. Every cell is written against a print field, which gives its width and
// alignment, so one table lays out alike on paper, in HTML and in memory.
//
// Calling order: StartJob; any number of tables, texts, note blocks and charts; EndJob. A
// table is StartTable, StartHeaderRow, one header WriteCell per column, EndHeaderRow, then per
// row StartRow, its WriteCells and EndRow, and EndTable (a lap-time table uses
// StartLapTimesTable and EndLapTimesTable instead). A chart is StartGraph and, only when that
// answers true, one DrawGraphLine per line and EndGraph.
#include "Foundation/Graph.h"
#include "Foundation/PrintField.h"
#include "Model/ResultOutputNote.h"
#include "ResultsOutput/CellText.h"

#include <cstdint>
#include <vector>

// The heading lines of a job: 0 the meeting title, 1 the output's title, 2 and 3 further
// titles; empty lines are skipped.
constexpr int cHeadingLineCount = 4;
constexpr int cHeadingLineSize = 100;
using HeadingLines = char[cHeadingLineCount][cHeadingLineSize];

// Text styles: 0 largest title, 1 main title, 2 table title, 3 sub-title, 4 bold body text,
// 5 plain body text, 6 small text.
enum TextStyle : uint8_t
{
    eStyleLargestTitle = 0,
    eStyleMainTitle = 1,
    eStyleTableTitle = 2,
    eStyleSubTitle = 3,
    eStyleBoldBody = 4,
    eStyleBody = 5,
    eStyleSmall = 6
};

enum TextAlignment : uint8_t
{
    eAlignLeft = 0,
    eAlignRight = 1,
    eAlignCentre = 2,
    eAlignTop = 3,
    eAlignBottom = 4,
    eAlignMiddle = 5
};

class BasicOutput
{
public:
    virtual ~BasicOutput() = default;

    // listTitles (one per table to come) may be null; no back-end uses them.
    virtual bool StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles,
                          const char* fileName, uint16_t copies, uint8_t footer) = 0;
    // Whether the job was completed and closed.
    virtual bool EndJob() = 0;
    virtual bool NewPage() { return true; }
    virtual void WriteNotes(const std::vector<ResultOutputNote>& notes) = 0;
    // Title and sub-title may be null or empty.
    virtual void StartTable(int rows, const char* title, const char* subTitle) = 0;
    virtual void EndTable() = 0;
    virtual void StartLapTimesTable() = 0;
    virtual void EndLapTimesTable() = 0;
    virtual void StartHeaderRow() = 0;
    virtual void EndHeaderRow(uint8_t rule) = 0;
    // The index is the archive member number of the row's entrant, or 0.
    virtual void StartRow(int16_t index) = 0;
    virtual void EndRow(uint8_t rule) = 0;
    virtual bool WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool underline) = 0;
    // A plain cell of a formatted figure: never empty and nothing in it to escape or quote, so
    // the file back-ends copy it in one piece (a standing writes a million of them).
    virtual bool WriteFigureCell(uint8_t printField, const CellText& text)
    {
        return WriteCell(printField, text.c_str(), false, false, false);
    }
    // A plain cell of a whole number, as NumberText formats it; the file back-ends write its
    // digits straight into the page.
    virtual bool WriteNumberCell(uint8_t printField, unsigned value)
    {
        return WriteFigureCell(printField, NumberText(value));
    }
    // A run of plain whole-number cells of one field (a row's round points): one call a row
    // rather than one a cell.
    virtual void WriteNumberCells(uint8_t printField, const uint16_t* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            WriteNumberCell(printField, values[i]);
    }
    virtual bool WriteText(const char* text, uint8_t style, bool italic, uint8_t horizontalAlignment,
                           uint8_t verticalAlignment, bool verticalText) = 0;
    // downward: y values grow down the page; yLabelFormat 1 whole numbers, 2 hundredths.
    virtual bool StartGraph(uint16_t xMin, uint16_t xMax, uint16_t yMin, uint16_t yMax, uint16_t lineCount,
                            uint8_t downward, uint8_t yLabelFormat, const char* xTitle, const char* yTitle) = 0;
    virtual void EndGraph() = 0;
    virtual void DrawGraphLine(const GraphLine& line) = 0;
    virtual void SetWrapPosition() {}
    virtual PrintFieldInfo GetPrintFieldInfo(uint8_t printField) { return ::GetPrintFieldInfo(printField); }
    virtual const char* GetPrintFieldName(uint8_t printField) { return ::GetPrintFieldName(printField); }
    virtual uint8_t GetPrintFieldByOrder(uint8_t orderPos) { return ::GetPrintFieldByOrder(orderPos); }
    // How many cells of that field fit side by side on one line.
    virtual int GetFieldsPerLine(uint8_t /*printField*/) { return 15; }
    // Body-text lines left on the current page.
    virtual int GetLinesRemaining() { return 500; }
};
