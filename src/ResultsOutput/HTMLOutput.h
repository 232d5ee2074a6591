#pragma once
// Writes one results page as an HTML file: heading lines as headings, each table as an HTML
// table with a coloured header row and an anchor named by its position in the page, free text
// as headings or paragraphs. The page keeps the model's Windows-1252 bytes and declares no
// character set. It is written through a temporary file, so a job that fails or is never
// ended keeps the previous page.
#include "ResultsOutput/BasicOutput.h"

#include <memory>
#include <string>
#include <vector>

class PageFile;

class HTMLOutput : public BasicOutput
{
public:
    HTMLOutput();
    ~HTMLOutput() override;

    // A name without a folder goes into the web folder of the settings; a name with one
    // ('/' or '\') is used as it stands. The folder is created (one level). A page that cannot
    // be opened raises FileSaveException (results text file) with the full path.
    bool StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles, const char* fileName,
                  uint16_t copies, uint8_t footer) override;
    // False without an open page or when the page could not be completed.
    bool EndJob() override;
    void WriteNotes(const std::vector<ResultOutputNote>& notes) override;
    void StartTable(int rows, const char* title, const char* subTitle) override;
    void EndTable() override;
    void StartLapTimesTable() override;
    void EndLapTimesTable() override;
    void StartHeaderRow() override;
    void EndHeaderRow(uint8_t rule) override;
    void StartRow(int16_t index) override;
    void EndRow(uint8_t rule) override;
    bool WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool underline) override;
    bool WriteFigureCell(uint8_t printField, const CellText& text) override;
    bool WriteNumberCell(uint8_t printField, unsigned value) override;
    void WriteNumberCells(uint8_t printField, const uint16_t* values, size_t count) override;
    bool WriteText(const char* text, uint8_t style, bool italic, uint8_t horizontalAlignment, uint8_t verticalAlignment,
                   bool verticalText) override;
    bool StartGraph(uint16_t xMin, uint16_t xMax, uint16_t yMin, uint16_t yMax, uint16_t lineCount, uint8_t downward,
                    uint8_t yLabelFormat, const char* xTitle, const char* yTitle) override;
    void EndGraph() override {}
    void DrawGraphLine(const GraphLine&) override {}
    int GetFieldsPerLine(uint8_t) override { return 101; }

    // A link in a style's mark-up; address and text are written as given (mark-up allowed).
    bool WriteLink(uint8_t style, const char* address, const char* text);

    // The path a page of that name is written to.
    static std::string GetPagePath(const char* fileName);

private:
    // Each write passes one text; an empty text or no page answers false. A failed write shows
    // when the page is ended.
    bool Write(const char* text);
    bool WriteEscaped(const char* text);
    // The mark-up that opens a cell of the field: plain, greyed or header. The width is the
    // field's, so each is made once and copied whole, in one fixed-size move, for every cell.
    struct CellOpening
    {
        static constexpr size_t cSize = 96;
        char text[cSize];
        size_t length;
    };
    const CellOpening& GetCellOpening(uint8_t printField, uint8_t kind);

    std::vector<CellOpening> m_cellOpenings;

    std::unique_ptr<PageFile> m_file;
    uint16_t m_tableCount = 0;
    int32_t m_anchorBase = 0;
    uint8_t m_footer = 0;
};
