#include "Platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int cMaxLinkHops = 40;
// How long a save waits for another save of the same file to finish with the temporary file.
constexpr auto cTemporaryFileWait = std::chrono::milliseconds(3000);
constexpr auto cTemporaryFilePoll = std::chrono::milliseconds(5);

// True while the descriptor still is the file that path names: a lock is only worth something
// on the file under the temporary name, not on one renamed or removed meanwhile.
bool StillNamedBy(int fd, const std::string& path)
{
    struct stat held;
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Saving over anything but a regular file, or over one the user may not write, is refused.
bool MayReplace(const std::string& target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode))
        return false;
    // No write bit for anyone means "read-only" even to root, whom the access check lets through.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Creates the temporary file afresh and returns it locked, or -1. A leftover of a crashed save
// is removed first; one a running save holds is waited for, within bounds.
int CreateLockedTemporaryFile(const std::string& tempPath)
{
    const auto deadline = std::chrono::steady_clock::now() + cTemporaryFileWait;
    for (bool first = true;; first = false) {
        if (!first && std::chrono::steady_clock::now() >= deadline)
            return -1;
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        const bool created = fd >= 0;
        if (!created) {
            if (errno != EEXIST)
                return -1;
            // Non-blocking, so that a FIFO under the name cannot stall the save.
            fd = ::open(tempPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // removed meanwhile: create it
                return -1;
            }
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (StillNamedBy(fd, tempPath)) {
                if (created)
                    return fd;
                ::unlink(tempPath.c_str());
            }
            ::close(fd);
            continue;
        }
        const int lockError = errno;
        ::close(fd);
        if (lockError != EWOULDBLOCK)
            return -1;
        std::this_thread::sleep_for(cTemporaryFilePoll);
    }
}

std::atomic<FolderSyncFunction> g_folderSync{&::fsync};

std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string ResolveFileLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < cMaxLinkHops; ++hop) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(4097);
        ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
            return {};
        std::string link(buffer.data(), static_cast<size_t>(length));
        // A relative link is relative to the folder that holds it.
        auto slash = current.find_last_of('/');
        if (link[0] != '/' && slash != std::string::npos)
            link = current.substr(0, slash + 1) + link;
        current = link;
    }
    return {};
}

std::string GetTemporaryFilePath(const std::string& path)
{
    std::string target = ResolveFileLinks(path);
    return (target.empty() ? path : target) + ".tmp";
}

bool IsMissingFile(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void RemoveStaleTemporaryFile(const std::string& path)
{
    const std::string tempPath = GetTemporaryFilePath(path);
    int fd = ::open(tempPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // A running save holds the lock; a crashed one released it with its process.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        StillNamedBy(fd, tempPath))
        ::unlink(tempPath.c_str());
    ::close(fd);
}

AtomicFileWriter::AtomicFileWriter(const std::string& path) : m_path(path), m_targetPath(ResolveFileLinks(path))
{
    if (m_targetPath.empty() || !MayReplace(m_targetPath))
        return;
    const std::string tempPath = m_targetPath + ".tmp";
    int fd = CreateLockedTemporaryFile(tempPath);
    if (fd < 0)
        return;
    m_tempPath = tempPath;
    // Keep the permissions of the file being replaced; a new file has the usual 0666 less umask.
    struct stat st;
    if (::stat(m_targetPath.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        ::unlink(m_tempPath.c_str());
        ::close(fd);
        m_tempPath.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    // Removed before closing: the lock held until then keeps other saves off the name.
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    if (m_file)
        std::fclose(m_file);
}

bool AtomicFileWriter::Commit()
{
    if (!m_file || m_committed)
        return false;
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    ok = ok && ::fsync(::fileno(m_file)) == 0;
    // Renamed while still locked, so no other save can truncate it under the temporary name.
    if (!ok || ::rename(m_tempPath.c_str(), m_targetPath.c_str()) != 0)
        return false;
    m_committed = true;
    std::fclose(m_file);
    m_file = nullptr;
    return SyncFolderOf(m_targetPath);
}

bool SyncFolderOf(const std::string& path)
{
    // Until the folder is synced the new name may not survive a power cut: a save that ends
    // here has not reached the disk. A folder that cannot be opened for reading (permission)
    // or a file system that cannot sync folders (EINVAL) offers no more than the rename did.
    int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return errno == EACCES;
    const int result = g_folderSync.load()(dirFd);
    const int error = errno;
    ::close(dirFd);
    return result == 0 || error == EINVAL;
}

FolderSyncFunction SetFolderSyncFunction(FolderSyncFunction sync)
{
    return g_folderSync.exchange(sync ? sync : &::fsync);
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
    AtomicFileWriter writer(path);
    if (!writer.IsOpen())
        return false;
    if (size > 0 && std::fwrite(data, 1, size, writer.GetFile()) != size)
        return false;
    return writer.Commit();
}

FILE* CreateNewFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

FILE* CreateFileAfresh(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return nullptr;
    return CreateNewFile(path);
}
