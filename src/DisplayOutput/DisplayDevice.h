#pragma once
// The displays the spectator page can be shown on, as the output opens them for one frame: a
// display is found by its device name, gives its resolution, lends an off-screen page of its full
// size and takes a part of that page onto the screen in one go. The GUI installs the real displays
// (the program's screens); tests install recording ones.
//
// Threads: the output opens, draws and presents on whichever thread draws the frame; a device and
// its pages belong to that thread until released. Set/Get from any thread.
#include "Foundation/DrawingSurface.h"

#include <cstdint>
#include <memory>

class DisplayDevice
{
public:
    virtual ~DisplayDevice() = default;
    virtual int32_t GetHorzRes() = 0;
    virtual int32_t GetVertRes() = 0;
    // A page of the display's full resolution, not yet shown; null when it cannot be made.
    virtual std::unique_ptr<DrawingSurface> CreatePage() = 0;
    // Shows the rectangle of the page at the same place on the display.
    virtual bool Present(DrawingSurface& page, int32_t left, int32_t top, int32_t width, int32_t height) = 0;
};

class DisplayDevices
{
public:
    virtual ~DisplayDevices() = default;
    // Null when no display has that name.
    virtual std::unique_ptr<DisplayDevice> Open(const char* deviceName) = 0;
};

// Nothing installed: no display can be opened.
void SetDisplayDevices(std::shared_ptr<DisplayDevices> devices);
std::shared_ptr<DisplayDevices> GetDisplayDevices();
