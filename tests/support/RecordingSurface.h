/*
 * Keeps the selected font, pen, colours and position like a device context, and turns each drawing
 * call into an entry in a public list. An entry copies the state in force at that moment, so later
 * selections or deletions leave it unchanged. Callers therefore create and select before they
 * draw, and tests read the lists, counters and Find methods afterwards. Nothing is rendered or
 * clipped.
 */
#pragma once
// A drawing surface with fixed metrics that records what is drawn on it, page by page.
//
// 254 pixels per inch, so one pixel is 0.1 mm; the page is 2000 x 2800 pixels unless a test
// sets another. A font's character height is its height; its ascent is 4/5 of that, its
// external leading 1/10 and its average character width 1/2; every character is that wide.
#include "Foundation/DrawingSurface.h"
#include "Foundation/SurfaceHandles.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class RecordingSurface : public DrawingSurface
{
public:
    struct Text
    {
        int page;
        int32_t x;
        int32_t y;
        // An owned copy, so the caller may reuse its buffer after drawing.
        std::string text;
        uint32_t align;
        DcFontSpec font;
        uint32_t colour;
    };
    struct Line
    {
        int page;
        int32_t x1;
        int32_t y1;
        int32_t x2;
        int32_t y2;
        int32_t penWidth;
        uint32_t penColour;
    };

    struct Rect
    {
        int page;
        int32_t left;
        int32_t top;
        int32_t right;
        int32_t bottom;
        uint32_t colour; // the fill's; 0 for a redraw
        // Compares the page as well, so equal rectangles on different pages differ.
        bool operator==(const Rect&) const = default;
    };
    // A text drawn into a rectangle.
    struct BoxText
    {
        int page;
        Rect box;
        std::string text;
        uint32_t format;
        DcFontSpec font;
        uint32_t colour;
        bool opaque;
        uint32_t background;
    };

    int32_t logPixels = 254;
    int32_t horzRes = 2000;
    int32_t vertRes = 2800;
    // Set by a test to make NewPage report failure.
    bool newPageFails = false;

    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<Rect> fills;
    std::vector<BoxText> boxTexts;
    std::vector<Rect> redraws;
    // Both the count of pages and the number of the current one, starting at 1; every recorded
    // entry is stamped with it.
    int pages = 1;
    int fontsCreated = 0;
    int fontsDeleted = 0;
    int pensDeleted = 0;

    int32_t GetLogPixelsX() override { return logPixels; }
    int32_t GetLogPixelsY() override { return logPixels; }
    int32_t GetHorzRes() override { return horzRes; }
    int32_t GetVertRes() override { return vertRes; }

    DcFontHandle CreateFont(const DcFontSpec& request) override
    {
        // Creating a font does not select it; drawing goes on with the old one until SelectFont is
        // called.
        m_fonts[m_nextHandle] = request;
        ++fontsCreated;
        return m_nextHandle++;
    }
    DcFontHandle SelectFont(DcFontHandle font) override { return SelectSurfaceHandle(m_fonts, m_selectedFont, font); }
    bool DeleteFont(DcFontHandle font) override
    {
        // The stock and selected handles go along for the helper's decision, and only a deletion
        // it reports as successful is counted.
        if (!DeleteSurfaceHandle(m_fonts, cStockFont, m_selectedFont, font))
            return false;
        ++fontsDeleted;
        return true;
    }
    DcFontHandle GetStockFont() override { return cStockFont; }
    // Returns the colour replaced, so a caller can put it back.
    uint32_t SetTextColour(uint32_t colour) override
    {
        uint32_t previous = m_textColour;
        m_textColour = colour;
        return previous;
    }
    bool GetTextMetrics(DcTextMetrics& metrics) override
    {
        // Heights may be negative, as the stock font's -16 is, so the size is taken without its
        // sign. For 16 the integer divisions give ascent 12, external leading 1 and average width
        // 8; descent is the remainder, 4, so that ascent and descent add up to the height.
        int32_t height = std::abs(Selected().height);
        metrics.height = height;
        metrics.ascent = height * 4 / 5;
        metrics.descent = height - metrics.ascent;
        metrics.externalLeading = height / 10;
        metrics.aveCharWidth = height / 2;
        return true;
    }
    bool GetTextExtent(const char* text, DcSize& size) override
    {
        int32_t height = std::abs(Selected().height);
        // Counts bytes, not characters, so a multi-byte character is as wide as its bytes
        // together. Three bytes at height 16 measure 24 by 16.
        size.cx = static_cast<int32_t>(std::strlen(text)) * (height / 2);
        size.cy = height;
        return true;
    }
    bool TextOut(int32_t x, int32_t y, const char* text, uint32_t align) override
    {
        // The position is stored as passed; align is recorded but not applied to it.
        texts.push_back({pages, x, y, text, align, Selected(), m_textColour});
        return true;
    }

    DcPenHandle CreatePen(int32_t width, uint32_t colour) override
    {
        m_pens[m_nextHandle] = {width, colour};
        return m_nextHandle++;
    }
    DcPenHandle SelectPen(DcPenHandle pen) override { return SelectSurfaceHandle(m_pens, m_selectedPen, pen); }
    bool DeletePen(DcPenHandle pen) override
    {
        if (!DeleteSurfaceHandle(m_pens, cStockPen, m_selectedPen, pen))
            return false;
        ++pensDeleted;
        return true;
    }
    bool MoveTo(int32_t x, int32_t y) override
    {
        m_x = x;
        m_y = y;
        return true;
    }
    bool LineTo(int32_t x, int32_t y) override
    {
        // Relies on m_selectedPen being a key of m_pens, because operator[] would otherwise insert
        // an empty pen.
        const Pen& pen = m_pens[m_selectedPen];
        lines.push_back({pages, m_x, m_y, x, y, pen.width, pen.colour});
        // The end becomes the next start: MoveTo(0, 0), LineTo(10, 0), LineTo(10, 5) records a
        // second line from (10, 0) to (10, 5).
        m_x = x;
        m_y = y;
        return true;
    }
    bool FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) override
    {
        fills.push_back({pages, left, top, right, bottom, colour});
        return true;
    }
    // The result is the previous mode, not success.
    bool SetBackgroundOpaque(bool opaque) override
    {
        bool previous = m_opaque;
        m_opaque = opaque;
        return previous;
    }
    uint32_t SetBackgroundColour(uint32_t colour) override
    {
        uint32_t previous = m_background;
        m_background = colour;
        return previous;
    }
    bool DrawText(const char* text, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t format) override
    {
        // The page is stored twice, in the entry and in its box; the box's colour stays 0 because
        // the text colour has its own field.
        boxTexts.push_back({pages,
                            {pages, left, top, right, bottom, 0},
                            text,
                            format,
                            Selected(),
                            m_textColour,
                            m_opaque,
                            m_background});
        return true;
    }
    bool Redraw(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        redraws.push_back({pages, left, top, right, bottom, 0});
        return true;
    }
    bool NewPage() override
    {
        // On failure the page number stays, so anything drawn afterwards is recorded on the old
        // page.
        if (newPageFails)
            return false;
        ++pages;
        return true;
    }

    // The texts drawn, in order.
    std::vector<std::string> TextStrings() const
    {
        std::vector<std::string> out;
        for (const Text& text : texts)
            out.push_back(text.text);
        return out;
    }
    // Finds the first exact match, or nullptr. The pointer goes into texts, so a later TextOut may
    // invalidate it.
    const Text* FindText(const std::string& text) const
    {
        for (const Text& drawn : texts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
    const BoxText* FindBoxText(const std::string& text) const
    {
        for (const BoxText& drawn : boxTexts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
    // Leaves out the stock font, which is in the map from the start; with two more fonts stored
    // the answer is 2.
    size_t LiveFonts() const { return m_fonts.size() - 1; }

private:
    struct Pen
    {
        int32_t width;
        uint32_t colour;
    };
    static constexpr DcFontHandle cStockFont = 1;
    static constexpr DcPenHandle cStockPen = 2;

    // Needs m_selectedFont to be a key of m_fonts; a missing one would be inserted and change
    // LiveFonts.
    const DcFontSpec& Selected() { return m_fonts[m_selectedFont]; }

    std::map<DcFontHandle, DcFontSpec> m_fonts{{cStockFont, StockFontSpec()}};
    std::map<DcPenHandle, Pen> m_pens{{cStockPen, {1, 0}}};
    DcFontHandle m_selectedFont = cStockFont;
    DcPenHandle m_selectedPen = cStockPen;
    // Shared by fonts and pens, so no number is given out twice, and it starts above the stock
    // handles 1 and 2.
    uint32_t m_nextHandle = 10;
    uint32_t m_textColour = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
    bool m_opaque = true;
    uint32_t m_background = DcRgb(255, 255, 255);

    static DcFontSpec StockFontSpec()
    {
        DcFontSpec request;
        request.height = -16;
        return request;
    }
};
