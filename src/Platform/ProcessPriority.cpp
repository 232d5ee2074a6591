#include "Platform/ProcessPriority.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {
// Passes over the task list before giving up on a process that keeps making threads.
constexpr int cMaxPasses = 50;

std::vector<int> ThreadIds()
{
    std::vector<int> ids;
    DIR* folder = ::opendir("/proc/self/task");
    if (!folder)
        return ids;
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0)
            ids.push_back(static_cast<int>(id));
    }
    ::closedir(folder);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Sets `nice` on every thread (only on those at `from` when it is given) until a pass sees the
// same threads as the one before: a thread made after that pass began was made by one already
// set. A thread that ended meanwhile is no failure; false when a living one refused.
bool SetEveryThread(int nice, std::optional<int> from = std::nullopt)
{
    std::vector<int> previous;
    bool allSet = true;
    for (int pass = 0; pass < cMaxPasses; ++pass) {
        std::vector<int> ids = ThreadIds();
        if (ids.empty())
            return ::setpriority(PRIO_PROCESS, 0, nice) == 0;
        allSet = true;
        for (int id : ids) {
            if (from && GetThreadNice(id) != *from)
                continue;
            if (::setpriority(PRIO_PROCESS, static_cast<id_t>(id), nice) != 0 && errno != ESRCH)
                allSet = false;
        }
        if (ids == previous)
            return allSet;
        previous = std::move(ids);
    }
    return allSet;
}
} // namespace

int GetThreadNice(int threadId)
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
}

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
    // Already there or beyond, seen from the normal value 0: nothing to raise, nothing to give back.
    if (m_raisedNice <= 0 ? current <= m_raisedNice : current >= m_raisedNice) {
        error = "already at " + std::to_string(current);
        return false;
    }
    // The calling thread first: its refusal (no privilege) leaves every thread as it was.
    if (::setpriority(PRIO_PROCESS, 0, m_raisedNice) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_previous = current;
    m_raised = true;
    // The others run as the same user, so what the calling thread was allowed they are too.
    SetEveryThread(m_raisedNice);
    return true;
}

bool ProcessPriority::Restore()
{
    if (!m_raised)
        return true;
    m_raised = false;
    // A thread that chose a lower priority of its own after the raise (Qt's pool threads do)
    // keeps it.
    return SetEveryThread(m_previous, m_raisedNice);
}
