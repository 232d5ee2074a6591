#pragma once
// Work items and the named worker queues that run them one at a time in posting order.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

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

class FibreThread
{
public:
    FibreThread(const char* name, FibrePriority priority = FibrePriority::Normal);
    // Stops the worker after the item it is running; items still queued are not run.
    ~FibreThread();
    FibreThread(const FibreThread&) = delete;
    FibreThread& operator=(const FibreThread&) = delete;

    void Post(Fibre* fibre);
    size_t GetQueueSize();
    // Locks the queue for inspection or pruning; always paired with UnlockQueue.
    std::deque<Fibre*>& LockQueue();
    void UnlockQueue();
    const std::string& GetName() const { return m_name; }
    uint32_t GetThreadId() const;

private:
    void WorkerLoop();

    std::string m_name;
    Mutex* m_pQueueMutex;
    // A condition variable, not a semaphore capped at 512, so no posted item is ever stranded.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    uint64_t m_wakeCount = 0;
    bool m_stop = false;
    std::deque<Fibre*> m_queue;
    ThreadHandle m_thread;
};

// Runs work on the GUI thread: posted methods run there in posting order, one at a time,
// and the poster never waits.
class VisualThread
{
public:
    VisualThread();
    ~VisualThread();

    void SetGuiThreadId(uint32_t threadId);
    void Post(std::function<void()> function);
    template <typename T> void Post(T* object, void (T::*method)())
    {
        Post(method ? std::function<void()>([object, method]() { (object->*method)(); }) : std::function<void()>());
    }
    bool AmOnVisualThread() const;
    FibreThread& GetQueue() { return *m_pFibreThread; }

private:
    FibreThread* m_pFibreThread;
    std::atomic<uint32_t> m_guiThreadId{0};
};

class VisualThreadFibre : public Fibre
{
public:
    explicit VisualThreadFibre(std::function<void()> function);
    std::function<void()> pfFunction;
};

// The program-wide instance; created by the main window (or a test).
extern VisualThread* pVisualThread;
