#pragma once
// What the spectator display shows: a controller decides the page, its DisplayOutput draws it.
// The base holds the output (made on the first open, deleted on close), the table's column set
// for a display mode and the width the page is designed for. The race and practice controllers
// are driven by the display manager's requests and the refresher; the test controller draws the
// test page for the settings screen.
//
// Threads: "DisplayControllerDisplayOutputMutex" serialises all work on the output and is held
// across a whole frame; it is taken before the output's "DisplayOutputDeviceMutex".
#include "Debugging/Mutex.h"
#include "DisplayOutput/DisplayOutput.h"

#include <cstdint>
#include <functional>
#include <memory>

class Settings;

class DisplayController
{
public:
    static constexpr int cMaxColumns = 15;

    // frameBegun is handed to the output (see DisplayOutput).
    explicit DisplayController(Settings& settings, std::function<void()> frameBegun = {});
    virtual ~DisplayController();
    DisplayController(const DisplayController&) = delete;
    DisplayController& operator=(const DisplayController&) = delete;

    // Opens the display the settings name; nothing when they name none.
    void OpenConfiguredDisplay();
    // Makes the output when there is none and points it at the device; a KVTException passes on.
    void Open(const char* deviceName);
    void Close();
    // Flips the table's page when due, then draws; nothing while closed.
    void Refresh();
    // The column set, layout and layout width of a display mode for the display's width.
    void SelectColumns(uint8_t mode);
    // Column code i; -1 outside the set.
    int GetColumn(int i) const;
    int GetColumnCount() const;
    uint8_t GetLayout() const;
    int32_t GetLayoutWidth() const;
    bool IsOpen();
    virtual void Draw() = 0;

    Mutex& GetMutex() { return m_mutex; }
    // Only under GetMutex(); null while closed.
    DisplayOutput* GetOutput() { return m_output.get(); }

protected:
    Settings& m_settings;
    Mutex m_mutex{"DisplayControllerDisplayOutputMutex", true};
    std::unique_ptr<DisplayOutput> m_output;

private:
    std::function<void()> m_frameBegun;
    uint8_t m_columnCount = 0;
    uint8_t m_columns[cMaxColumns] = {};
    uint8_t m_layout = 2;
    int32_t m_layoutWidth = 640;
};

// The test page of the settings screen's "Test Display" button; it is never closed.
class TestDisplayController : public DisplayController
{
public:
    using DisplayController::DisplayController;
    static TestDisplayController& Get();

    // Opens the configured display and draws the test page; code 50 when it cannot be opened.
    void Show();
    void Draw() override;
};
