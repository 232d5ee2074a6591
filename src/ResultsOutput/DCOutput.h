#pragma once
// The output writer that lays results out on a drawing surface: a text cursor, fonts by style,
// cells in character-width columns, page breaks when a table or a row does not fit, rules, lap
// charts and the footer. The printer binds it to a printed document; without a surface every
// job fails and every drawing operation does nothing.
//
// Coordinates are surface pixels. The margins are millimetres, set before each job.
//
// Threads: one job at a time, on one thread.
#include "Foundation/DrawingSurface.h"
#include "ResultsOutput/BasicOutput.h"

#include <cstdint>
#include <string>
#include <vector>

class DCOutput : public BasicOutput
{
public:
    DCOutput() = default;
    ~DCOutput() override;
    DCOutput(const DCOutput&) = delete;
    DCOutput& operator=(const DCOutput&) = delete;

    // The surface of the coming jobs (not owned; nullptr: none). Releases the font of the
    // previous surface.
    void SetSurface(DrawingSurface* surface);
    DrawingSurface* GetSurface() const { return m_surface; }
    void SetMargins(int32_t topMarginMm, int32_t leftMarginMm);

    bool StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles, const char* fileName,
                  uint16_t copies, uint8_t footer) override;
    bool EndJob() override;
    // Breaks the page on the surface; the cursor goes back to the top left.
    bool NewPage() override;
    void WriteNotes(const std::vector<ResultOutputNote>& notes) override;
    void StartTable(int rows, const char* title, const char* subTitle) override;
    void EndTable() override;
    void StartLapTimesTable() override {}
    void EndLapTimesTable() override;
    void StartHeaderRow() override;
    void EndHeaderRow(uint8_t rule) override;
    void StartRow(int16_t index) override;
    void EndRow(uint8_t rule) override;
    bool WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool underline) override;
    bool WriteText(const char* text, uint8_t style, bool italic, uint8_t horizontalAlignment, uint8_t verticalAlignment,
                   bool verticalText) override;
    bool StartGraph(uint16_t xMin, uint16_t xMax, uint16_t yMin, uint16_t yMax, uint16_t lineCount, uint8_t downward,
                    uint8_t yLabelFormat, const char* xTitle, const char* yTitle) override;
    void EndGraph() override;
    void DrawGraphLine(const GraphLine& line) override;
    void SetWrapPosition() override;
    int GetFieldsPerLine(uint8_t printField) override;
    int GetLinesRemaining() override;
    // Greyed cells are grey on a colour device and struck through otherwise.
    virtual bool IsColour() { return true; }

    int32_t GetCursorX() const { return m_cursorX; }
    int32_t GetCursorY() const { return m_cursorY; }
    int32_t GetPageHeight() const { return m_pageHeight; }
    int32_t GetPageWidth() const { return m_pageWidth; }
    int32_t GetTopY() const { return m_topY; }
    int32_t GetLeftX() const { return m_leftX; }
    // Pixels between the plot's frame and the page, of the current chart.
    int32_t GetPlotTop() const { return m_plotTop; }
    int32_t GetPlotLeft() const { return m_plotLeft; }
    int32_t GetPlotBottom() const { return m_plotBottom; }
    int32_t GetPlotWidth() const { return m_plotWidth; }
    int32_t GetPlotHeight() const { return m_plotHeight; }

    // The footer's text, dated by the program's clock in the user's locale.
    static std::string FormatFooter();

protected:
    // The cursor to the top left of a fresh page; no table started on it.
    void ResetPageCursor();

private:
    // Styles of 7 or more leave the font as it is.
    void SelectStyle(uint8_t style, bool italic = false, bool underline = false, uint32_t colour = 0,
                     bool vertical = false, bool strikeOut = false);
    // Selects that style's font.
    int32_t GetStyleLineHeight(uint8_t style);
    int32_t GetCurrentLineHeight() const { return m_metrics.height + m_metrics.externalLeading; }
    void DrawRule();
    // Narrows the gaps between the columns of the header row held back, then the columns
    // themselves, until the row ends inside the page's right margin; then draws it.
    void FitAndDrawHeaderRow();
    void ResetColumnFit();
    int32_t GetGraphX(uint32_t value) const;
    int32_t GetGraphY(uint32_t value) const;

    DrawingSurface* m_surface = nullptr;
    DcFontHandle m_font = 0;
    DcTextMetrics m_metrics;

    float m_pixelsPerTenthMmX = 0;
    float m_pixelsPerTenthMmY = 0;
    uint8_t m_footer = 0;
    uint32_t m_graphXMin = 0;
    uint32_t m_graphYMin = 0;
    uint32_t m_graphXMax = 0;
    uint32_t m_graphYMax = 0;
    int32_t m_graphEndY = 0;
    int32_t m_plotTop = 0;
    int32_t m_plotLeft = 0;
    int32_t m_plotBottom = 0;
    int32_t m_plotWidth = 0;
    int32_t m_plotHeight = 0;
    uint8_t m_downward = 1;
    int16_t m_tablesOnPage = 0;

    // Signed: a cursor past the page foot must compare as past it.
    int32_t m_cursorY = 0;
    int32_t m_cursorX = 0;
    int32_t m_pageHeight = 0;
    int32_t m_pageWidth = 0;
    int32_t m_wrapPosition = 0;
    int32_t m_topMargin = 10;
    int32_t m_leftMargin = 5;
    int32_t m_topY = 0;
    int32_t m_leftX = 0;

    // A header row is held back until its end, when all its columns are known.
    struct HeaderCell
    {
        uint8_t printField = 0;
        std::string text;
        bool greyed = false;
        bool underline = false;
        bool wrapHere = false; // a SetWrapPosition between the cells
    };
    bool m_holdingHeader = false;
    std::vector<HeaderCell> m_headerCells;
    // The column layout of the current table: the gap after each column in pixels (below 0:
    // four character widths) and the share of each column's width kept.
    int32_t m_columnGap = -1;
    double m_columnScale = 1.0;
};
