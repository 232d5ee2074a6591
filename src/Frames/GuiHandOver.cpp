#include "Frames/GuiHandOver.h"

#include "Platform/GuiRunner.h"
#include "Platform/PlatformTime.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <memory>

namespace {
// Held while a call is posted, and taken by the call before it reads anything it carries: Qt's own
// queue lock is invisible to ThreadSanitizer, so this orders what the handing thread wrote (the
// call's own captures among them) before the GUI thread reads it. A lock of its own, not the
// object's: the call cannot reach the object's lock without reading a capture first.
std::mutex g_posting;
} // namespace

GuiHandOver::GuiHandOver() : m_context(new QObject)
{
}

GuiHandOver::~GuiHandOver()
{
    Stop();
}

bool GuiHandOver::IsGuiThread() const
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

bool GuiHandOver::Run(const std::function<void()>& function)
{
    if (IsGuiThread()) {
        if (m_stopped)
            return false;
        function();
        return true;
    }
    struct State
    {
        bool done = false;
    };
    auto state = std::make_shared<State>();
    const bool posted = Post([this, state, function] {
        function();
        std::lock_guard<std::mutex> doneLock(m_mutex);
        state->done = true;
        m_changed.notify_all();
    });
    if (!posted)
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return state->done || m_stopped; });
    return state->done;
}

bool GuiHandOver::Post(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped || !m_context)
        return false;
    // Queued to the context object: deleting it at Stop drops the call if it has not run.
    std::lock_guard<std::mutex> posting(g_posting);
    QMetaObject::invokeMethod(
        m_context.data(),
        [function = std::move(function)] {
            {
                std::lock_guard<std::mutex> posted(g_posting);
            }
            function();
        },
        Qt::QueuedConnection);
    return true;
}

void GuiHandOver::Stop()
{
    QObject* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
        context = m_context.data();
        m_context.clear();
    }
    m_changed.notify_all();
    delete context;
}

QtGuiRunner::QtGuiRunner()
{
    InstallGuiRunner([this](const std::function<void()>& function) { m_handOver.Run(function); });
    InstallGuiPoster([this](std::function<void()> function) { return m_handOver.Post(std::move(function)); },
                     GetCurrentThreadId());
}

QtGuiRunner::~QtGuiRunner()
{
    m_handOver.Stop();
    InstallGuiPoster(nullptr, 0);
    InstallGuiRunner(nullptr);
}
