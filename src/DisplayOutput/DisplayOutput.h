#pragma once
// One page on the spectator display: a title line (texts at the left and the right), a table (the
// DisplayGrid) and up to two text boxes at the bottom. Each frame opens the display named by the
// device name, composes the whole page off-screen at the display's resolution, shows the content
// area (the display less the margins from the settings) in one go and releases the display again;
// a display that cannot be opened skips the frame and is only traced. Sizes follow the display's
// resolution, the margins and a scale that the controller sets. The output also draws a fixed
// test page.
//
// Threads: "DisplayOutputDeviceMutex" guards everything and is held from BeginFrame to EndFrame,
// so one thread draws a frame at a time; the drawing calls take it again inside the frame. A
// controller's own mutex is always taken before it.
#include "Debugging/Mutex.h"
#include "DisplayOutput/DisplayDevice.h"
#include "DisplayOutput/DisplayGrid.h"
#include "Foundation/FontInfo.h"

#include <cstdint>
#include <functional>
#include <memory>

class Settings;

class DisplayOutput
{
public:
    static constexpr uint32_t cDefaultRowColour = 0xFFFFFFFF;
    static constexpr size_t cMaxDeviceName = 1024;
    static constexpr uint8_t cCouldNotOpenCode = 50;

    // frameBegun runs at the start of every frame drawn (the program starts the refresher there).
    explicit DisplayOutput(Settings& settings, std::function<void()> frameBegun = {});
    ~DisplayOutput();
    DisplayOutput(const DisplayOutput&) = delete;
    DisplayOutput& operator=(const DisplayOutput&) = delete;

    void SetDeviceName(const char* name);
    // The content width of the display, 640 when it cannot be opened.
    int32_t GetDisplayWidth();
    // 0 (no title), 1 (practice) or 2 (race); other values are ignored.
    void SetLayout(uint8_t layout);
    // At least 0.1; applied to the title.
    void SetScale(double scale);
    void SetHeaderFont(int32_t size);
    void SetBodyFont(int32_t size);
    void SetRowHeight(int32_t pixels);

    // True with the frame open and the mutex held; false when the display cannot be opened.
    bool BeginFrame();
    // Shows the content area and releases the display and the mutex.
    void EndFrame();
    // alignment 0 left, 1 right, 2 centred.
    void DrawTitle(const char* text, int alignment);
    // Box 1 is the lowest, box 0 above it.
    void EnableBottomBox(int box);
    void DrawBottomText(int box, const char* text);
    int32_t GetBottomBoxesHeight() const;
    // codes are print-field numbers; the sort field's column is underlined.
    // consecLaps names the best-consecutive-laps column ("Best3").
    void StartTable(const uint8_t* codes, int count, int sortField, int rows, uint8_t consecLaps = 0);
    // cDefaultRowColour keeps the body font's colour.
    void StartRow(uint32_t colour);
    void AddCell(const char* text);
    void EndRow();
    void EndTable();
    bool FlipPageIfDue();
    // The test page; KVTException code 50 when the display cannot be opened.
    void DrawSplash();

    // The frame's sizes; the display's resolution is read when a frame opens.
    int32_t GetContentWidth() const;
    int32_t GetContentHeight() const;
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    uint8_t GetLayout() const { return m_layout; }
    double GetScale() const { return m_scale; }
    int32_t GetTitleHeight() const { return m_titleHeight; }
    const FontInfo& GetTitleFont() const { return m_titleFont; }
    const FontInfo& GetBottomFont() const { return m_bottomFont; }
    int32_t GetBottomBoxHeight() const { return m_bottomBoxHeight; }
    const char* GetDeviceName() const { return m_deviceName; }
    const DisplayGrid& GetGrid() const { return *m_pDisplayGrid; }
    Mutex& GetMutex() { return m_mutex; }

private:
    bool OpenDevice(bool withPage);
    void ReleaseDevice();
    void ClearContentArea();
    bool FrameOpen() const { return m_page != nullptr; }

    Settings& m_settings;
    std::function<void()> m_frameBegun;
    std::unique_ptr<DisplayDevice> m_device;
    std::unique_ptr<DrawingSurface> m_page;
    Mutex m_mutex{"DisplayOutputDeviceMutex", true};
    DcFontHandle m_font = 0;
    char m_deviceName[cMaxDeviceName + 1] = {};
    std::unique_ptr<DisplayGrid> m_pDisplayGrid;
    int32_t m_height = 480;
    int32_t m_width = 640;
    int32_t m_leftMargin = 0;
    int32_t m_rightMargin = 0;
    int32_t m_topMargin = 0;
    int32_t m_bottomMargin = 0;
    int32_t m_currentRow = 0;
    int32_t m_currentColumn = 0;
    uint8_t m_layout = 2;
    FontInfo m_titleFont;
    int32_t m_titleHeight = 98;
    double m_scale = 1.0;
    bool m_bottomBoxEnabled[2] = {};
    FontInfo m_bottomFont{16, "Arial", RGBColour(200, 0, 150), false, false};
    int32_t m_bottomBoxHeight = 26;
};

// The heading of a print-field column on the spectator display: "Best%i" completed for the
// best-N and consecutive-laps fields, else the field's name.
void GetDisplayColumnHeading(uint8_t code, uint16_t bestNLaps, uint8_t consecLaps, char* text, size_t size);
