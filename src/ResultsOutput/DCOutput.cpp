/*
 * Lays a results job out as text and lines on a drawing surface, moving a cursor down the page
 * from the top left margin. The surface must be set before StartJob, which turns the margins into
 * pixels and resets the page. Header cells are held until EndHeaderRow, because only the full set
 * of columns tells whether the table must be squeezed; the gap and scale found then place the data
 * cells too. Fonts are chosen through SelectStyle, which also refreshes the metrics that column
 * widths are taken from, so the order of selecting and measuring matters throughout.
 */
#include "ResultsOutput/DCOutput.h"

#include "Foundation/LocaleText.h"
#include "Platform/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {
constexpr const char* cFontFace = "Arial";

struct StyleFont
{
    int points;
    bool bold;
};
// Indexed by TextStyle, so the order must follow that enum: eStyleTableTitle (2) gives 14 points
// bold, eStyleSmall (6) gives 7 points regular.
constexpr StyleFont cStyleFonts[] = {{32, true}, {16, true},  {14, true}, {12, true},
                                     {10, true}, {10, false}, {7, false}};
constexpr uint8_t cStyleCount = sizeof(cStyleFonts) / sizeof(cStyleFonts[0]);

constexpr uint32_t cGreyedColour = DcRgb(150, 150, 150);
constexpr uint32_t cBlack = DcRgb(0, 0, 0);

// Values that are not horizontal, such as eAlignTop, fall back to left.
uint32_t HorizontalAlign(uint8_t alignment)
{
    switch (alignment) {
    case eAlignRight:
        return eDcAlignRight;
    case eAlignCentre:
        return eDcAlignCentre;
    default:
        return eDcAlignLeft;
    }
}

// "dd MMM yyyy" and "h':'mm tt" as Windows reads these pictures: the month's short name and the
// AM/PM mark come from the locale (in Windows-1252 like every text we draw), the hour is on the 12-hour clock without a
// leading zero.
std::string FormatFooterDate(const std::tm& local)
{
    char month[32] = {};
    // strftime answers 0 when the result does not fit or is empty, and the buffer's content is
    // then unspecified, so it is ended by hand.
    if (std::strftime(month, sizeof(month), "%b", &local) == 0)
        month[0] = '\0';
    char text[64];
    // tm_year counts from 1900: 125 prints as 2025.
    std::snprintf(text, sizeof(text), "%02d %s %04d", local.tm_mday % 100, LocaleTextToWindows1252(month).c_str(),
                  (local.tm_year + 1900) % 10000);
    return text;
}

std::string FormatFooterTime(const std::tm& local)
{
    char marker[32] = {};
    // Locales without an AM/PM mark give 0 here too; the time then ends after the minutes and a
    // blank.
    if (std::strftime(marker, sizeof(marker), "%p", &local) == 0)
        marker[0] = '\0';
    // Hours 0 and 12 both print as 12, and 13 prints as 1.
    int hour = local.tm_hour % 12;
    if (hour == 0)
        hour = 12;
    char text[64];
    std::snprintf(text, sizeof(text), "%d:%02d %s", hour, local.tm_min % 60, LocaleTextToWindows1252(marker).c_str());
    return text;
}
} // namespace

// Releases the font through the surface, so the surface must outlive this object or be detached
// with SetSurface(nullptr) first.
DCOutput::~DCOutput()
{
    SetSurface(nullptr);
}

// The font is released on the surface it was selected on, hence before the pointer changes. The
// metrics go with it, as they describe that font on that surface.
void DCOutput::SetSurface(DrawingSurface* surface)
{
    if (m_surface && m_font != 0)
        ReleaseDcFont(m_surface, m_font);
    m_font = 0;
    m_metrics = DcTextMetrics{};
    m_surface = surface;
}

// Millimetres; StartJob converts them, so a change made during a job leaves the running page as it
// is.
void DCOutput::SetMargins(int32_t topMarginMm, int32_t leftMarginMm)
{
    m_topMargin = topMarginMm;
    m_leftMargin = leftMarginMm;
}

std::string DCOutput::FormatFooter()
{
    std::tm local{};
    std::string date;
    std::string time;
    if (Clock::Get().GetLocalNow(local)) {
        date = FormatFooterDate(local);
        time = FormatFooterTime(local);
    }
    // No web address: the club has none yet.
    return "Produced by Zorvel 2025 on " + date + ", " + time + ".";
}

// Without a surface, or with a style outside the table, the former font and metrics stay in force.
void DCOutput::SelectStyle(uint8_t style, bool italic, bool underline, uint32_t colour, bool vertical, bool strikeOut)
{
    if (!m_surface || style >= cStyleCount)
        return;
    const StyleFont& font = cStyleFonts[style];
    SelectDcFont(m_surface, m_font, font.points, cFontFace, colour, font.bold, italic, underline, vertical, strikeOut);
    // Failed metrics are zeroed rather than left from another font; widths then come out as 0, and
    // GetFieldsPerLine guards its division against that.
    if (!m_surface->GetTextMetrics(m_metrics))
        m_metrics = DcTextMetrics{};
}

// Measuring has a side effect: the style stays selected, in its plain form. Code that measures
// between choosing a font and drawing must select its font again, as WriteCell does after a row
// break.
int32_t DCOutput::GetStyleLineHeight(uint8_t style)
{
    SelectStyle(style);
    return GetCurrentLineHeight();
}

// With the table count back at 0, StartTable treats the next table as the first of its page.
void DCOutput::ResetPageCursor()
{
    m_cursorX = m_leftX;
    m_cursorY = m_topY;
    m_tablesOnPage = 0;
}

bool DCOutput::StartJob(const HeadingLines& headingLines, const std::vector<const char*>* /*listTitles*/,
                        const char* /*fileName*/, uint16_t /*copies*/, uint8_t footer)
{
    if (!m_surface)
        return false;
    m_footer = footer;
    // Pixels per inch over 25.4 gives pixels per millimetre: a 20 mm margin at 300 pixels per inch
    // becomes 236 pixels, the fraction cut off.
    m_topY = static_cast<int32_t>(m_surface->GetLogPixelsY() / 25.4 * m_topMargin);
    m_leftX = static_cast<int32_t>(m_surface->GetLogPixelsX() / 25.4 * m_leftMargin);
    m_wrapPosition = 0;
    m_holdingHeader = false;
    m_headerCells.clear();
    ResetColumnFit();
    ResetPageCursor();
    m_pageHeight = m_surface->GetVertRes();
    m_pageWidth = m_surface->GetHorzRes();
    // Gives GetFieldsPerLine valid body metrics even when a job has no headings and nothing has
    // been drawn yet.
    SelectStyle(eStyleBody);

    // The second heading, the output's title, is the largest at 32 points; the meeting title above
    // it has 16.
    static constexpr uint8_t cHeadingStyles[cHeadingLineCount] = {eStyleMainTitle, eStyleLargestTitle, eStyleTableTitle,
                                                                  eStyleTableTitle};
    bool result = true;
    bool written = false;
    for (int i = 0; i < cHeadingLineCount && result; ++i) {
        if (headingLines[i][0] == '\0')
            continue;
        // A heading may fill all its 100 characters without a terminator, so the copy has room for
        // one more.
        char line[cHeadingLineSize + 1];
        std::memcpy(line, headingLines[i], cHeadingLineSize);
        line[cHeadingLineSize] = '\0';
        result = WriteText(line, cHeadingStyles[i], false, eAlignLeft, eAlignTop, false);
        written = true;
    }
    // One blank line parts the headings from what follows, and is left out when no heading was
    // written.
    if (result && written)
        result = WriteText("", eStyleBody, false, eAlignLeft, eAlignTop, false);
    return result;
}

bool DCOutput::EndJob()
{
    if (!m_footer)
        return true;
    // Directly below the last output, not at the foot of the page; on the next page when it
    // would fall off this one (a chart may fill a page to its foot).
    if (m_surface && m_cursorY + GetStyleLineHeight(eStyleBody) + GetStyleLineHeight(eStyleBoldBody) > m_pageHeight)
        NewPage();
    // A blank body line, then the footer in bold: the same two heights the page test above adds
    // up.
    WriteText("", eStyleBody, false, eAlignLeft, eAlignTop, false);
    return WriteText(FormatFooter().c_str(), eStyleBoldBody, true, eAlignLeft, eAlignTop, false);
}

// On failure the cursor stays where it was and drawing goes on upon the old page. Column fit and
// wrap position are left alone, so a table that runs over keeps its columns on the next page.
bool DCOutput::NewPage()
{
    if (!m_surface || !m_surface->NewPage())
        return false;
    ResetPageCursor();
    return true;
}

void DCOutput::DrawRule()
{
    if (!m_surface)
        return;
    // The gap above and below the line follows the selected style: a line height of 20 gives 8 on
    // each side. Select the wanted style before calling.
    int32_t step = static_cast<int32_t>(0.4 * GetCurrentLineHeight());
    m_cursorY += step;
    m_surface->MoveTo(m_leftX, m_cursorY);
    m_surface->LineTo(m_pageWidth, m_cursorY);
    m_cursorY += step;
}

void DCOutput::WriteNotes(const std::vector<ResultOutputNote>& notes)
{
    if (notes.empty())
        return;
    DrawRule();
    for (const ResultOutputNote& note : notes) {
        WriteText(note.GetTitle(), eStyleSubTitle, false, eAlignLeft, eAlignTop, false);
        const char* text = note.GetText();
        // Splits the text at line breaks and drops empty lines: "a\r\n\r\nb" writes "a" and "b".
        // Each piece is copied because WriteText needs a terminated string.
        while (*text) {
            size_t length = std::strcspn(text, "\r\n");
            if (length > 0) {
                std::string line(text, length);
                WriteText(line.c_str(), eStyleBody, false, eAlignLeft, eAlignTop, false);
            }
            text += length;
            if (*text)
                ++text;
        }
    }
    DrawRule();
}

void DCOutput::StartTable(int rows, const char* title, const char* subTitle)
{
    bool hasTitle = title && *title;
    // Rows at body height plus one bold header line, in 64 bits so that a large row count cannot
    // overflow. With 40 rows, heights 20 and 22 and a title of 30, 852 is needed; from a cursor at
    // 200 that overruns a page of 1000.
    int64_t needed = static_cast<int64_t>(rows) * GetStyleLineHeight(eStyleBody) + GetStyleLineHeight(eStyleBoldBody);
    if (hasTitle)
        needed += GetStyleLineHeight(eStyleTableTitle);
    // The first table of a page stays there however long it is; its rows break the pages.
    if (m_cursorY + needed > m_pageHeight && m_tablesOnPage > 0)
        NewPage();
    if (hasTitle)
        WriteText(title, eStyleTableTitle, false, eAlignLeft, eAlignTop, false);
    if (subTitle && *subTitle)
        WriteText(subTitle, eStyleSubTitle, true, eAlignLeft, eAlignTop, false);
    // A wrap position or column fit left by the previous table would misplace this one's cells.
    m_wrapPosition = 0;
    ResetColumnFit();
    // Counted after the possible page change, which sets the count to 0.
    ++m_tablesOnPage;
}

void DCOutput::EndTable()
{
    WriteText("", eStyleBody, false, eAlignLeft, eAlignTop, false);
}

void DCOutput::EndLapTimesTable()
{
    WriteText("", eStyleBody, false, eAlignLeft, eAlignTop, false);
}

void DCOutput::StartHeaderRow()
{
    SelectStyle(eStyleBoldBody);
    m_cursorX = m_leftX;
    ResetColumnFit();
    // While this is set, WriteCell and SetWrapPosition queue their header entries instead of
    // acting on them.
    m_holdingHeader = true;
    m_headerCells.clear();
}

void DCOutput::ResetColumnFit()
{
    // A negative gap means the table is not squeezed, and WriteCell uses four character widths; 0
    // would be taken as a real gap.
    m_columnGap = -1;
    m_columnScale = 1.0;
}

void DCOutput::FitAndDrawHeaderRow()
{
    // Must be cleared before the replay below, or WriteCell would queue the cells again instead of
    // drawing them.
    m_holdingHeader = false;
    std::vector<HeaderCell> cells;
    cells.swap(m_headerCells);
    // Measured in the plain body font, as WriteCell does for header and data cells alike, so both
    // get the same column widths.
    SelectStyle(eStyleBody);
    const int64_t charWidth = m_metrics.aveCharWidth;
    int64_t widths = 0;
    int64_t columns = 0;
    bool wraps = false;
    for (const HeaderCell& cell : cells) {
        wraps = wraps || cell.wrapHere;
        if (!cell.wrapHere) {
            widths += charWidth * GetPrintFieldInfo(cell.printField).width;
            ++columns;
        }
    }
    // Rows that wrap at the page edge lay themselves out. Others keep a right margin as wide as
    // the left one; the gap after the last column is blank and needs no room.
    const int64_t room = static_cast<int64_t>(m_pageWidth) - 2 * static_cast<int64_t>(m_leftX);
    const int64_t gaps = columns - 1;
    if (!wraps && columns > 0 && room > 0 && widths + gaps * 4 * charWidth > room) {
        // The gap shrinks first, down to one character width; only then are the columns scaled.
        // With character width 10 and five columns totalling 1000, the normal need is 1160. A room
        // of 1100 gives gaps of 25 and no scaling. A room of 900 gives gaps of 10 and a scale of
        // (900 - 40) / 1000 = 0.86. A single column has no gaps, so the division is avoided.
        int64_t gap = gaps > 0 ? std::max(charWidth, (room - widths) / gaps) : 4 * charWidth;
        m_columnGap = static_cast<int32_t>(gap);
        // The floor of 0.1 keeps the scale positive when the gaps alone take up the room.
        if (widths + gaps * gap > room && widths > 0)
            m_columnScale = std::max(0.1, static_cast<double>(room - gaps * gap) / static_cast<double>(widths));
    }
    // Replayed in the order received, so a wrap marker records the cursor after the cells before
    // it have been placed.
    for (const HeaderCell& cell : cells) {
        if (cell.wrapHere)
            SetWrapPosition();
        else
            WriteCell(cell.printField, cell.text.c_str(), true, cell.greyed, cell.underline);
    }
}

void DCOutput::EndHeaderRow(uint8_t rule)
{
    if (m_holdingHeader)
        FitAndDrawHeaderRow();
    // Taken while the header's font is still selected; the body style chosen next sets the spacing
    // of the rule.
    m_cursorY += GetCurrentLineHeight();
    m_cursorX = m_leftX;
    SelectStyle(eStyleBody);
    if (rule)
        DrawRule();
}

void DCOutput::StartRow(int16_t /*index*/)
{
    // The part of a table carried over counts as a table on the new page, so a following table
    // that does not fit there moves on to another.
    if (m_cursorY + GetStyleLineHeight(eStyleBody) > m_pageHeight && NewPage())
        ++m_tablesOnPage;
}

void DCOutput::EndRow(uint8_t rule)
{
    m_cursorY += GetCurrentLineHeight();
    m_cursorX = m_leftX;
    if (rule)
        DrawRule();
}

bool DCOutput::WriteCell(uint8_t printField, const char* text, bool header, bool greyed, bool underline)
{
    if (!text || !m_surface)
        return false;
    // Answers true although nothing is drawn yet. The text is copied into the queue, so the caller
    // may reuse its buffer before EndHeaderRow.
    if (m_holdingHeader && header) {
        m_headerCells.push_back({printField, text, greyed, underline, false});
        return true;
    }
    // Greyed text is drawn grey on a colour surface and struck out on any other.
    bool colour = IsColour();
    uint32_t textColour = greyed && colour ? cGreyedColour : cBlack;
    bool strikeOut = greyed && !colour;
    SelectStyle(eStyleBody, false, false, textColour, false, strikeOut);

    PrintFieldInfo field = GetPrintFieldInfo(printField);
    int32_t charWidth = m_metrics.aveCharWidth;
    // A field 12 characters wide at character width 10 takes 120 pixels; with the normal gap of 40
    // the cursor moves on by 160.
    int32_t width = static_cast<int32_t>(charWidth * static_cast<int32_t>(field.width) * m_columnScale);
    int32_t cellWidth = width + (m_columnGap < 0 ? 4 * charWidth : m_columnGap);
    // A wrap position of 0 means the row does not wrap. Otherwise a cell that would pass the page
    // edge, its gap included, starts a new line, perhaps on a new page, and continues at the wrap
    // column instead of the left margin.
    if (m_wrapPosition != 0 && m_cursorX + cellWidth > m_pageWidth) {
        EndRow(0);
        StartRow(0);
        m_cursorX = m_wrapPosition;
        // The row break measured the plain style; the cell keeps its own.
        SelectStyle(eStyleBody, false, false, textColour, false, strikeOut);
    }
    // Bold is selected after measuring, so it does not alter the column width. The underline
    // applies to header cells only.
    if (header)
        SelectStyle(eStyleBoldBody, false, underline, textColour, false, strikeOut);

    // The anchor depends on the alignment: for a start of 100 and a width of 120, left text is
    // anchored at 100, centred text at 160 and right text at 220.
    int32_t start = m_cursorX;
    bool drawn;
    switch (field.alignment) {
    case ePrintFieldRight:
        drawn = m_surface->TextOut(start + width, m_cursorY, text, eDcAlignRight | eDcAlignTop);
        break;
    case ePrintFieldCentre:
        drawn = m_surface->TextOut(start + width / 2, m_cursorY, text, eDcAlignCentre | eDcAlignTop);
        break;
    default:
        drawn = m_surface->TextOut(start, m_cursorY, text, eDcAlignLeft | eDcAlignTop);
        break;
    }
    // Moves on even when drawing failed, so the later columns keep their places.
    m_cursorX = start + cellWidth;
    return drawn;
}

// Draws one line at the cursor, then moves the cursor down a line and back to the left margin,
// whatever the alignment. It neither wraps nor changes page, and callers that place text freely,
// such as the chart code, must set both coordinates before each call.
bool DCOutput::WriteText(const char* text, uint8_t style, bool italic, uint8_t horizontalAlignment,
                         uint8_t verticalAlignment, bool verticalText)
{
    if (!m_surface || !text)
        return false;
    SelectStyle(style, italic, false, cBlack, verticalText);

    int32_t y = m_cursorY;
    uint32_t align = HorizontalAlign(horizontalAlignment);
    if (verticalAlignment == eAlignBottom) {
        align |= eDcAlignBottom;
    } else if (verticalAlignment == eAlignMiddle) {
        // Centres the text on the cursor's y: horizontal text moves up by half its height,
        // vertical text down by half its length. An 80 pixel vertical title centred on 500 is
        // anchored at 540.
        DcSize size;
        if (m_surface->GetTextExtent(text, size))
            y = verticalText ? y + size.cx / 2 : y - size.cy / 2;
    }
    bool drawn = m_surface->TextOut(m_cursorX, y, text, align);
    m_cursorY += GetCurrentLineHeight();
    m_cursorX = m_leftX;
    return drawn;
}

void DCOutput::SetWrapPosition()
{
    // The column's final place is unknown until the header has been fitted, so a marker is queued
    // in its stead.
    if (m_holdingHeader) {
        m_headerCells.push_back({0, std::string(), false, false, true});
        return;
    }
    m_wrapPosition = m_cursorX;
}

int DCOutput::GetFieldsPerLine(uint8_t printField)
{
    // Counts with the normal gap of four characters and the metrics last selected. For character
    // width 10, a field of 6 and 1900 pixels of room, 19 cells fit.
    int64_t divisor = static_cast<int64_t>(m_metrics.aveCharWidth) * (GetPrintFieldInfo(printField).width + 4);
    if (divisor == 0)
        return 0;
    return static_cast<int>((m_pageWidth - m_leftX) / divisor);
}

int DCOutput::GetLinesRemaining()
{
    int32_t height = GetStyleLineHeight(eStyleBody);
    if (height <= 0)
        return 0;
    int lines = (m_pageHeight - m_cursorY) / height;
    // Keeps back the blank line and the footer line that EndJob writes: ten lines left are
    // reported as eight.
    if (m_footer && lines > 1)
        lines -= 2;
    return lines;
}

int32_t DCOutput::GetGraphX(uint32_t value) const
{
    // Equal limits would divide by zero below. Otherwise the scale is linear: with limits 0 and
    // 20, a plot 1000 wide and its left edge at 150, value 5 lands at 400.
    if (m_graphXMax == m_graphXMin)
        return 0;
    double fraction = (static_cast<double>(value) - m_graphXMin) / (static_cast<double>(m_graphXMax) - m_graphXMin);
    return static_cast<int32_t>(fraction * m_plotWidth + m_plotLeft);
}

int32_t DCOutput::GetGraphY(uint32_t value) const
{
    if (m_graphYMax == m_graphYMin)
        return 0;
    // The extra 1 gives each value a band of its own. For limits 1 to 10 and a height of 1000, a
    // downward chart puts 1 at the top and 10 at 900 below it; an upward chart puts 1 at 100 above
    // the bottom and 10 at the top. The lowest position thus stays clear of the x axis.
    double range = static_cast<double>(m_graphYMax) - m_graphYMin + 1;
    if (m_downward)
        return static_cast<int32_t>((static_cast<double>(value) - m_graphYMin) / range * m_plotHeight + m_plotTop);
    return static_cast<int32_t>(m_plotBottom - (static_cast<double>(value) - m_graphYMin + 1) / range * m_plotHeight);
}

bool DCOutput::StartGraph(uint16_t xMin, uint16_t xMax, uint16_t yMin, uint16_t yMax, uint16_t lineCount,
                          uint8_t downward, uint8_t yLabelFormat, const char* xTitle, const char* yTitle)
{
    if (!m_surface)
        return false;
    m_graphXMin = xMin;
    m_graphXMax = xMax;
    m_graphYMin = yMin;
    m_graphYMax = yMax;
    m_downward = downward;
    // An inch has 254 tenths of a millimetre, the unit of the chart sizes below.
    m_pixelsPerTenthMmX = m_surface->GetLogPixelsX() / 254.0f;
    m_pixelsPerTenthMmY = m_surface->GetLogPixelsY() / 254.0f;
    const float hx = m_pixelsPerTenthMmX;
    const float vy = m_pixelsPerTenthMmY;

    // 200 mm wide at most; 10 mm plus 4 to 10 mm per line high.
    int32_t minHeight = static_cast<int32_t>((lineCount * 40 + 100) * vy);
    int32_t maxHeight = static_cast<int32_t>((lineCount * 100 + 100) * vy);
    int32_t maxWidth = static_cast<int32_t>(2000 * hx);

    int32_t availableWidth = 0;
    int32_t availableHeight = 0;
    // Depends on the cursor, so it must run again after a page change.
    auto measure = [&] {
        availableWidth = m_pageWidth - m_leftX - static_cast<int32_t>(300 * hx);
        availableHeight = m_pageHeight - m_cursorY - static_cast<int32_t>(50 * vy);
    };
    measure();
    // One new page is tried; a chart that does not fit there either is refused, with the page
    // already changed. No plot area has been set up then, so EndGraph must not follow.
    if (m_cursorY > m_pageHeight || availableHeight < minHeight) {
        if (!NewPage())
            return false;
        measure();
        if (m_cursorY > m_pageHeight || availableHeight < minHeight)
            return false;
    }

    m_plotHeight = std::min(availableHeight, maxHeight);
    m_plotWidth = std::min(availableWidth, maxWidth);
    int32_t leftGap = static_cast<int32_t>(100 * hx);

    m_plotTop = m_cursorY + static_cast<int32_t>(50 * vy);
    int32_t h4 = GetStyleLineHeight(eStyleBoldBody);
    // Measured last on purpose: it leaves the body font selected, which the number below is
    // measured in and the axis labels are drawn in.
    int32_t h5 = GetStyleLineHeight(eStyleBody);
    char number[32];
    std::snprintf(number, sizeof(number), "%i", static_cast<int>(yMax));
    DcSize numberSize;
    if (!m_surface->GetTextExtent(number, numberSize))
        numberSize = DcSize{};
    int32_t m = numberSize.cx;
    // The room for the y title and labels comes off the width and moves the plot right by the same
    // amount; the x labels and title come off the height. At least 20 mm remain to the right of
    // the plot, where DrawGraphLine puts the line names.
    m_plotWidth -= h4 + m;
    m_plotHeight -= h4 + h5;
    m_plotLeft = leftGap + h4 + m;
    m_plotBottom = m_plotTop + m_plotHeight;
    m_graphEndY = m_plotBottom + h4 + h5;

    m_cursorX = m_plotLeft + m_plotWidth / 2;
    m_cursorY = m_plotBottom + h4;
    WriteText(xTitle ? xTitle : "", eStyleBoldBody, false, eAlignCentre, eAlignTop, false);

    if (xMin != xMax) {
        bool any = false;
        int32_t last = 0;
        // The counter is wider than the limits: a 16-bit one could never pass an xMax of 65535,
        // and the loop would not end.
        for (uint32_t value = xMin; value <= xMax; ++value) {
            int32_t x = GetGraphX(value);
            // The first value is labelled, and after it only values more than 12 mm to the right
            // of the last label, so the numbers do not run together.
            if (any && x <= last + static_cast<int32_t>(120 * hx))
                continue;
            std::snprintf(number, sizeof(number), "%i", static_cast<int>(value));
            m_cursorX = x;
            m_cursorY = m_plotBottom;
            WriteText(number, eStyleBody, false, eAlignCentre, eAlignTop, false);
            last = x;
            any = true;
        }
    }

    m_cursorX = m_plotLeft - h4 - m - static_cast<int32_t>(3 * hx);
    m_cursorY = m_plotTop + m_plotHeight / 2;
    WriteText(yTitle ? yTitle : "", eStyleBoldBody, false, eAlignLeft, eAlignMiddle, true);

    if (yMin != yMax) {
        bool any = false;
        int32_t last = 0;
        for (uint32_t value = yMin; value <= yMax; ++value) {
            int32_t y = GetGraphY(value);
            // An upward chart's labels climb: the gap counts either way.
            if (any && std::abs(y - last) <= static_cast<int32_t>(50 * vy))
                continue;
            // Format 2 shows hundredths: 4525 becomes "45.25".
            if (yLabelFormat == 2)
                std::snprintf(number, sizeof(number), "%u.%02u", value / 100, value % 100);
            else
                std::snprintf(number, sizeof(number), "%i", static_cast<int>(value));
            m_cursorX = m_plotLeft - static_cast<int32_t>(3 * hx);
            m_cursorY = y;
            WriteText(number, eStyleBody, false, eAlignRight, eAlignMiddle, false);
            last = y;
            any = true;
        }
    }

    m_surface->MoveTo(m_plotLeft, m_plotBottom);
    m_surface->LineTo(m_plotLeft, m_plotTop);
    m_surface->MoveTo(m_plotLeft, m_plotBottom);
    m_surface->LineTo(m_plotLeft + m_plotWidth, m_plotBottom);
    // The labels have moved the cursor about; it is left below the x title, clear of the chart.
    m_cursorX = m_leftX;
    m_cursorY = m_graphEndY;
    return true;
}

void DCOutput::EndGraph()
{
    // Valid only after StartGraph answered true, which is when this position is set.
    m_cursorY = m_graphEndY;
}

void DCOutput::DrawGraphLine(const GraphLine& line)
{
    if (!m_surface || line.GetPointCount() == 0)
        return;
    DcPenHandle pen = m_surface->CreatePen(2, line.GetColour());
    if (pen == 0)
        return;
    DcPenHandle previous = m_surface->SelectPen(pen);
    const GraphPoint& first = line.GetPoint(0);
    m_surface->MoveTo(GetGraphX(first.x), GetGraphY(first.y));
    // A line of one point draws no stroke here but still gets its name.
    for (size_t i = 1; i < line.GetPointCount(); ++i) {
        const GraphPoint& point = line.GetPoint(i);
        m_surface->LineTo(GetGraphX(point.x), GetGraphY(point.y));
    }
    const GraphPoint& lastPoint = line.GetPoint(line.GetPointCount() - 1);
    // WriteText moves the cursor, so y is kept and put back; the name starts 0.3 mm right of the
    // last point and is centred on it.
    int32_t savedY = m_cursorY;
    m_cursorX = GetGraphX(lastPoint.x) + static_cast<int32_t>(3 * m_pixelsPerTenthMmX);
    m_cursorY = GetGraphY(lastPoint.y);
    WriteText(line.GetName(), eStyleSmall, false, eAlignLeft, eAlignMiddle, false);
    m_cursorY = savedY;
    // The former pen goes back before the new one is deleted, so the surface is not left drawing
    // with a deleted pen.
    if (previous != 0)
        m_surface->SelectPen(previous);
    m_surface->DeletePen(pen);
}
