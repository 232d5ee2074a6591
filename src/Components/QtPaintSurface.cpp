/*
 * Draws on a QPainter while keeping the selected font and pen, the colours and the current point
 * in its own members. Each text or line sets the painter up from them between save and restore, so
 * nothing set for one call leaks into the next. Fonts and pens are made first, then selected by
 * handle and looked up again at each use. Drawing needs an active painter and returns false
 * without one; measuring needs only the device.
 */
#include "Components/QtPaintSurface.h"

#include "Components/TextCodec.h"
#include "Foundation/SurfaceHandles.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <cstdlib>

QtPaintSurface::QtPaintSurface(QPainter& painter, QPaintDevice& device, QPrinter* printer)
    : m_painter(painter), m_device(device), m_printer(printer)
{
    // The stand-in for the system font: 12 points of the default sans face.
    QFont stock;
    // 12 points are a sixth of an inch, so 96 dpi gives 16 pixels and 600 dpi gives 100.
    stock.setPixelSize(std::max(1, device.logicalDpiY() / 6));
    // Both stock entries must exist from the start, as they are what is selected until a caller
    // selects something else.
    m_fonts[cStockFont] = {stock, 0};
    m_pens[cStockPen] = QPen(Qt::black, 1);
}

QColor QtPaintSurface::ToColour(uint32_t colour)
{
    // Red is in the lowest byte, so 0x0000FF is pure red; Qt's own packed colours have blue there.
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int32_t QtPaintSurface::GetLogPixelsX()
{
    return m_device.logicalDpiX();
}

int32_t QtPaintSurface::GetLogPixelsY()
{
    return m_device.logicalDpiY();
}

int32_t QtPaintSurface::GetHorzRes()
{
    return m_device.width();
}

int32_t QtPaintSurface::GetVertRes()
{
    return m_device.height();
}

DcFontHandle QtPaintSurface::CreateFont(const DcFontSpec& request)
{
    QFont font(FromWindows1252(request.face));
    // A negative height is the em; a positive one the cell, of which the em is about 7/8.
    int pixels = request.height < 0 ? -request.height : request.height * 7 / 8;
    // Heights of 0 and 1 both come to 0 here (1 * 7 / 8 is 0), and Qt refuses a pixel size below
    // 1.
    font.setPixelSize(std::max(1, pixels));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(request.weight, 100, 900)));
    font.setItalic(request.italic);
    font.setUnderline(request.underline);
    font.setStrikeOut(request.strikeOut);
    // Fonts and pens draw on one counter that starts above the stock handles, so a font and a pen
    // never share a number.
    DcFontHandle handle = m_nextHandle++;
    m_fonts[handle] = {font, request.escapement};
    return handle;
}

DcFontHandle QtPaintSurface::SelectFont(DcFontHandle font)
{
    return SelectSurfaceHandle(m_fonts, m_selectedFont, font);
}

bool QtPaintSurface::DeleteFont(DcFontHandle font)
{
    return DeleteSurfaceHandle(m_fonts, cStockFont, m_selectedFont, font);
}

uint32_t QtPaintSurface::SetTextColour(uint32_t colour)
{
    uint32_t previous = m_textColour;
    m_textColour = colour;
    return previous;
}

bool QtPaintSurface::GetTextMetrics(DcTextMetrics& metrics)
{
    QFontMetrics fm(m_fonts[m_selectedFont].font, &m_device);
    metrics.ascent = fm.ascent();
    metrics.descent = fm.descent();
    metrics.height = metrics.ascent + metrics.descent;
    metrics.externalLeading = std::max(0, fm.leading());
    metrics.aveCharWidth = fm.averageCharWidth();
    return true;
}

bool QtPaintSurface::GetTextExtent(const char* text, DcSize& size)
{
    if (!text)
        return false;
    // This is the width TextOut aligns by, taken along the line of text: a font's escapement does
    // not change it.
    QFontMetrics fm(m_fonts[m_selectedFont].font, &m_device);
    size.cx = fm.horizontalAdvance(FromWindows1252(text));
    size.cy = fm.height();
    return true;
}

bool QtPaintSurface::TextOut(int32_t x, int32_t y, const char* text, uint32_t align)
{
    if (!text || !m_painter.isActive())
        return false;
    const Font& font = m_fonts[m_selectedFont];
    QString string = FromWindows1252(text);
    QFontMetrics fm(font.font, &m_device);
    int width = fm.horizontalAdvance(string);
    int dx = 0;
    // The offsets are relative to the reference point: a text 100 pixels wide starts at -100 for
    // right, -50 for centre and 0 otherwise.
    switch (align & cDcHorizontalAlignMask) {
    case eDcAlignRight:
        dx = -width;
        break;
    case eDcAlignCentre:
        dx = -width / 2;
        break;
    }
    // Qt draws from the baseline, so top alignment moves the text down by the ascent. With ascent
    // 12 and descent 3, dy is 12 for top, -3 for bottom and 0 for baseline.
    int dy = fm.ascent();
    if ((align & cDcVerticalAlignMask) == eDcAlignBottom)
        dy = -fm.descent();
    else if ((align & cDcVerticalAlignMask) == eDcAlignBaseline)
        dy = 0;

    m_painter.save();
    m_painter.setFont(font.font);
    m_painter.setPen(ToColour(m_textColour));
    // Moving the origin to the reference point before rotating makes the text turn about that
    // point, with its alignment offsets turned along with it.
    m_painter.translate(x, y);
    // Escapement counts tenths of a degree anticlockwise, while Qt turns clockwise for positive
    // angles: 900 becomes -90, a text that reads upwards.
    if (font.escapement != 0)
        m_painter.rotate(-font.escapement / 10.0);
    m_painter.drawText(QPoint(dx, dy), string);
    m_painter.restore();
    return true;
}

DcPenHandle QtPaintSurface::CreatePen(int32_t width, uint32_t colour)
{
    DcPenHandle handle = m_nextHandle++;
    m_pens[handle] = QPen(ToColour(colour), std::max(1, width), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    return handle;
}

DcPenHandle QtPaintSurface::SelectPen(DcPenHandle pen)
{
    return SelectSurfaceHandle(m_pens, m_selectedPen, pen);
}

bool QtPaintSurface::DeletePen(DcPenHandle pen)
{
    return DeleteSurfaceHandle(m_pens, cStockPen, m_selectedPen, pen);
}

bool QtPaintSurface::MoveTo(int32_t x, int32_t y)
{
    m_position = QPoint(x, y);
    return true;
}

bool QtPaintSurface::LineTo(int32_t x, int32_t y)
{
    if (!m_painter.isActive())
        return false;
    QPoint to(x, y);
    m_painter.save();
    m_painter.setPen(m_pens[m_selectedPen]);
    m_painter.drawLine(m_position, to);
    m_painter.restore();
    // The end becomes the next start, so one MoveTo and several LineTo calls draw a connected
    // line.
    m_position = to;
    return true;
}

bool QtPaintSurface::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour)
{
    if (!m_painter.isActive())
        return false;
    // The right and bottom edges are left out: 10 to 20 fills pixels 10 to 19, so adjoining
    // rectangles do not overlap. An empty or reversed one draws nothing and still succeeds.
    if (right > left && bottom > top)
        m_painter.fillRect(QRect(left, top, right - left, bottom - top), ToColour(colour));
    return true;
}

bool QtPaintSurface::SetBackgroundOpaque(bool opaque)
{
    bool previous = m_backgroundOpaque;
    m_backgroundOpaque = opaque;
    return previous;
}

uint32_t QtPaintSurface::SetBackgroundColour(uint32_t colour)
{
    uint32_t previous = m_backgroundColour;
    m_backgroundColour = colour;
    return previous;
}

bool QtPaintSurface::DrawText(const char* text, int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t format)
{
    if (!text || !m_painter.isActive())
        return false;
    if (right <= left || bottom <= top)
        return true;
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    switch (format & 3) {
    case eDcTextRight:
        flags |= Qt::AlignRight;
        break;
    case eDcTextCentre:
        flags |= Qt::AlignHCenter;
        break;
    default:
        flags |= Qt::AlignLeft;
        break;
    }
    QRect box(left, top, right - left, bottom - top);
    m_painter.save();
    m_painter.setFont(m_fonts[m_selectedFont].font);
    m_painter.setPen(ToColour(m_textColour));
    // A text too long for its box is cut at the edge instead of running into what is beside it.
    m_painter.setClipRect(box);
    if (m_backgroundOpaque) {
        m_painter.setBackgroundMode(Qt::OpaqueMode);
        m_painter.setBackground(ToColour(m_backgroundColour));
    } else {
        m_painter.setBackgroundMode(Qt::TransparentMode);
    }
    m_painter.drawText(box, flags, FromWindows1252(text));
    m_painter.restore();
    return true;
}

bool QtPaintSurface::NewPage()
{
    return m_printer && m_printer->newPage();
}
