#include "DisplayOutput/DisplayOutput.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/PrintField.h"
#include "Model/Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
struct TitleLayout
{
    int32_t height;
    int32_t fontSize;
};
constexpr TitleLayout cTitleLayouts[3] = {{0, 0}, {40, 20}, {98, 72}};
constexpr uint32_t cWhite = RGBColour(255, 255, 255);
constexpr uint32_t cBlack = RGBColour(0, 0, 0);
constexpr int32_t cGridInset = 5;
constexpr int32_t cTitleInset = 20;
constexpr int32_t cBottomInset = 10;
constexpr int32_t cDesignWidth = 640;

int32_t Round(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

uint32_t ToDrawTextFormat(int alignment)
{
    switch (alignment) {
    case 1:
        return eDcTextRight;
    case 2:
        return eDcTextCentre;
    default:
        return eDcTextLeft;
    }
}
} // namespace

void GetDisplayColumnHeading(uint8_t code, uint16_t bestNLaps, uint8_t consecLaps, char* text, size_t size)
{
    if (code == 7 || code == 11 || code == 18)
        std::snprintf(text, size, "Best%i", bestNLaps);
    else if (code == 17)
        std::snprintf(text, size, "Best%i", consecLaps);
    else
        std::snprintf(text, size, "%s", GetPrintFieldName(code));
}

DisplayOutput::DisplayOutput(Settings& settings, std::function<void()> frameBegun)
    : m_settings(settings), m_frameBegun(std::move(frameBegun)),
      m_pDisplayGrid(std::make_unique<DisplayGrid>(100, 5, 630, 400, 11, 4, 33, 90))
{
    SetHeaderFont(20);
    SetBodyFont(20);
}

DisplayOutput::~DisplayOutput()
{
    ReleaseDevice();
}

void DisplayOutput::SetDeviceName(const char* name)
{
    MutexLock lock(m_mutex);
    std::snprintf(m_deviceName, sizeof(m_deviceName), "%s", name ? name : "");
}

int32_t DisplayOutput::GetContentWidth() const
{
    return std::max(0, m_width - m_leftMargin - m_rightMargin);
}

int32_t DisplayOutput::GetContentHeight() const
{
    return std::max(0, m_height - m_topMargin - m_bottomMargin);
}

int32_t DisplayOutput::GetDisplayWidth()
{
    MutexLock lock(m_mutex);
    if (FrameOpen())
        return GetContentWidth();
    if (!OpenDevice(false))
        return cDesignWidth;
    int32_t width = GetContentWidth();
    ReleaseDevice();
    return width;
}

void DisplayOutput::SetLayout(uint8_t layout)
{
    if (layout > 2)
        return;
    m_layout = layout;
    m_titleFont = FontInfo(Round(cTitleLayouts[layout].fontSize * m_scale), "Arial", cBlack, true, false);
    m_titleHeight = Round(cTitleLayouts[layout].height * m_scale);
}

void DisplayOutput::SetScale(double scale)
{
    m_scale = std::max(scale, 0.1);
    SetLayout(m_layout);
}

void DisplayOutput::SetHeaderFont(int32_t size)
{
    m_pDisplayGrid->SetHeaderFont(FontInfo(size, "Arial", cBlack, true, false));
}

void DisplayOutput::SetBodyFont(int32_t size)
{
    m_pDisplayGrid->SetBodyFont(FontInfo(size, "Arial", RGBColour(255, 0, 0), false, false));
}

void DisplayOutput::SetRowHeight(int32_t pixels)
{
    m_pDisplayGrid->SetRowHeight(pixels);
}

bool DisplayOutput::OpenDevice(bool withPage)
{
    KVT_ASSERT(m_device == nullptr);
    if (m_deviceName[0] == 0) {
        KVT_ASSERT(false);
        return false;
    }
    ReleaseDevice();
    std::shared_ptr<DisplayDevices> devices = GetDisplayDevices();
    m_device = devices ? devices->Open(m_deviceName) : nullptr;
    if (!m_device) {
        DebugLog("Failed to create Spectator Display Device Context");
        return false;
    }
    if (withPage) {
        m_page = m_device->CreatePage();
        if (!m_page) {
            DebugLog("Failed to create Compatible Spectator Display Bitmap");
            m_device.reset();
            return false;
        }
    }

    m_height = m_device->GetVertRes();
    m_width = m_device->GetHorzRes();
    m_leftMargin = m_settings.GetSpectatorDisplayLeftMargin();
    m_rightMargin = m_settings.GetSpectatorDisplayRightMargin();
    m_topMargin = m_settings.GetSpectatorDisplayTopMargin();
    m_bottomMargin = m_settings.GetSpectatorDisplayBottomMargin();

    int32_t contentWidth = GetContentWidth();
    if (contentWidth > 0) {
        double factor = static_cast<double>(contentWidth) / cDesignWidth;
        m_bottomFont.size = Round(16 * factor);
        m_bottomBoxHeight = Round(26 * factor);
    }
    int32_t gridTop = m_topMargin + m_titleHeight + 2;
    m_pDisplayGrid->SetTop(gridTop);
    m_pDisplayGrid->SetLeft(m_leftMargin + cGridInset);
    m_pDisplayGrid->SetHeight(m_height - gridTop - GetBottomBoxesHeight() - m_bottomMargin);
    m_pDisplayGrid->SetWidth(contentWidth - 2 * cGridInset);
    if (m_page)
        m_pDisplayGrid->SetDeviceContext(m_page.get());
    return true;
}

void DisplayOutput::ReleaseDevice()
{
    m_pDisplayGrid->SetDeviceContext(nullptr);
    if (m_page && m_font)
        ReleaseDcFont(m_page.get(), m_font);
    m_font = 0;
    m_page.reset();
    m_device.reset();
}

void DisplayOutput::ClearContentArea()
{
    m_page->FillRect(m_leftMargin, m_topMargin, m_width - m_rightMargin, m_height - m_bottomMargin, cWhite);
}

bool DisplayOutput::BeginFrame()
{
    if (!m_pDisplayGrid)
        return false;
    if (m_mutex.Lock() != 0)
        return false;
    bool opened = false;
    try {
        opened = OpenDevice(true);
        if (opened) {
            ClearContentArea();
            if (m_frameBegun)
                m_frameBegun();
        }
    } catch (KVTException&) {
        opened = false;
    }
    if (!opened) {
        ReleaseDevice();
        m_mutex.Unlock();
    }
    return opened;
}

void DisplayOutput::EndFrame()
{
    if (!KVT_ASSERT(FrameOpen()))
        return;
    m_device->Present(*m_page, m_leftMargin, m_topMargin, GetContentWidth(), GetContentHeight());
    ReleaseDevice();
    m_mutex.Unlock();
}

void DisplayOutput::DrawTitle(const char* text, int alignment)
{
    if (!text)
        return;
    MutexLock lock(m_mutex);
    if (!FrameOpen())
        return;
    int32_t left = m_leftMargin + cTitleInset;
    int32_t top = m_topMargin + 2;
    int32_t right = m_width - m_rightMargin - cTitleInset;
    int32_t bottom = top + m_titleHeight;
    if (left >= right || m_titleHeight == 0)
        return;
    bool opaque = m_page->SetBackgroundOpaque(true);
    uint32_t background = m_page->SetBackgroundColour(cWhite);
    SelectDcFont(m_page.get(), m_font, m_titleFont.size, m_titleFont.faceName, m_titleFont.colour,
                 m_titleFont.bold != 0, m_titleFont.italic != 0, false, false, false);
    bool retVal = m_page->DrawText(text, left, top, right, bottom, ToDrawTextFormat(alignment));
    KVT_ASSERT(retVal);
    RedrawDcRect(m_page.get(), left, top, right, bottom);
    m_page->SetBackgroundOpaque(opaque);
    m_page->SetBackgroundColour(background);
}

void DisplayOutput::EnableBottomBox(int box)
{
    if (box == 0 || box == 1)
        m_bottomBoxEnabled[box] = true;
}

int32_t DisplayOutput::GetBottomBoxesHeight() const
{
    int32_t height = 0;
    for (bool enabled : m_bottomBoxEnabled)
        if (enabled)
            height += m_bottomBoxHeight;
    return height > 0 ? height + 2 : 0;
}

void DisplayOutput::DrawBottomText(int box, const char* text)
{
    if ((box != 0 && box != 1) || !m_bottomBoxEnabled[box] || !text || !text[0])
        return;
    MutexLock lock(m_mutex);
    if (!FrameOpen())
        return;
    int32_t bottom = m_height - m_bottomMargin;
    if (box == 0 && m_bottomBoxEnabled[1])
        bottom -= m_bottomBoxHeight;
    int32_t top = bottom - m_bottomBoxHeight;
    int32_t left = m_leftMargin + cBottomInset;
    int32_t right = m_width - m_rightMargin - cBottomInset;
    if (left >= right || top >= bottom)
        return;
    bool opaque = m_page->SetBackgroundOpaque(true);
    uint32_t background = m_page->SetBackgroundColour(cWhite);
    SelectDcFont(m_page.get(), m_font, m_bottomFont.size, m_bottomFont.faceName, m_bottomFont.colour,
                 m_bottomFont.bold != 0, m_bottomFont.italic != 0, false, false, false);
    bool retVal = m_page->DrawText(text, left, top, right, bottom, eDcTextLeft);
    KVT_ASSERT(retVal);
    RedrawDcRect(m_page.get(), left, top, right, bottom);
    m_page->SetBackgroundOpaque(opaque);
    m_page->SetBackgroundColour(background);
}

void DisplayOutput::StartTable(const uint8_t* codes, int count, int sortField, int rows, uint8_t consecLaps)
{
    KVT_ASSERT_MSG(FrameOpen(), "m_hDeviceContext != NULL");
    count = std::clamp(count, 0, static_cast<int>(cMaxNoCols));
    m_currentColumn = 0;
    m_currentRow = m_pDisplayGrid->GetFixedRows();
    m_pDisplayGrid->Clear();
    m_pDisplayGrid->SetRowCount(rows);
    if (!FrameOpen())
        return;

    m_pDisplayGrid->SetColumnCount(count);
    int sortColumn = -1;
    for (int j = 0; j < count && sortColumn < 0; ++j)
        if (codes[j] == sortField)
            sortColumn = j;
    m_pDisplayGrid->SetSortColumn(sortColumn);
    uint16_t bestNLaps = m_settings.GetLapCntToAveForBestNLaps();
    for (int j = 0; j < count; ++j) {
        if (codes[j] >= ePrintFieldCount)
            continue;
        m_pDisplayGrid->SelectCellFont(0, j);
        DcTextMetrics metrics;
        m_page->GetTextMetrics(metrics);
        PrintFieldInfo info = GetPrintFieldInfo(codes[j]);
        m_pDisplayGrid->SetColumnWidth(j, static_cast<int32_t>(info.width) * metrics.aveCharWidth);
        m_pDisplayGrid->SetColumnColour(j, info.colour);
        char heading[32];
        GetDisplayColumnHeading(codes[j], bestNLaps, consecLaps, heading, sizeof(heading));
        m_pDisplayGrid->SetCellText(0, j, heading);
    }
}

void DisplayOutput::StartRow(uint32_t colour)
{
    KVT_ASSERT_MSG(FrameOpen(), "m_hDeviceContext != NULL");
    if (colour != cDefaultRowColour)
        m_pDisplayGrid->SetRowColour(m_currentRow, colour);
}

void DisplayOutput::AddCell(const char* text)
{
    KVT_ASSERT_MSG(FrameOpen(), "m_hDeviceContext != NULL");
    if (FrameOpen())
        m_pDisplayGrid->SetCellText(m_currentRow, m_currentColumn, text);
    ++m_currentColumn;
}

void DisplayOutput::EndRow()
{
    m_currentColumn = 0;
    ++m_currentRow;
}

void DisplayOutput::EndTable()
{
    if (FrameOpen())
        m_pDisplayGrid->Redraw();
}

bool DisplayOutput::FlipPageIfDue()
{
    MutexLock lock(m_mutex);
    try {
        return m_pDisplayGrid->FlipPageIfDue();
    } catch (KVTException&) {
        return false;
    }
}

void DisplayOutput::DrawSplash()
{
    MutexLock lock(m_mutex);
    if (!OpenDevice(true)) {
        ReleaseDevice();
        throw KVTException(cCouldNotOpenCode);
    }
    DrawingSurface* page = m_page.get();
    ClearContentArea();
    bool opaque = page->SetBackgroundOpaque(false);

    int32_t x = m_leftMargin + 25;
    int32_t y = m_topMargin + 5;
    struct Layer
    {
        int32_t dx;
        int32_t dy;
        uint32_t colour;
    };
    const Layer logo[] = {{8, 0, RGBColour(0, 0, 255)}, {3, 5, cWhite}, {0, 8, RGBColour(255, 0, 0)}};
    for (const Layer& layer : logo) {
        SelectDcFont(page, m_font, 72, "Arial Black", layer.colour, false, false, false, false, false);
        bool success = page->TextOut(x + layer.dx, y + layer.dy, "ZORVEL", eDcAlignLeft | eDcAlignTop);
        KVT_ASSERT(success);
    }
    SelectDcFont(page, m_font, 28, "Arial", cBlack, true, false, false, false, false);
    bool success = page->TextOut(x + 55, y + 140, "RACE TIMING SOFTWARE", eDcAlignLeft | eDcAlignTop);
    KVT_ASSERT(success);
    SelectDcFont(page, m_font, 26, "Arial", RGBColour(0, 0, 255), true, true, false, false, false);
    success = page->TextOut(x + 85, y + 210, "For RC model car clubs", eDcAlignLeft | eDcAlignTop);
    KVT_ASSERT(success);

    RedrawDcRect(page, 0, 0, m_width, m_height);
    page->SetBackgroundOpaque(opaque);
    m_device->Present(*page, m_leftMargin, m_topMargin, GetContentWidth(), GetContentHeight());
    ReleaseDevice();
}
