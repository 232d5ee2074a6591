// Linked into every test program and benchmark of the core: the user's folders (home, data
// folder, the program folder of the settings, trace and reports) point into one scratch folder
// for the whole run, so no test or benchmark writes into the real ones or the working folder.
// Set during start-up, before any test or test environment runs, so a test program's own
// environment may still narrow it down. When the scratch folder cannot be made, every run of a
// test program fails with the reason and the real folders are left as they are (a benchmark
// then writes nowhere).
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Debugging/DiagnosticInfo.h"
#include "support/TempFolder.h"

namespace {
constexpr const char* cMissingFolder = "/nonexistent/zorvel-tests";

class ScratchFoldersFailed : public ::testing::Environment
{
public:
    explicit ScratchFoldersFailed(std::string reason) : m_reason(std::move(reason)) {}
    // Not a fatal failure: that would only skip the tests, which ctest does not count as failed.
    void SetUp() override { ADD_FAILURE() << "cannot make the scratch folders for the tests: " << m_reason; }

private:
    std::string m_reason;
};

struct ScratchFolders
{
    ScratchFolders()
    {
        try {
            root = TempFolder::Make("zorvel-tests");
            for (const char* folder : {"/home", "/data", "/program"})
                if (!std::filesystem::create_directory(root + folder))
                    throw std::runtime_error("cannot make " + root + folder);
        } catch (const std::exception& e) {
            std::error_code ignored;
            if (!root.empty())
                std::filesystem::remove_all(root, ignored);
            root.clear();
            // Owned by the test framework.
            ::testing::AddGlobalTestEnvironment(new ScratchFoldersFailed(e.what()));
        }
        // Without a scratch folder the tests still run, failed, against folders that do not
        // exist rather than the user's own.
        std::string base = root.empty() ? std::string(cMissingFolder) : root;
        ::setenv("HOME", (base + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
        ApplicationInfo::Get().SetDirectory((base + "/program/").c_str());
    }
    ~ScratchFolders()
    {
        std::error_code ignored;
        if (!root.empty())
            std::filesystem::remove_all(root, ignored);
    }
    std::string root;
} g_scratchFolders;
} // namespace
