// The settings file on the disk: what may stand under its name, saves through links, and what
// the program says at start about the file.
#include "Model/Settings.h"

#include "Foundation/KVTException.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

long PeakMemoryKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(SettingsFileTest, DevicesAndPipesAreRefusedAndTheRecordKept)
{
    TempFolder folder;
    Settings settings;
    settings.SetPrintTopMargin(-7);
    const std::string fifo = folder.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder.File("Zorvel.ini"));
    for (const std::string& path : {std::string("/dev/zero"), folder.File("Zorvel.ini"), fifo}) {
        try {
            settings.Load(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eSettingsFile) << path;
        }
        EXPECT_EQ(settings.GetPrintTopMargin(), -7) << path;
    }
}

// Bytes beyond the record are of no use and are not read: a huge file costs no memory.
TEST(SettingsFileTest, AHugeFileIsReadOnlyAsFarAsTheRecord)
{
    TempFolder folder;
    const std::string path = folder.File("Zorvel.ini");
    Settings written;
    written.SetPrintLeftMargin(42);
    written.Save(path);
    ASSERT_EQ(::truncate(path.c_str(), 512L << 20), 0); // sparse: no disk space used

    Settings settings;
    const long before = PeakMemoryKiB();
    settings.Load(path);
    EXPECT_LT(PeakMemoryKiB() - before, 64L << 10) << "KiB more at the peak";
    EXPECT_EQ(settings.GetPrintLeftMargin(), 42);
    EXPECT_EQ(std::memcmp(settings.GetRecord(), written.GetRecord(), Settings::cRecordSize), 0);
}

TEST(SettingsFileTest, SavingThroughASymbolicLinkUpdatesTheFileItNames)
{
    TempFolder folder;
    fs::create_directories(folder.File("real"));
    Settings settings;
    settings.Save(folder.File("real/Zorvel.ini"));
    fs::create_symlink("real/Zorvel.ini", folder.File("Zorvel.ini"));
    settings.SetPrintTopMargin(33);
    settings.Save(folder.File("Zorvel.ini"));
    EXPECT_TRUE(fs::is_symlink(folder.File("Zorvel.ini")));
    Settings loaded;
    loaded.Load(folder.File("real/Zorvel.ini"));
    EXPECT_EQ(loaded.GetPrintTopMargin(), 33);
}

// The program run with its home and data folders in a scratch folder: its output and status.
struct ProgramRun
{
    std::string output;
    int exitCode = -1;
};

ProgramRun RunProgram(const TempFolder& folder)
{
    ProgramRun run;
    const std::string command = "env HOME='" + folder.File("home") + "' XDG_DATA_HOME='" + folder.File("data") +
                                "' '" + ZORVEL_PROGRAM + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, n);
    int status = ::pclose(pipe);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(SettingsAtStartTest, AFirstStartIsNoFaultButADamagedFileIs)
{
    TempFolder folder;
    fs::create_directories(folder.File("home"));
    const std::string ini = folder.File("data/Zorvel/Zorvel.ini");

    ProgramRun first = RunProgram(folder);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_FALSE(Contains(first.output, "Could not load")) << first.output;
    EXPECT_TRUE(Contains(first.output, "Using default settings")) << first.output;
    EXPECT_EQ(ReadFile(ini).size(), Settings::cRecordSize);
    EXPECT_TRUE(fs::is_directory(folder.File("home/Race Data")));

    ProgramRun second = RunProgram(folder);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_FALSE(Contains(second.output, "Could not load")) << second.output;
    EXPECT_FALSE(Contains(second.output, "Using default settings")) << second.output;

    // A settings file that cannot be read is reported; it is not saved over either.
    fs::remove(ini);
    fs::create_directories(ini);
    ProgramRun damaged = RunProgram(folder);
    EXPECT_TRUE(Contains(damaged.output, "Could not load '" + ini + "'.\nFile is damaged or missing"))
        << damaged.output;
    EXPECT_TRUE(Contains(damaged.output, "Using default settings")) << damaged.output;
    EXPECT_TRUE(fs::is_directory(ini));
}

} // namespace
