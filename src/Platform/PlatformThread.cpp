/*
 * Starts named threads whose kernel id is known before the constructor returns, and holds the
 * program-wide shutdown flag. The new thread stores its id and signals before it runs its body,
 * and the constructor waits for that signal. The flag only records a request: a body has to ask
 * IsShutdownRequested itself and return.
 */
#include "Platform/PlatformThread.h"

#include "Platform/PlatformTime.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace {
std::atomic<bool> g_shutdown{false};
}

PlatformThread::PlatformThread(const std::string& name, std::function<void()> body) : m_name(name)
{
    std::mutex startMutex;
    std::condition_variable started;
    bool haveId = false;
    // The object and the captured locals are used only in the locked block, before the body runs,
    // so a detached thread can outlive its PlatformThread.
    m_thread = std::thread([this, body = std::move(body), &startMutex, &started, &haveId]() {
        {
            // Notified under the lock: the constructor's locals die as soon as it wakes.
            std::lock_guard<std::mutex> lock(startMutex);
            m_id = GetCurrentThreadId();
            haveId = true;
            started.notify_one();
        }
        body();
    });
    // A longer name would be refused outright, not cut.
    pthread_setname_np(m_thread.native_handle(), m_name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> lock(startMutex);
    // The predicate covers a notification sent before this wait began, and spurious wake-ups.
    started.wait(lock, [&] { return haveId; });
}

PlatformThread::~PlatformThread()
{
    // Workers that were never joined run on until the program ends, as the registry expects.
    if (m_thread.joinable())
        m_thread.detach();
}

void PlatformThread::Join()
{
    // A thread joining itself would make std::thread throw; a second Join finds nothing joinable
    // and returns.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool PlatformThread::IsCurrent() const
{
    return m_thread.get_id() == std::this_thread::get_id();
}

ThreadHandle StartPlatformThread(const std::string& name, std::function<void()> body)
{
    try {
        // std::thread throws system_error when the system cannot create a thread; callers get a
        // null handle instead.
        return std::make_shared<PlatformThread>(name, std::move(body));
    } catch (const std::system_error&) {
        return nullptr;
    }
}

void RequestShutdown()
{
    g_shutdown = true;
}

bool IsShutdownRequested()
{
    return g_shutdown.load();
}

void ClearShutdownForTesting()
{
    g_shutdown = false;
}
