#include "Frames/GuiHandOver.h"

#include "Platform/GuiRunner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <memory>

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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped || !m_context)
            return false;
        // Queued to the context object: deleting it at Stop drops the call if it has not run.
        QMetaObject::invokeMethod(
            m_context.data(),
            [this, state, function] {
                // Taking the lock once orders everything the handing thread wrote before it
                // posted (Qt's own queue lock is invisible to ThreadSanitizer).
                {
                    std::lock_guard<std::mutex> postedLock(m_mutex);
                }
                function();
                std::lock_guard<std::mutex> doneLock(m_mutex);
                state->done = true;
                m_changed.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return state->done || m_stopped; });
    return state->done;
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
}

QtGuiRunner::~QtGuiRunner()
{
    m_handOver.Stop();
    InstallGuiRunner(nullptr);
}
