/*
 * Checks which sounds folder is chosen for a given program folder, using a temporary directory
 * tree built anew for each test. A folder beside the program wins over the installed share folder,
 * and its name is also the answer when neither exists.
 */
#include "Platform/SoundsFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
class SoundsFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
        char pattern[] = "/tmp/zorvel-sounds-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directories(root / "bin");
    }
    void TearDown() override { fs::remove_all(root); }

    // The program folder is passed with its trailing slash, and the expected results end in one
    // too.
    std::string Bin() const { return (root / "bin").string() + "/"; }

    fs::path root;
};
}

TEST_F(SoundsFolderTest, ABuildTreeFindsTheFolderBesideTheProgram)
{
    fs::create_directories(root / "bin/Sounds");
    fs::create_directories(root / "share/zorvel/Sounds");
    EXPECT_EQ(FindSoundsFolder(Bin()), Bin() + "Sounds/");
}

TEST_F(SoundsFolderTest, AnInstalledProgramFindsTheShareFolder)
{
    fs::create_directories(root / "share/zorvel/Sounds");
    EXPECT_EQ(FindSoundsFolder(Bin()), root.string() + "/share/zorvel/Sounds/");
}

TEST_F(SoundsFolderTest, WithoutEitherTheFolderBesideTheProgramIsNamed)
{
    EXPECT_EQ(FindSoundsFolder(Bin()), Bin() + "Sounds/");
    // Only a bin folder has an installed share folder beside it.
    fs::create_directories(root / "other");
    // The share folder exists this time, yet "other" must not find it.
    fs::create_directories(root / "share/zorvel/Sounds");
    std::string other = (root / "other").string() + "/";
    EXPECT_EQ(FindSoundsFolder(other), other + "Sounds/");
}
