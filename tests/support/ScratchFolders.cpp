// Linked into every test program of the core: the user's folders (home, data folder, the
// program folder of the settings, trace and reports) point into one scratch folder for the
// whole run, so no test writes into the real ones. Set during start-up, before any test or
// test environment runs, so a test program's own environment may still narrow it down.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Debugging/DiagnosticInfo.h"

namespace {
struct ScratchFolders
{
    ScratchFolders()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorvel-tests-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        root = pattern;
        std::filesystem::create_directories(root + "/home");
        std::filesystem::create_directories(root + "/data");
        std::filesystem::create_directories(root + "/program");
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ApplicationInfo::Get().SetDirectory((root + "/program/").c_str());
    }
    ~ScratchFolders()
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    std::string root;
} g_scratchFolders;
}
