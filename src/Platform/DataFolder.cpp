#include "Platform/DataFolder.h"

#include <cerrno>
#include <cstdlib>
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
            if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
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

std::string GetUserDataFolder()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base = (xdg && *xdg) ? WithSlash(xdg) : GetHomeFolder() + ".local/share/";
    return base + "Zorvel/";
}

bool EnsureUserDataFolder()
{
    return MakeFolders(GetUserDataFolder());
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
