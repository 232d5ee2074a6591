#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// A started thread. POSIX cannot suspend threads, so "suspending" sets a program-wide
// shutdown flag that every worker loop checks before taking its next item.
class PlatformThread
{
public:
    PlatformThread(const std::string& name, std::function<void()> body);
    ~PlatformThread();
    PlatformThread(const PlatformThread&) = delete;
    PlatformThread& operator=(const PlatformThread&) = delete;

    // Kernel id of the thread; valid once the constructor returned.
    uint32_t GetId() const { return m_id.load(); }
    const std::string& GetName() const { return m_name; }
    // Waits for the thread to end. Must not be called from the thread itself.
    void Join();
    bool IsCurrent() const;

private:
    std::string m_name;
    std::atomic<uint32_t> m_id{0};
    std::thread m_thread;
};

using ThreadHandle = std::shared_ptr<PlatformThread>;

// Starts a thread whose OS name is the first 15 characters of name (the Linux limit).
ThreadHandle StartPlatformThread(const std::string& name, std::function<void()> body);

void RequestShutdown();
bool IsShutdownRequested();
// Only for tests that simulate a program end and then go on.
void ClearShutdownForTesting();
