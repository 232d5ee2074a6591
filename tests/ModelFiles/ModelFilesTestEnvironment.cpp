// Keeps the debug trace and any diagnostic report of this test run out of the user's folders.
#include <gtest/gtest.h>

#include "Debugging/DiagnosticInfo.h"
#include "support/TempFolder.h"

namespace
{
class ModelFilesTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ApplicationInfo::Get().SetDirectory(m_folder.Path().c_str()); }

private:
    TempFolder m_folder;
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ModelFilesTestEnvironment);
} // namespace
