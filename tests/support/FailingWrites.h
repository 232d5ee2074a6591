#pragma once
// Makes every file write of more than a kilobyte fail while it lives, as a full disk would; a
// file-size limit binds root too, unlike a read-only folder.
#include <csignal>
#include <sys/resource.h>

class FailingWrites
{
public:
    FailingWrites()
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit small = m_old;
        small.rlim_cur = 1024;
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        m_active = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FailingWrites()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
    bool IsActive() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};
