// The settings file on the disk: what may stand under its name, saves through links, and what
// the program says at start about the file.
#include "Model/Settings.h"

#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Foundation/KVTException.h"
#include "support/Bytes.h"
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

// Linux gives ru_maxrss in KiB. It is a high-water mark that does not fall when memory is freed,
// so only the growth between two calls says anything.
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
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test instead
    // of failing it.
    const std::string fifo = folder.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The link has an ordinary settings name, so the refusal must depend on what the link leads to
    // and not on the name.
    fs::create_symlink("/dev/zero", folder.File("Zorvel.ini"));
    for (const std::string& path : {std::string("/dev/zero"), folder.File("Zorvel.ini"), fifo}) {
        try {
            settings.Load(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eSettingsFile) << path;
        }
        // A failed load here keeps the values already held; it does not fall back to defaults as
        // PlatformSettings does.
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
    // The file grows to 512 MiB, with zeros after the saved record.
    ASSERT_EQ(::truncate(path.c_str(), 512L << 20), 0); // sparse: no disk space used

    Settings settings;
    const long before = PeakMemoryKiB();
    settings.Load(path);
    // The limit is 65536 KiB, or 64 MiB, an eighth of the file's size: reading it whole would
    // exceed this, while ordinary allocations leave plenty of room.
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
    // A relative target is resolved from the folder that holds the link, so this leads to
    // real/Zorvel.ini inside the temporary folder.
    fs::create_symlink("real/Zorvel.ini", folder.File("Zorvel.ini"));
    settings.SetPrintTopMargin(33);
    settings.Save(folder.File("Zorvel.ini"));
    // Renaming a new file over the link's own name would turn the link into a regular file and
    // leave the real one with the old margin.
    EXPECT_TRUE(fs::is_symlink(folder.File("Zorvel.ini")));
    Settings loaded;
    loaded.Load(folder.File("real/Zorvel.ini"));
    EXPECT_EQ(loaded.GetPrintTopMargin(), 33);
}

TEST(SettingsAtStartTest, AFirstStartIsNoFaultButADamagedFileIs)
{
    TempFolder folder;
    const std::string ini = folder.File("Zorvel.ini");
    // Starts non-empty so that the check for an empty report proves LoadAtStart clears it.
    std::string report = "stale";

    // Nor is it traced as an exception.
    const std::string previousFolder = ApplicationInfo::Get().GetDirectory();
    // The debug log is looked for in the application's folder, so that is pointed at the temporary
    // folder for this part. The setting outlives the test and is put back below for those that run
    // after it.
    ApplicationInfo::Get().SetDirectory(folder.Path().c_str());
    ResetDebugLogForTesting();
    Settings first;
    EXPECT_FALSE(first.LoadAtStart(ini, report));
    EXPECT_EQ(report, "");
    CloseDebugLog();
    std::ifstream trace(folder.File("Zorvel_debug.txt"));
    std::string traced((std::istreambuf_iterator<char>(trace)), std::istreambuf_iterator<char>());
    EXPECT_EQ(traced.find("EXCEPTION"), std::string::npos) << traced;
    ResetDebugLogForTesting();
    ApplicationInfo::Get().SetDirectory(previousFolder.c_str());
    first.SetPrintTopMargin(33);
    first.Save(ini);

    Settings second;
    EXPECT_TRUE(second.LoadAtStart(ini, report));
    EXPECT_EQ(report, "");
    EXPECT_EQ(second.GetPrintTopMargin(), 33);

    // A settings file that cannot be read is reported; it is not touched either.
    fs::remove(ini);
    // A directory under the file's name exists but cannot be read as a file, whatever rights the
    // user running the test has. The regular file has to be removed first, or the directory could
    // not be made.
    fs::create_directories(ini);
    Settings damaged;
    EXPECT_FALSE(damaged.LoadAtStart(ini, report));
    EXPECT_NE(report.find("Could not load '" + ini + "'.\nFile is damaged or missing"), std::string::npos) << report;
    EXPECT_TRUE(fs::is_directory(ini));
}

} // namespace
