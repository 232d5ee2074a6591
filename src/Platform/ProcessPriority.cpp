#include "Platform/ProcessPriority.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

bool ProcessPriority::Raise(std::string& error)
{
    if (m_raised)
        return true;
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, 0);
    if (current == -1 && errno != 0) {
        error = std::strerror(errno);
        return false;
    }
    if (current <= cRaisedNice) {
        error = "already at " + std::to_string(current);
        return false;
    }
    if (::setpriority(PRIO_PROCESS, 0, cRaisedNice) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_previous = current;
    m_raised = true;
    return true;
}

void ProcessPriority::Restore()
{
    if (!m_raised)
        return;
    m_raised = false;
    ::setpriority(PRIO_PROCESS, 0, m_previous);
}
