#pragma once
// Keeps the display on while the program runs (a race display on a second screen must not
// blank mid-race): the desktop's org.freedesktop.ScreenSaver Inhibit call on the session bus,
// released by UnInhibit at close. The desktop also drops it when the program's bus connection
// ends, so a crash leaves no display held on.
#include <QDBusConnection>
#include <QString>

class ScreenSaverInhibitor
{
public:
    static constexpr const char* cService = "org.freedesktop.ScreenSaver";
    static constexpr const char* cPath = "/org/freedesktop/ScreenSaver";

    explicit ScreenSaverInhibitor(QDBusConnection bus = QDBusConnection::sessionBus());
    ~ScreenSaverInhibitor(); // releases

    // False with the reason when there is no such service or it refused.
    bool Inhibit(const QString& reason, QString& error);
    void Release();
    bool IsInhibiting() const { return m_inhibiting; }

private:
    QDBusConnection m_bus;
    uint m_cookie = 0;
    bool m_inhibiting = false;
};
