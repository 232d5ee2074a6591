#pragma once
// The one surface the core draws on: printed pages and the spectator display's window. It
// keeps the device-context model the layouts are written against: device units are pixels,
// fonts and pens are handles that are created, selected and deleted, text is placed at a
// reference point with Win32 alignment flags, and the colour is a COLORREF (red in the low
// byte). The GUI provides the Qt surfaces; tests draw on a recording one with fixed metrics.
//
// Texts are the model's Windows-1252 bytes; a surface converts them at its edge.
//
// Threads: a surface is used only by the thread that drew on it first (the printer's job
// thread, or the GUI thread for a window).
#include <cstdint>

using DcFontHandle = uint32_t; // 0: none
using DcPenHandle = uint32_t;  // 0: none

// Text alignment flags, the Win32 values.
enum DcTextAlign : uint32_t
{
    eDcAlignLeft = 0,
    eDcAlignRight = 2,
    eDcAlignCentre = 6,
    eDcAlignTop = 0,
    eDcAlignBottom = 8,
    eDcAlignBaseline = 24
};
constexpr uint32_t cDcHorizontalAlignMask = 6;

// DrawText's horizontal placement in its rectangle, the Win32 values; the text is one line at the
// rectangle's top.
enum DcDrawTextFormat : uint32_t
{
    eDcTextLeft = 0,
    eDcTextCentre = 1,
    eDcTextRight = 2
};
constexpr uint32_t cDcVerticalAlignMask = 24;

constexpr int32_t cDcWeightNormal = 400;
constexpr int32_t cDcWeightBold = 700;

struct DcFontSpec
{
    // Negative: the character height (the font's em) in pixels; positive: the cell height.
    int32_t height = 0;
    // Tenths of a degree anticlockwise; 900 writes upward.
    int32_t escapement = 0;
    int32_t weight = cDcWeightNormal;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    char face[32] = {};
};

struct DcTextMetrics
{
    int32_t height = 0; // ascent plus descent
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
};

struct DcSize
{
    int32_t cx = 0;
    int32_t cy = 0;
};

constexpr uint32_t DcRgb(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

class DrawingSurface
{
public:
    virtual ~DrawingSurface() = default;

    virtual int32_t GetLogPixelsX() = 0;
    virtual int32_t GetLogPixelsY() = 0;
    // The drawable area in pixels, its top left at (0, 0).
    virtual int32_t GetHorzRes() = 0;
    virtual int32_t GetVertRes() = 0;

    // 0 when the font cannot be made.
    virtual DcFontHandle CreateFont(const DcFontSpec& request) = 0;
    // Answers the font selected before, 0 when the handle is unknown.
    virtual DcFontHandle SelectFont(DcFontHandle font) = 0;
    // Deleting the selected font is refused (false), as a device context refuses it.
    virtual bool DeleteFont(DcFontHandle font) = 0;
    // The surface's own font, never deleted; 0 when there is none.
    virtual DcFontHandle GetStockFont() = 0;
    // Answers the colour before.
    virtual uint32_t SetTextColour(uint32_t colour) = 0;
    // Of the selected font.
    virtual bool GetTextMetrics(DcTextMetrics& metrics) = 0;
    virtual bool GetTextExtent(const char* text, DcSize& size) = 0;
    // Draws in the selected font and text colour; (x, y) is the reference point of the align
    // flags (one horizontal and one vertical flag), turned with the font's escapement.
    virtual bool TextOut(int32_t x, int32_t y, const char* text, uint32_t align) = 0;

    // A solid pen; 0 when it cannot be made.
    virtual DcPenHandle CreatePen(int32_t width, uint32_t colour) = 0;
    virtual DcPenHandle SelectPen(DcPenHandle pen) = 0;
    virtual bool DeletePen(DcPenHandle pen) = 0;
    virtual bool MoveTo(int32_t x, int32_t y) = 0;
    // A line in the selected pen from the current position, which becomes (x, y).
    virtual bool LineTo(int32_t x, int32_t y) = 0;

    // Fills left..right-1 by top..bottom-1 with a solid colour.
    virtual bool FillRect(int32_t /*left*/, int32_t /*top*/, int32_t /*right*/, int32_t /*bottom*/, uint32_t /*colour*/)
    {
        return false;
    }
    // Texts are drawn on the background colour when opaque, on what is there when not; each
    // answers the setting before.
    virtual bool SetBackgroundOpaque(bool /*opaque*/) { return false; }
    virtual uint32_t SetBackgroundColour(uint32_t /*colour*/) { return DcRgb(255, 255, 255); }
    // One line in the selected font and text colour at the rectangle's top, placed by format and
    // clipped to the rectangle.
    virtual bool DrawText(const char* /*text*/, int32_t /*left*/, int32_t /*top*/, int32_t /*right*/,
                          int32_t /*bottom*/, uint32_t /*format*/)
    {
        return false;
    }

    // A printed page ends and the next begins; a window has no pages.
    virtual bool NewPage() { return false; }
    // Repaints that rectangle of a window now; a page has nothing to repaint.
    virtual bool Redraw(int32_t /*left*/, int32_t /*top*/, int32_t /*right*/, int32_t /*bottom*/) { return false; }
};

// The device-context helpers every drawing layout uses. Missing surfaces or handles and failed
// calls are reported as internal check failures, and the helper then does nothing more.

// Makes the font and selects it in place of the one the slot held, which is deleted; the slot
// then holds the new font.
void SelectDcFont(DrawingSurface* surface, DcFontHandle& slot, int points, const char* face, uint32_t textColour,
                  bool bold, bool italic, bool underline, bool vertical, bool strikeOut);
// Puts the surface's stock font back and deletes the slot's font; the slot becomes empty.
void ReleaseDcFont(DrawingSurface* surface, DcFontHandle& slot);
// -(points * vertical pixels per inch / 72), rounded half away from zero.
int32_t PointsToFontHeight(DrawingSurface* surface, int points);
void RedrawDcRect(DrawingSurface* surface, int32_t left, int32_t top, int32_t right, int32_t bottom);
