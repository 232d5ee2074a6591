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

std::string WithoutSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsInside(const std::string& path, const std::string& folder)
{
    const std::string outer = WithSlash(WithoutSlash(folder));
    return outer.size() > 1 && WithSlash(path).compare(0, outer.size(), outer) == 0;
}

// How `user` gets out of a folder of `owner`'s. A user's folder is never to be given to another
// user: root is told to run the program as its owner instead, and only what root left in the
// user's own home (a program run with `sudo -E`) is to be given back.
std::string OwnerAdvice(const std::string& path, uid_t owner, uid_t user, const char* variable, bool removable)
{
    const std::string elsewhere = std::string("set ") + variable + " to a folder of " +
                                  (user == 0 ? "root's own." : "your own.");
    if (user == 0)
        return "Run Zorvel as " + UserName(owner) + ", whose folder it is, instead of as root, or " + elsewhere;
    const passwd* pw = user == ::geteuid() ? nullptr : ::getpwuid(user);
    const std::string home = user == ::geteuid() ? GetHomeFolder() : pw ? pw->pw_dir : "";
    if (owner == 0 && !home.empty() && IsInside(path, home))
        return "Have it given back to you (sudo chown -R " + ShellWord(UserName(user)) + " " + ShellWord(path) +
               "), or " + elsewhere;
    if (removable)
        return "Have it removed, or " + elsewhere;
    return "S" + elsewhere.substr(1);
}

// Makes the folder and those above it, private to this user; else why not, naming the folder
// that failed and the way out.
std::string MakeFolder(const std::string& folder, const char* variable)
{
    if (MakeFolders(folder))
        return {};
    const int error = errno;
    const std::string head = "Zorvel cannot create its folder " + folder + ": ";
    // The deepest part of the path that is there is where it went wrong.
    std::string there = WithoutSlash(folder);
    struct stat st;
    while (there.size() > 1 && ::stat(there.c_str(), &st) != 0)
        there = there.substr(0, std::max<size_t>(there.rfind('/'), 1));
    const std::string instead = std::string("set ") + variable + " to another folder.";
    if (::stat(there.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return head + there + " is a file, not a folder.\nMove that file away, or " + instead;
    const uid_t user = ::geteuid();
    if ((error == EACCES || error == EPERM) && there != WithoutSlash(folder) && ::stat(there.c_str(), &st) == 0) {
        if (st.st_uid != user)
            return head + there + " belongs to " + UserName(st.st_uid) + " (" + std::strerror(error) + ").\n" +
                   OwnerAdvice(there, st.st_uid, user, variable, false);
        return head + there + " cannot be written (" + std::strerror(error) + ").\nMake it writable (chmod u+w " +
               ShellWord(there) + "), or " + instead;
    }
    return head + std::strerror(error) + ".\nMake that possible, or " + instead;
}

// Where a path can be changed by someone other than `user` or root.
struct FolderFault
{
    enum class Kind
    {
        None,
        Unreadable, // `error` says why
        NotAFolder,
        Owner,   // `owner` owns `path`
        Writable // others may write into `path`
    } kind = Kind::None;
    std::string path; // the folder or link at fault
    bool last = false; // `path` is the folder itself, or the link that names it
    bool link = false; // `path` is a link
    uid_t owner = 0;
    int error = 0;
};

// Walks `folder` from the root as the system resolves it, links included: every folder on the
// way and every link must be `user`'s or root's, and a folder others may write into must have
// the sticky bit, or whoever may change it could swap what lies below for a link of his own
// (as the secure-shell server demands of a user's files). The folder itself must be `user`'s
// alone.
FolderFault FindFolderFault(const std::string& folder, uid_t user)
{
    std::vector<std::string> pending; // the parts still to walk, the next one last
    auto push = [&](const std::string& path) {
        std::vector<std::string> parts;
        for (size_t at = 0; at <= path.size();) {
            const size_t next = std::min(path.find('/', at), path.size());
            if (next > at)
                parts.push_back(path.substr(at, next - at));
            at = next + 1;
        }
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    };
    FolderFault fault;
    auto check = [&](const std::string& path, const struct stat& st, bool last, bool link) {
        const bool ownerFit = st.st_uid == user || (!last && st.st_uid == 0);
        const mode_t othersWrite = st.st_mode & (S_IWGRP | S_IWOTH);
        const bool modeFit = link || othersWrite == 0 || (!last && (st.st_mode & S_ISVTX) != 0);
        if (ownerFit && modeFit)
            return false;
        fault.kind = ownerFit ? FolderFault::Kind::Writable : FolderFault::Kind::Owner;
        fault.path = path;
        fault.last = last;
        fault.link = link;
        fault.owner = st.st_uid;
        return true;
    };

    std::string resolved = "/";
    struct stat st;
    if (::stat("/", &st) != 0 || check("/", st, false, false))
        return fault;
    push(folder);
    int links = 0;
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            resolved = resolved.substr(0, std::max<size_t>(resolved.rfind('/'), 1));
            continue;
        }
        const std::string path = (resolved == "/" ? "" : resolved) + "/" + part;
        const bool last = pending.empty();
        if (::lstat(path.c_str(), &st) != 0) {
            fault.kind = FolderFault::Kind::Unreadable;
            fault.path = path;
            fault.error = errno;
            return fault;
        }
        if (S_ISLNK(st.st_mode)) {
            if (check(path, st, last, true))
                return fault;
            std::string target(4096, '\0');
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length <= 0 || size_t(length) >= target.size() || ++links > 40) {
                fault.kind = FolderFault::Kind::Unreadable;
                fault.path = path;
                fault.error = length <= 0 ? errno : ELOOP;
                return fault;
            }
            target.resize(size_t(length));
            if (target[0] == '/')
                resolved = "/";
            push(target);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            fault.kind = FolderFault::Kind::NotAFolder;
            fault.path = path;
            return fault;
        }
        if (check(path, st, last, false))
            return fault;
        resolved = path;
    }
    return fault;
}
} // namespace

bool EnsureUserFolders()
{
    return MakeUserFolders().empty();
}

std::string MakeUserFolders()
{
    const std::string config = MakeFolder(GetConfigFolder(), "XDG_CONFIG_HOME");
    const std::string state = MakeFolder(GetStateFolder(), "XDG_STATE_HOME");
    return config.empty() ? state : config;
}

std::string CheckPrivateFolder(const std::string& folder, const char* variable)
{
    return CheckPrivateFolder(folder, variable, ::geteuid());
}

std::string CheckPrivateFolder(const std::string& folder, const char* variable, unsigned user)
{
    const FolderFault fault = FindFolderFault(WithoutSlash(folder), user);
    const std::string path = fault.path;
    const std::string harm = ", who could make it write over your files.\n";
    switch (fault.kind) {
    case FolderFault::Kind::None:
        return {};
    case FolderFault::Kind::Unreadable:
        return "Zorvel cannot start: its folder " + folder + " cannot be read (" +
               (path == WithoutSlash(folder) ? "" : path + ": ") + std::strerror(fault.error) + ").";
    case FolderFault::Kind::NotAFolder:
        return "Zorvel cannot start: " + (path == WithoutSlash(folder) ? folder : path) + " is not a folder.";
    case FolderFault::Kind::Owner: {
        const std::string owner = " belongs to another user (" + UserName(fault.owner) + ")";
        const std::string advice = OwnerAdvice(path, fault.owner, user, variable, fault.last);
        if (fault.last)
            return "Zorvel cannot start: its folder " + folder + owner + harm + advice;
        return "Zorvel cannot start: its folder " + folder + (fault.link ? " is reached through " : " lies in ") +
               path + ", which" + owner + harm + advice;
    }
    case FolderFault::Kind::Writable: {
        const std::string instead = std::string("set ") + variable + " to a folder of your own.";
        if (fault.last)
            return "Zorvel cannot start: other users may write into its folder " + folder +
                   ", so they could make it write over your files.\nMake the folder yours alone (chmod 700 " +
                   ShellWord(path) + "), or " + instead;
        return "Zorvel cannot start: its folder " + folder + " lies in " + path +
               ", which other users may change, so they could make it write over your files.\n" +
               (fault.owner == user ? "Make it writable by you alone (chmod go-w " + ShellWord(path) + "), or " +
                                          instead
                                    : "S" + instead.substr(1));
    }
    }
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
