#pragma once
// Work items and the named worker queues that run them one at a time in posting order.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "Foundation/IdleTracker.h"
#include "Platform/PlatformThread.h"

class Mutex;
class Fibre;

using FibreExecuteFunction = void (*)(Fibre* fibre);

// Once posted, an item belongs to its execute function, which deletes it when done.
class Fibre
{
public:
    explicit Fibre(FibreExecuteFunction execute) : pfExecuteFibre(execute) {}
    virtual ~Fibre() = default;
    virtual void Execute();

    FibreExecuteFunction pfExecuteFibre;
};

constexpr size_t cMaxQueueSize = 512;

enum class FibrePriority
{
    Normal,
    BelowNormal
};

// Threads: any thread posts, locks the queue or waits for idle; only the worker ("name") runs
// items. "<name>Mutex" guards m_queue and is held only to add, take or prune items, never while
// an item runs. m_wakeMutex guards m_wakeCount and m_stop and is taken inside the queue lock,
// never the other way round. m_idle locks only its own count; nothing is locked inside it.
// m_executing is set under the queue lock as the worker takes an item, so a waiter holding that
// lock sees the item either still queued or running.
class FibreThread
{
public:
    FibreThread(const char* name, FibrePriority priority = FibrePriority::Normal);
    // Stops the worker after the item it is running; items still queued are not run.
    ~FibreThread(); // stops
    // Ends the worker after the item it is running; what is posted later waits, never run.
    void Stop();
    FibreThread(const FibreThread&) = delete;
    FibreThread& operator=(const FibreThread&) = delete;

    void Post(Fibre* fibre);
    // For an item that makes an older one of its kind pointless (a redraw of what changed): it
    // takes the place of the first queued item for which replaces(queued, fibre) answers true,
    // so work waiting in the queue is done once and the other items keep their order; with no
    // such item it is posted as usual. Answers the replaced item, now the caller's to delete
    // (the queue owns no item), or null.
    using ReplacesFunction = bool (*)(const Fibre& queued, const Fibre& fibre);
    Fibre* PostReplacing(Fibre* fibre, ReplacesFunction replaces);
    size_t GetQueueSize();
    // Locks the queue for inspection or pruning; always paired with UnlockQueue.
    std::deque<Fibre*>& LockQueue();
    void UnlockQueue();
    const std::string& GetName() const { return m_name; }
    uint32_t GetThreadId() const;
    // For tests: true once nothing is queued and no item is running, false when that has not
    // happened within the time-out (or when called from the worker itself, which cannot see
    // its own queue drain). Checking that "nothing arrived" is then: post, wait idle, look.
    bool WaitUntilIdle(uint32_t timeoutMs);

private:
    void WorkerLoop();
    bool IsIdle();

    std::string m_name;
    Mutex* m_pQueueMutex;
    // A condition variable, not a semaphore capped at 512, so no posted item is ever stranded.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    uint64_t m_wakeCount = 0;
    bool m_stop = false;
    std::deque<Fibre*> m_queue;
    std::atomic<bool> m_executing{false};
    IdleTracker m_idle;
    ThreadHandle m_thread;
};

// Runs work on the GUI thread: posted methods run there in posting order, one at a time,
// and the poster never waits.
// Threads: any thread posts; the queue's worker "VisualFibreThread" hands each method to the
// GUI thread and waits until it has run there, so the queue is idle only once every posted
// method has run. The GUI thread id is set once by the main window (atomic).
class VisualThread
{
public:
    VisualThread();
    ~VisualThread();

    void SetGuiThreadId(uint32_t threadId);
    void Post(std::function<void()> function);
    // The same, but in the place of a method still queued under the same key (not null): a newer
    // redraw replaces an older one that has not run yet.
    void PostReplacing(const void* key, std::function<void()> function);
    template <typename T> void Post(T* object, void (T::*method)())
    {
        Post(method ? std::function<void()>([object, method]() { (object->*method)(); }) : std::function<void()>());
    }
    bool AmOnVisualThread() const;
    FibreThread& GetQueue() { return *m_pFibreThread; }
    // For tests: every posted method has run. Never call it from the GUI thread while methods
    // are pending: they wait for that very thread, so it only times out.
    bool WaitUntilIdle(uint32_t timeoutMs) { return m_pFibreThread->WaitUntilIdle(timeoutMs); }

private:
    FibreThread* m_pFibreThread;
    std::atomic<uint32_t> m_guiThreadId{0};
};

class VisualThreadFibre : public Fibre
{
public:
    explicit VisualThreadFibre(std::function<void()> function, const void* replaceKey = nullptr);
    std::function<void()> pfFunction;
    const void* key; // not null: PostReplacing's key
};

// The program-wide instance; created by the main window (or a test).
extern VisualThread* pVisualThread;
