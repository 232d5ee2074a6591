#include "Platform/AtomicFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

AtomicFileWriter::AtomicFileWriter(const std::string& path)
    : m_path(path)
{
    std::vector<char> pattern(path.begin(), path.end());
    const char suffix[] = ".tmp.XXXXXX";
    pattern.insert(pattern.end(), suffix, suffix + sizeof(suffix));
    int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return;
    // Keep the permissions of the file being replaced; a new file gets the usual 0644 less umask.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    m_tempPath = pattern.data();
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        ::close(fd);
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

AtomicFileWriter::~AtomicFileWriter()
{
    if (m_file)
        std::fclose(m_file);
    if (!m_committed && !m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
}

bool AtomicFileWriter::Commit()
{
    if (!m_file || m_committed)
        return false;
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    ok = ok && ::fsync(::fileno(m_file)) == 0;
    ok = (std::fclose(m_file) == 0) && ok;
    m_file = nullptr;
    if (!ok)
        return false;
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        return false;
    m_committed = true;
    // Make the rename itself durable.
    std::string folder = ".";
    auto slash = m_path.find_last_of('/');
    if (slash != std::string::npos)
        folder = slash == 0 ? "/" : m_path.substr(0, slash);
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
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
