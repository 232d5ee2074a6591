#pragma once
// The drawing surface on a QPainter: a printed document or a window's paint device. Fonts and
// pens are kept by handle; fonts are sized in device pixels, so a layout measured here is the
// one drawn. Texts arrive as Windows-1252 bytes.
//
// Threads: only the thread that painted first uses it (Qt paints printers and images on any
// thread).
#include "Foundation/DrawingSurface.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPoint>

#include <map>

class QPainter;
class QPaintDevice;
class QPrinter;

class QtPaintSurface : public DrawingSurface
{
public:
    // The painter must be active on the device; the printer, when given, breaks the pages.
    QtPaintSurface(QPainter& painter, QPaintDevice& device, QPrinter* printer = nullptr);

    int32_t GetLogPixelsX() override;
    int32_t GetLogPixelsY() override;
    int32_t GetHorzRes() override;
    int32_t GetVertRes() override;

    DcFontHandle CreateFont(const DcFontSpec& request) override;
    DcFontHandle SelectFont(DcFontHandle font) override;
    bool DeleteFont(DcFontHandle font) override;
    DcFontHandle GetStockFont() override { return cStockFont; }
    uint32_t SetTextColour(uint32_t colour) override;
    bool GetTextMetrics(DcTextMetrics& metrics) override;
    bool GetTextExtent(const char* text, DcSize& size) override;
    bool TextOut(int32_t x, int32_t y, const char* text, uint32_t align) override;

    DcPenHandle CreatePen(int32_t width, uint32_t colour) override;
    DcPenHandle SelectPen(DcPenHandle pen) override;
    bool DeletePen(DcPenHandle pen) override;
    bool MoveTo(int32_t x, int32_t y) override;
    bool LineTo(int32_t x, int32_t y) override;

    bool FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) override;
    bool SetBackgroundOpaque(bool opaque) override;
    uint32_t SetBackgroundColour(uint32_t colour) override;
    bool DrawText(const char* text, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t format) override;

    bool NewPage() override;

private:
    struct Font
    {
        QFont font;
        int32_t escapement;
    };
    static constexpr DcFontHandle cStockFont = 1;
    static constexpr DcPenHandle cStockPen = 2;

    static QColor ToColour(uint32_t colour);

    QPainter& m_painter;
    QPaintDevice& m_device;
    QPrinter* m_printer;
    std::map<DcFontHandle, Font> m_fonts;
    std::map<DcPenHandle, QPen> m_pens;
    DcFontHandle m_selectedFont = cStockFont;
    DcPenHandle m_selectedPen = cStockPen;
    uint32_t m_nextHandle = 10;
    uint32_t m_textColour = 0;
    bool m_backgroundOpaque = true;
    uint32_t m_backgroundColour = DcRgb(255, 255, 255);
    QPoint m_position;
};
