// Linked into every test program of the core: each test starts with an empty thread registry, as
// it would in a process of its own. The registry keeps 20 threads for the life of the program,
// and a whole test program starts many more than that; a test that finds it full would see its
// own threads reported as the 21st and left out.
#include <gtest/gtest.h>

#include "Debugging/ThreadDatabase.h"

namespace {
class ClearThreadRegistry : public ::testing::EmptyTestEventListener
{
    // Before the fixture is made: fixtures start threads in their constructors. A program that has
    // started no thread yet gets no registry from this either.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (ThreadDatabase* threads = ThreadDatabase::Get())
            threads->ClearForTesting();
    }
};

struct Installer
{
    // Owned by the test framework.
    Installer() { ::testing::UnitTest::GetInstance()->listeners().Append(new ClearThreadRegistry); }
} g_installer;
} // namespace
