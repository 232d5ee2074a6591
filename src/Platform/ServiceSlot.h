#pragma once

#include <memory>
#include <mutex>

// One installable service, set and read from any thread. A reader keeps the service alive
// through its own shared_ptr even if another thread replaces or clears the slot meanwhile.
template <typename T> class ServiceSlot
{
public:
    void Set(std::shared_ptr<T> service)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_service = std::move(service);
    }

    std::shared_ptr<T> Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_service;
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<T> m_service;
};
