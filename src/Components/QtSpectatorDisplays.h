#pragma once
// The program's screens as spectator displays. A display is found by its screen's name (or
// "Display n" for a screen without one, as the settings screen lists them); a frame is painted
// into an image of the screen's size, and the part shown is copied to a frameless window that
// covers that screen. The window is made and shown on the GUI thread; it takes no focus, so the
// official's window keeps the keyboard.
//
// Threads: build and destroy on the GUI thread. Open, the pages and Present run on any thread
// (QPainter draws images anywhere); the screens are read from a copy that the GUI thread keeps
// current, and what a window shows is handed over under a plain lock.
#include "DisplayOutput/DisplayDevice.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <string>

class QScreen;
class QWidget;

class QtSpectatorDisplays : public DisplayDevices
{
public:
    QtSpectatorDisplays();
    ~QtSpectatorDisplays() override;

    std::unique_ptr<DisplayDevice> Open(const char* deviceName) override;

    // The device name a screen is listed under.
    static std::string GetDeviceName(QScreen* screen, int index);
    // GUI thread: the window showing that display; null until its first frame has been shown.
    QWidget* GetWindow(const std::string& deviceName);
    // What the display's window shows.
    QImage GetShownImage(const std::string& deviceName);
    // GUI thread, at the program's end: the windows go and no frame opens one again.
    void CloseWindows();

private:
    class Device;
    class Window;

    void ReadScreens();
    // Copies the part of the page to what the display shows and has its window repainted.
    void Show(const std::string& deviceName, const QImage& page, const QRect& area);
    void ShowWindow(const std::string& deviceName);

    std::mutex m_lock;
    std::map<std::string, QRect> m_screens;
    std::map<std::string, QImage> m_shown;
    // GUI thread only.
    std::unique_ptr<QObject> m_guiContext;
    std::map<std::string, QPointer<QWidget>> m_windows;
    bool m_closed = false;
};
