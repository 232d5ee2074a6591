/*
 * Picks the table's columns for a display mode and owns the output that draws them. Open, Close,
 * Refresh and SelectColumns work on the output under one mutex. Refresh still holds it when it
 * calls Draw, and the test controller's Draw locks it again, so the mutex must admit its holder
 * twice. The layout is kept here as well as in the output, so it outlasts a close and reaches the
 * next output.
 */
#include "DisplayOutput/DisplayController.h"

#include "Model/Settings.h"

#include <algorithm>

namespace {
// Only the first count codes are meaningful; the rest of the array is zero.
struct ColumnSet
{
    uint8_t count;
    uint8_t codes[8];
    uint8_t layout;
    int32_t layoutWidth;
};

// Display width classes: 2 from 1024 pixels, 1 from 800, else 0.
int WidthClass(int32_t width)
{
    return width >= 1024 ? 2 : width >= 800 ? 1 : 0;
}

// The mode ranges are tested in rising order, so each branch starts where the one before ended:
// "mode <= 7" means 5 to 7. Mode 2 on a 1280-pixel display is wide and gets seven columns, layout
// 2 and a layout width of 800. Above 16 the set stays untouched and the result is false.
bool FindColumnSet(uint8_t mode, int widthClass, ColumnSet& set)
{
    bool wide = widthClass >= 1;
    if (mode == 0) {
        if (widthClass == 2)
            set = {8, {1, 3, 10, 11, 12, 6, 7, 8}, 1, 1024};
        else if (widthClass == 1)
            set = {6, {1, 3, 10, 11, 12, 8}, 1, 800};
        else
            set = {5, {1, 3, 11, 12, 8}, 1, 640};
    } else if (mode <= 3) {
        set = wide ? ColumnSet{7, {1, 2, 3, 15, 16, 29, 30}, 2, 800} : ColumnSet{5, {1, 2, 3, 29, 30}, 2, 640};
    } else if (mode == 4) {
        set = wide ? ColumnSet{7, {1, 2, 3, 15, 16, 13, 27}, 2, 800} : ColumnSet{5, {1, 2, 3, 13, 27}, 2, 640};
    } else if (mode <= 7) {
        set = {5, {1, 2, 3, 15, 16}, 2, 640};
    } else if (mode == 8) {
        set = {5, {1, 2, 3, 16, 27}, 2, 640};
    } else if (mode <= 11) {
        set = {6, {1, 2, 3, 15, 16, 17}, 2, 640};
    } else if (mode == 12) {
        set = {6, {1, 2, 3, 16, 17, 27}, 2, 640};
    } else if (mode <= 16) {
        set = wide ? ColumnSet{6, {1, 2, 3, 15, 16, 20}, 2, 700} : ColumnSet{4, {1, 2, 3, 20}, 2, 640};
    } else {
        return false;
    }
    return true;
}
} // namespace

DisplayController::DisplayController(Settings& settings, std::function<void()> frameBegun)
    : m_settings(settings), m_frameBegun(std::move(frameBegun))
{
}

DisplayController::~DisplayController() = default;

void DisplayController::OpenConfiguredDisplay()
{
    const char* device = m_settings.GetRaceDisplayDevice();
    if (device && device[0])
        Open(device);
}

void DisplayController::Open(const char* deviceName)
{
    MutexLock lock(m_mutex);
    // An output that is already open is kept and only pointed at the new name.
    if (!m_output)
        m_output = std::make_unique<DisplayOutput>(m_settings, m_frameBegun);
    m_output->SetDeviceName(deviceName);
    // Hands over a layout that may have been chosen while no output existed.
    m_output->SetLayout(m_layout);
}

void DisplayController::Close()
{
    MutexLock lock(m_mutex);
    m_output.reset();
}

void DisplayController::Refresh()
{
    MutexLock lock(m_mutex);
    if (!m_output)
        return;
    // The flip comes before the drawing, so this frame already shows the new page.
    m_output->FlipPageIfDue();
    Draw();
}

void DisplayController::SelectColumns(uint8_t mode)
{
    MutexLock lock(m_mutex);
    // While closed the width counts as 640, which selects the narrow sets. Open does not choose
    // again, so a wider set needs another call once the output exists.
    int32_t width = m_output ? m_output->GetDisplayWidth() : 640;
    ColumnSet set{};
    if (FindColumnSet(mode, WidthClass(width), set)) {
        m_columnCount = set.count;
        std::copy(set.codes, set.codes + set.count, m_columns);
        m_layout = set.layout;
        m_layoutWidth = set.layoutWidth;
    } else {
        // An unknown mode keeps the former columns and layout; only the design width falls back.
        m_layoutWidth = 640;
    }
    if (m_output)
        m_output->SetLayout(m_layout);
}

int DisplayController::GetColumn(int i) const
{
    // Codes left over from a longer set lie beyond the count and are refused here.
    if (i < 0 || i >= m_columnCount || i > cMaxColumns - 1)
        return -1;
    return m_columns[i];
}

int DisplayController::GetColumnCount() const
{
    return m_columnCount;
}

uint8_t DisplayController::GetLayout() const
{
    return m_layout;
}

int32_t DisplayController::GetLayoutWidth() const
{
    return m_layoutWidth;
}

bool DisplayController::IsOpen()
{
    MutexLock lock(m_mutex);
    return m_output != nullptr;
}

TestDisplayController& TestDisplayController::Get()
{
    static TestDisplayController controller(Settings::Get());
    return controller;
}

void TestDisplayController::Show()
{
    // The lock is released between these two calls, which is why Draw tests the output again. When
    // the settings name no display, an output opened earlier is still drawn.
    OpenConfiguredDisplay();
    Draw();
}

void TestDisplayController::Draw()
{
    MutexLock lock(m_mutex);
    if (m_output)
        m_output->DrawSplash();
}
