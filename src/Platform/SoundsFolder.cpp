/*
 * Picks the folder by testing candidates on disk in order; programFolder must end with '/',
 * because the names are joined straight onto it.
 */
#include "Platform/SoundsFolder.h"

#include <sys/stat.h>

namespace {
bool IsFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "<prefix>/bin/" → "<prefix>/"; a folder not named bin has no installed share folder beside it.
std::string InstallPrefixOf(const std::string& programFolder)
{
    std::string folder = programFolder;
    // Trailing slashes go first so that the last slash precedes the folder's own name: "/opt/bin/"
    // becomes "/opt/bin", and the prefix is "/opt/".
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    size_t slash = folder.rfind('/');
    if (slash == std::string::npos || folder.compare(slash + 1, std::string::npos, "bin") != 0)
        return "";
    return folder.substr(0, slash + 1);
}
}

std::string FindSoundsFolder(const std::string& programFolder)
{
    std::string beside = programFolder + "Sounds/";
    if (IsFolder(beside))
        return beside;
    std::string prefix = InstallPrefixOf(programFolder);
    if (!prefix.empty() && IsFolder(prefix + "share/zorvel/Sounds/"))
        return prefix + "share/zorvel/Sounds/";
    return beside;
}
