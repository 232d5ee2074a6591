#pragma once
// Exports result tables as comma-separated text: each header row and data row is one line of
// quoted fields, each followed by a comma, and each table ends with an empty line. Headings,
// free text, notes and charts are not exported. The file is written through a temporary file,
// so a job that fails or is never ended keeps the previous one.
#include "ResultsOutput/BasicOutput.h"

#include <memory>

class PageFile;

class CSVOutput : public BasicOutput
{
public:
    CSVOutput();
    ~CSVOutput() override;

    // Opens the file name as given; when it cannot be opened raises FileSaveException
    // (results text file) with that name.
    bool StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles, const char* fileName,
                  uint16_t copies, uint8_t footer) override;
    // False without an open file or when the file could not be completed.
    bool EndJob() override;
    void WriteNotes(const std::vector<ResultOutputNote>&) override {}
    void StartTable(int, const char*, const char*) override {}
    void EndTable() override { EndLine(); }
    void StartLapTimesTable() override {}
    void EndLapTimesTable() override { EndLine(); }
    void StartHeaderRow() override {}
    void EndHeaderRow(uint8_t) override { EndLine(); }
    void StartRow(int16_t) override {}
    void EndRow(uint8_t) override { EndLine(); }
    // A double quote inside the text is doubled, so every CSV reader sees one field.
    bool WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool underline) override;
    bool WriteFigureCell(uint8_t printField, const CellText& text) override;
    bool WriteNumberCell(uint8_t printField, unsigned value) override;
    void WriteNumberCells(uint8_t printField, const uint16_t* values, size_t count) override;
    bool WriteText(const char*, uint8_t, bool, uint8_t, uint8_t, bool) override { return true; }
    bool StartGraph(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, const char*,
                    const char*) override
    {
        return false;
    }
    void EndGraph() override {}
    void DrawGraphLine(const GraphLine&) override {}

private:
    void EndLine();

    std::unique_ptr<PageFile> m_file;
};
