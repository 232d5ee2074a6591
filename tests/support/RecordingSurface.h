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

    int32_t logPixels = 254;
    int32_t horzRes = 2000;
    int32_t vertRes = 2800;
    bool newPageFails = false;

    std::vector<Text> texts;
    std::vector<Line> lines;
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
        m_fonts[m_nextHandle] = request;
        ++fontsCreated;
        return m_nextHandle++;
    }
    DcFontHandle SelectFont(DcFontHandle font) override { return SelectSurfaceHandle(m_fonts, m_selectedFont, font); }
    bool DeleteFont(DcFontHandle font) override
    {
        if (!DeleteSurfaceHandle(m_fonts, cStockFont, m_selectedFont, font))
            return false;
        ++fontsDeleted;
        return true;
    }
    DcFontHandle GetStockFont() override { return cStockFont; }
    uint32_t SetTextColour(uint32_t colour) override
    {
        uint32_t previous = m_textColour;
        m_textColour = colour;
        return previous;
    }
    bool GetTextMetrics(DcTextMetrics& metrics) override
    {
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
        size.cx = static_cast<int32_t>(std::strlen(text)) * (height / 2);
        size.cy = height;
        return true;
    }
    bool TextOut(int32_t x, int32_t y, const char* text, uint32_t align) override
    {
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
        const Pen& pen = m_pens[m_selectedPen];
        lines.push_back({pages, m_x, m_y, x, y, pen.width, pen.colour});
        m_x = x;
        m_y = y;
        return true;
    }
    bool NewPage() override
    {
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
    const Text* FindText(const std::string& text) const
    {
        for (const Text& drawn : texts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
    size_t LiveFonts() const { return m_fonts.size() - 1; }

private:
    struct Pen
    {
        int32_t width;
        uint32_t colour;
    };
    static constexpr DcFontHandle cStockFont = 1;
    static constexpr DcPenHandle cStockPen = 2;

    const DcFontSpec& Selected() { return m_fonts[m_selectedFont]; }

    std::map<DcFontHandle, DcFontSpec> m_fonts{{cStockFont, StockFontSpec()}};
    std::map<DcPenHandle, Pen> m_pens{{cStockPen, {1, 0}}};
    DcFontHandle m_selectedFont = cStockFont;
    DcPenHandle m_selectedPen = cStockPen;
    uint32_t m_nextHandle = 10;
    uint32_t m_textColour = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;

    static DcFontSpec StockFontSpec()
    {
        DcFontSpec request;
        request.height = -16;
        return request;
    }
};
