/*
 * Runs posted work items one at a time on a named worker thread and, on top of that, passes
 * functions to the GUI thread. A poster appends an item under the queue mutex and then raises a
 * wake count under a second mutex; the worker spends one wake-up, pops one item and executes it
 * outside both locks. On the GUI side each function is wrapped in an item that runs it through
 * RunOnGuiThread and then deletes itself. Teardown has a fixed order: stop the worker, empty the
 * queue, then delete the mutex.
 */
#include "Foundation/Fibre.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/Mutex.h"
#include "Debugging/ThreadDatabase.h"
#include "Platform/GuiRunner.h"
#include "Platform/PlatformTime.h"

#include <chrono>
#include <string>
#include <utility>

VisualThread* pVisualThread = nullptr;

void Fibre::Execute()
{
    if (AssertCheck(pfExecuteFibre != nullptr, "pfExecuteFibre != NULL", __FILE__, __LINE__, ""))
        pfExecuteFibre(this);
}

// The thread starts in the body, after all members are initialised, because WorkerLoop may use the
// mutex, the queue and the wake count at once.
FibreThread::FibreThread(const char* name, FibrePriority)
    : m_name(name), m_pQueueMutex(NewMutex((std::string(name) + "Mutex").c_str(), true))
{
    // Thread priorities need privileges on Linux; the below-normal queue runs at normal priority.
    m_thread = CreateNamedThread(name, [this] { WorkerLoop(); });
}

FibreThread::~FibreThread()
{
    Stop();
    DeleteMutex(m_pQueueMutex);
}

void FibreThread::Stop()
{
    {
        // Set under the wake mutex, so the flag cannot change between the worker's test of it and
        // its going to sleep, which would lose the notification.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // A thread cannot join itself: called from an item, Stop only raises the flag and the loop
    // ends once that item returns.
    if (m_thread && !m_thread->IsCurrent())
        m_thread->Join();
}

uint32_t FibreThread::GetThreadId() const
{
    return m_thread ? m_thread->GetId() : 0;
}

void FibreThread::Post(Fibre* fibre)
{
    if (!AssertCheck(m_pQueueMutex != nullptr, "m_pQueueMutex != NULL", __FILE__, __LINE__, ""))
        return;
    MutexLock lock(*m_pQueueMutex);
    // Reported, but queued all the same: the worker's wake-up is not capped, so it still runs.
    AssertCheck(m_queue.size() < cMaxQueueSize, "m_queue.size() < cMaxQueueSize", __FILE__, __LINE__, "");
    m_queue.push_back(fibre);
    {
        // The item is already queued when its wake-up is counted, so a worker that spends the
        // wake-up finds it once it gets the queue lock.
        std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
        ++m_wakeCount;
    }
    m_wake.notify_one();
}

// With A, B, C queued and N replacing B, the queue becomes A, N, C and B is returned. An item
// already running has left the queue and is not replaced. A null fibre or a null function goes
// straight to Post.
Fibre* FibreThread::PostReplacing(Fibre* fibre, ReplacesFunction replaces)
{
    if (!AssertCheck(m_pQueueMutex != nullptr, "m_pQueueMutex != NULL", __FILE__, __LINE__, ""))
        return nullptr;
    if (fibre && replaces) {
        MutexLock lock(*m_pQueueMutex);
        for (Fibre*& queued : m_queue)
            if (queued && replaces(*queued, *fibre))
                // Its wake-up is still counted, and the queue does not grow.
                return std::exchange(queued, fibre);
    }
    Post(fibre);
    return nullptr;
}

size_t FibreThread::GetQueueSize()
{
    MutexLock lock(*m_pQueueMutex);
    return m_queue.size();
}

std::deque<Fibre*>& FibreThread::LockQueue()
{
    m_pQueueMutex->Lock();
    return m_queue;
}

void FibreThread::UnlockQueue()
{
    // One wake-up is enough for whatever the caller left behind, since WorkerLoop raises the count
    // to the queue's length when it takes an item.
    if (!m_queue.empty()) {
        {
            std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
            ++m_wakeCount;
        }
        m_wake.notify_one();
    }
    m_pQueueMutex->Unlock();
}

bool FibreThread::IsIdle()
{
    // A queue lock that was not obtained counts as busy, so the answer is never true on unguarded
    // data.
    MutexLock lock(*m_pQueueMutex);
    return lock.IsLocked() && m_queue.empty() && !m_executing;
}

bool FibreThread::WaitUntilIdle(uint32_t timeoutMs)
{
    if (m_thread && m_thread->IsCurrent())
        return false;
    return m_idle.WaitUntilIdle(timeoutMs, [this] { return IsIdle(); });
}

void FibreThread::WorkerLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> wakeLock(m_wakeMutex);
            // Wakes at least once a second so a shutdown is seen even without new work.
            m_wake.wait_for(wakeLock, std::chrono::seconds(1), [this] { return m_stop || m_wakeCount > 0; });
            if (m_stop)
                return;
            if (m_wakeCount == 0)
                continue;
            --m_wakeCount;
        }
        if (IsShutdownRequested())
            return;
        Fibre* fibre = nullptr;
        {
            MutexLock lock(*m_pQueueMutex);
            // Items pruned through LockQueue leave their wake-ups behind; such a wake-up is spent
            // here without effect.
            if (m_queue.empty())
                continue;
            fibre = m_queue.front();
            m_queue.pop_front();
            m_executing = true;
            // More items than wake-ups (a failed lock elsewhere) must not strand work.
            if (!m_queue.empty()) {
                std::lock_guard<std::mutex> wakeLock(m_wakeMutex);
                // With three items left and one wake-up counted, the count becomes 3; a higher
                // count is left alone.
                if (m_wakeCount < m_queue.size())
                    m_wakeCount = m_queue.size();
            }
        }
        if (AssertCheck(fibre != nullptr, "pFibre != NULL", __FILE__, __LINE__, ""))
            fibre->Execute();
        // Cleared before ItemFinished, so that an IsIdle check made from then on no longer sees
        // this item as running.
        m_executing = false;
        m_idle.ItemFinished();
        PauseMs(1);
    }
}

// The lambda captures nothing, which lets it convert to the plain function pointer Fibre needs;
// the function to run travels in the item instead. The item is deleted even when that function is
// empty.
VisualThreadFibre::VisualThreadFibre(std::function<void()> function, const void* replaceKey)
    : Fibre([](Fibre* fibre) {
          if (!AssertCheck(fibre != nullptr, "pFibre != NULL", __FILE__, __LINE__, ""))
              return;
          auto* item = static_cast<VisualThreadFibre*>(fibre);
          if (AssertCheck(static_cast<bool>(item->pfFunction), "pVisualThreadFibre->pfFunction != NULL", __FILE__,
                          __LINE__, ""))
              RunOnGuiThread(item->pfFunction);
          delete item;
      }),
      pfFunction(std::move(function)), key(replaceKey)
{
}

VisualThread::VisualThread() : m_pFibreThread(new FibreThread("VisualFibreThread"))
{
}

VisualThread::~VisualThread()
{
    // Screen work still queued never runs, and belongs to no one once the worker has ended.
    m_pFibreThread->Stop();
    std::deque<Fibre*>& queue = m_pFibreThread->LockQueue();
    for (Fibre* fibre : queue)
        delete fibre;
    queue.clear();
    // Must precede the delete, which destroys the mutex; with the queue empty it adds no wake-up.
    m_pFibreThread->UnlockQueue();
    delete m_pFibreThread;
}

void VisualThread::SetGuiThreadId(uint32_t threadId)
{
    m_guiThreadId = threadId;
    ThreadDatabase::GetOrCreate()->AddThread("VisualThread", nullptr, threadId);
}

void VisualThread::Post(std::function<void()> function)
{
    if (!AssertCheck(static_cast<bool>(function), "pfFunction != NULL", __FILE__, __LINE__, ""))
        return;
    m_pFibreThread->Post(new VisualThreadFibre(std::move(function)));
}

void VisualThread::PostReplacing(const void* key, std::function<void()> function)
{
    if (!AssertCheck(static_cast<bool>(function), "pfFunction != NULL", __FILE__, __LINE__, ""))
        return;
    // Every item of this queue is a VisualThreadFibre.
    auto sameKey = [](const Fibre& queued, const Fibre& fibre) {
        // A null key matches nothing, not even another null, so functions posted without a key
        // never replace one another.
        const void* key = static_cast<const VisualThreadFibre&>(fibre).key;
        return key != nullptr && static_cast<const VisualThreadFibre&>(queued).key == key;
    };
    // When nothing was replaced this deletes null, which does nothing.
    delete m_pFibreThread->PostReplacing(new VisualThreadFibre(std::move(function), key), sameKey);
}

bool VisualThread::AmOnVisualThread() const
{
    // Zero means that no GUI thread has been set yet, and then no thread counts as it. The id is
    // loaded once so both tests see the same value.
    uint32_t id = m_guiThreadId.load();
    return id != 0 && id == GetCurrentThreadId();
}
