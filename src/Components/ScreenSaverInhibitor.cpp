/*
 * Asks the desktop over D-Bus to keep the screen on and later withdraws the request. Inhibit keeps
 * the cookie from the reply, which Release must send back; m_inhibiting makes a repeated call to
 * either do nothing.
 */
#include "Components/ScreenSaverInhibitor.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace {
// Both calls block the calling thread, for at most this long each.
constexpr int cCallTimeoutMs = 2000;
constexpr const char* cInterface = "org.freedesktop.ScreenSaver";
} // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QDBusConnection bus) : m_bus(std::move(bus))
{
}

ScreenSaverInhibitor::~ScreenSaverInhibitor()
{
    Release();
}

bool ScreenSaverInhibitor::Inhibit(const QString& reason, QString& error)
{
    if (m_inhibiting)
        return true;
    if (!m_bus.isConnected()) {
        error = "no session bus";
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(cService, cPath, cInterface, "Inhibit");
    call << QString("Zorvel") << reason;
    QDBusReply<uint> reply = m_bus.call(call, QDBus::Block, cCallTimeoutMs);
    if (!reply.isValid()) {
        error = reply.error().message();
        return false;
    }
    m_cookie = reply.value();
    m_inhibiting = true;
    return true;
}

void ScreenSaverInhibitor::Release()
{
    if (!m_inhibiting)
        return;
    // Cleared before the call, whose result is not read, so a failed release is not tried again.
    m_inhibiting = false;
    QDBusMessage call = QDBusMessage::createMethodCall(cService, cPath, cInterface, "UnInhibit");
    call << m_cookie;
    m_bus.call(call, QDBus::Block, cCallTimeoutMs);
}
