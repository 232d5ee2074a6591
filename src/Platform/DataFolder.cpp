#include "Platform/DataFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool MakeFolders(const std::string& folder)
{
    std::string partial;
    for (size_t i = 0; i < folder.size(); ++i) {
        partial += folder[i];
        if ((folder[i] == '/' && i > 0) || i + 1 == folder.size()) {
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    // A file of that name is no folder.
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}
}

std::string GetHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return WithSlash(home);
    if (const passwd* pw = ::getpwuid(::getuid()))
        return WithSlash(pw->pw_dir);
    return "/tmp/";
}

namespace {
// An XDG base folder: the variable when it names an absolute path, else the default under home.
std::string XdgFolder(const char* variable, const char* homeDefault)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return WithSlash(value);
    return GetHomeFolder() + homeDefault;
}

bool IsStateFile(const std::string& name)
{
    auto endsWith = [&](const char* tail) {
        size_t length = std::strlen(tail);
        return name.size() > length && name.compare(name.size() - length, length, tail) == 0;
    };
    return name == "Zorvel_debug.txt" || (name.rfind("dump.", 0) == 0 && endsWith(".dmp"));
}

// The name a file of the old folder takes in its new one: the old trace is kept beside the one
// the moving start begins.
std::string NewName(const std::string& name)
{
    return name == "Zorvel_debug.txt" ? "Zorvel_debug.old.txt" : name;
}

bool SameBytes(const std::string& first, const std::string& second)
{
    int a = ::open(first.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int b = ::open(second.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    struct stat sa;
    struct stat sb;
    same = same && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) &&
           sa.st_size == sb.st_size;
    std::vector<char> bufferA(65536);
    std::vector<char> bufferB(65536);
    while (same) {
        ssize_t gotA = ::read(a, bufferA.data(), bufferA.size());
        if (gotA < 0 && errno == EINTR)
            continue;
        if (gotA <= 0) {
            same = gotA == 0;
            break;
        }
        // The second file is read to the same length, however its reads are split.
        for (ssize_t done = 0; same && done < gotA;) {
            ssize_t gotB = ::read(b, bufferB.data() + done, static_cast<size_t>(gotA - done));
            if (gotB < 0 && errno == EINTR)
                continue;
            same = gotB > 0;
            done += gotB > 0 ? gotB : 0;
        }
        same = same && std::memcmp(bufferA.data(), bufferB.data(), static_cast<size_t>(gotA)) == 0;
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

// A copy for when no hard link can be made (another file system): written beside the target,
// synced, then given the target's name only if that is still free.
bool CopyWithoutReplacing(const std::string& from, const std::string& to, std::string& error)
{
    const std::string temp = to + ".moving";
    int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    if (!ok)
        error = std::strerror(errno);
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ::close(in);
    if (ok && ::link(temp.c_str(), to.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    ::unlink(temp.c_str());
    return ok;
}
} // namespace

std::string GetConfigFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config/") + "Zorvel/";
}

std::string GetStateFolder()
{
    return XdgFolder("XDG_STATE_HOME", ".local/state/") + "Zorvel/";
}

std::string GetUserDataFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share/") + "Zorvel/";
}

bool EnsureUserFolders()
{
    bool config = MakeFolders(GetConfigFolder());
    return MakeFolders(GetStateFolder()) && config;
}

namespace {
// A path as a shell takes it, for a command the message suggests.
std::string ShellWord(const std::string& text)
{
    if (!text.empty() &&
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
            std::string::npos)
        return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string UserName(uid_t uid)
{
    if (const passwd* pw = ::getpwuid(uid))
        return pw->pw_name;
    return std::to_string(uid);
}
} // namespace

std::string CheckPrivateFolder(const std::string& folder, const char* variable)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const uid_t user = ::geteuid();
    struct stat entry;
    struct stat st;
    if (::lstat(path.c_str(), &entry) != 0 || ::stat(path.c_str(), &st) != 0)
        return "Zorvel cannot start: its folder " + folder + " cannot be read (" + std::strerror(errno) + ").";
    if (!S_ISDIR(st.st_mode))
        return "Zorvel cannot start: " + folder + " is not a folder.";
    // A link another user made could be pointed elsewhere at any time.
    const uid_t owner = entry.st_uid != user ? entry.st_uid : st.st_uid;
    if (owner != user)
        return "Zorvel cannot start: its folder " + folder + " belongs to another user (" + UserName(owner) +
               "), who could make it write over your files.\nUse a folder of your own: have this one removed or "
               "given to you (sudo chown -R " +
               ShellWord(UserName(user)) + " " + ShellWord(path) + "), or set " + variable + " to another folder.";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "Zorvel cannot start: other users may write into its folder " + folder +
               ", so they could make it write over your files.\nMake the folder yours alone: chmod 700 " +
               ShellWord(path);
    return {};
}

std::string CheckUserFolders()
{
    std::string problem = CheckPrivateFolder(GetConfigFolder(), "XDG_CONFIG_HOME");
    if (problem.empty())
        problem = CheckPrivateFolder(GetStateFolder(), "XDG_STATE_HOME");
    return problem;
}

FolderMoveResult MoveOldDataFiles(const std::string& oldFolder, const std::string& configFolder,
                                  const std::string& stateFolder)
{
    FolderMoveResult result;
    DIR* folder = ::opendir(oldFolder.c_str());
    if (!folder)
        return result;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "Zorvel.ini" || name == "Platform.ini" || IsStateFile(name))
            names.push_back(name);
    }
    ::closedir(folder);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names) {
        const std::string from = WithSlash(oldFolder) + name;
        const std::string toFolder = WithSlash(IsStateFile(name) ? stateFolder : configFolder);
        const std::string to = toFolder + NewName(name);
        const std::string stays = name + " stays in " + oldFolder + ": ";
        struct stat st;
        if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_uid != ::geteuid()) {
            result.problems.push_back(stays + "it belongs to another user");
            continue;
        }
        if (!MakeFolders(toFolder)) {
            result.problems.push_back(stays + "cannot make " + toFolder + " (" + std::strerror(errno) + ")");
            continue;
        }
        // Only the lock holder moves, so a copy under this name is one a cut-short move left.
        ::unlink((to + ".moving").c_str());
        struct stat there;
        if (::lstat(to.c_str(), &there) == 0) {
            // A move cut short between placing the new name and removing the old one.
            const bool sameFile = there.st_dev == st.st_dev && there.st_ino == st.st_ino;
            if (!sameFile && !(S_ISREG(there.st_mode) && SameBytes(from, to))) {
                result.problems.push_back(stays + toFolder + " has one already");
                continue;
            }
        } else {
            // A hard link never replaces a file; the old name goes only once the new one is there.
            std::string error;
            bool placed = ::link(from.c_str(), to.c_str()) == 0;
            if (!placed) {
                if (errno == EEXIST)
                    error = std::strerror(errno);
                else
                    placed = CopyWithoutReplacing(from, to, error);
            }
            if (!placed) {
                result.problems.push_back(stays + error);
                continue;
            }
        }
        if (::unlink(from.c_str()) != 0)
            result.problems.push_back(name + " copied to " + toFolder + " but also left in " + oldFolder + ": " +
                                      std::strerror(errno));
        result.moved.push_back(name);
    }
    return result;
}

std::string GetProgramFolder()
{
    char path[4096];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return "";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash + 1);
}
