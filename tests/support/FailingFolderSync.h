#pragma once
// Makes every folder sync after a save's rename fail with the given error while it lives, as a
// disk that fails under the folder's entry would (EIO), or a file system that cannot sync
// folders (EINVAL).
#include "Platform/AtomicFile.h"

#include <cerrno>

class FailingFolderSync
{
public:
    explicit FailingFolderSync(int error = EIO)
    {
        s_error = error;
        s_calls = 0;
        m_previous = SetFolderSyncFunction(&Fail);
    }
    ~FailingFolderSync() { SetFolderSyncFunction(m_previous); }
    FailingFolderSync(const FailingFolderSync&) = delete;
    FailingFolderSync& operator=(const FailingFolderSync&) = delete;
    static int GetCalls() { return s_calls; }

private:
    static int Fail(int)
    {
        ++s_calls;
        errno = s_error;
        return -1;
    }
    static inline int s_error = EIO;
    static inline int s_calls = 0;
    FolderSyncFunction m_previous = nullptr;
};
