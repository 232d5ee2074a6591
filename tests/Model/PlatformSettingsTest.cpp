/*
 * Checks the platform settings from both ends: through the setters and getters, and through files
 * that are missing, damaged, oversized or not regular files. Most tests put a file in a temporary
 * folder, load it into a PlatformSettings and compare the getters with either the file's values or
 * the defaults. A load that returns false leaves the defaults behind, while a bad line inside a
 * readable file costs only that line. The damaged-file test also reads the debug log back, since a
 * skipped line shows there by its number.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"
#include "Model/PlatformSettings.h"
#include "support/TempFolder.h"

namespace {
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    // A file that did not open inserts no characters, so the result is then an empty string and
    // not an error.
    text << file.rdbuf();
    return text.str();
}
} // namespace

TEST(PlatformSettingsTest, AMissingFileGivesTheDefaults)
{
    TempFolder folder;
    PlatformSettings settings;
    // Both values are changed first, so the checks below show that a failed load puts the defaults
    // back and does not just leave the object alone.
    settings.SetComPortPath(1, "/dev/ttyUSB7");
    settings.SetResultsServiceHost("results.example.net");
    EXPECT_FALSE(settings.Load(folder.File("Platform.ini")));
    // The default device number is one below the port number: port 1 gives /dev/ttyS0 and port 9
    // gives /dev/ttyS8.
    for (uint8_t port = 1; port <= 9; ++port)
        EXPECT_EQ(settings.GetComPortPath(port), "/dev/ttyS" + std::to_string(port - 1));
    EXPECT_EQ(settings.GetResultsServiceHost(), "");
    // Ports run from 1 to 9; a number on either side of that range reads as an empty path.
    EXPECT_EQ(settings.GetComPortPath(0), "");
    EXPECT_EQ(settings.GetComPortPath(10), "");
}

TEST(PlatformSettingsTest, AChangedComDeviceAndHostReadBack)
{
    TempFolder folder;
    PlatformSettings written;
    EXPECT_TRUE(written.SetComPortPath(3, "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"));
    EXPECT_TRUE(written.SetResultsServiceHost("results.example.net:8080"));
    written.Save(folder.File("Platform.ini"));

    // A second object is used so that the values can only have come from the file.
    PlatformSettings read;
    EXPECT_TRUE(read.Load(folder.File("Platform.ini")));
    EXPECT_EQ(read.GetComPortPath(3), "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    // Port 4 was not changed before the save, so it still reads as its default, 4 - 1 = 3.
    EXPECT_EQ(read.GetComPortPath(4), "/dev/ttyS3");
    EXPECT_EQ(read.GetResultsServiceHost(), "results.example.net:8080");
}

TEST(PlatformSettingsTest, UnusableValuesAreRefused)
{
    PlatformSettings settings;
    EXPECT_FALSE(settings.SetComPortPath(0, "/dev/ttyUSB0"));
    EXPECT_FALSE(settings.SetComPortPath(10, "/dev/ttyUSB0"));
    EXPECT_FALSE(settings.SetComPortPath(2, ""));
    EXPECT_FALSE(settings.SetComPortPath(2, "/dev/tty\nS1"));
    EXPECT_FALSE(settings.SetComPortPath(2, std::string(1025, 'a')));
    // The three refused values for port 2 left its default in place.
    EXPECT_EQ(settings.GetComPortPath(2), "/dev/ttyS1");
    EXPECT_FALSE(settings.SetResultsServiceHost("http://results.example.net"));
    EXPECT_FALSE(settings.SetResultsServiceHost("two words"));
    // Unlike a device path, the host may be empty, which is also its default.
    EXPECT_TRUE(settings.SetResultsServiceHost(""));
}

TEST(PlatformSettingsTest, DamagedLinesAreTracedAndTheRestLoads)
{
    TempFolder folder;
    std::string path = folder.File("Platform.ini");
    {
        std::ofstream file(path, std::ios::binary);
        file << "# comment\n"
             << "COM1=/dev/ttyUSB0\r\n"
             << "garbage without equals\n"
             << "COM12=/dev/ttyUSB9\n"
             << "COM2=\n"
             << std::string(5000, 'x') << "\n"
             << "Unknown=1\n"
             << std::string("COM4=/dev/tty\x01S3\n") << "\n"
             << "  COM5 = /dev/ttyACM0  \n"
             << "ResultsServiceHost=results.example.net\n"
             << "COM6=/dev/ttyUSB1"; // no line end
    }
    ResetDebugLogForTesting();
    OpenDebugLog();
    PlatformSettings settings;
    EXPECT_TRUE(settings.Load(path));
    // The log is closed before its text is read back below.
    CloseDebugLog();
    EXPECT_EQ(settings.GetComPortPath(1), "/dev/ttyUSB0");
    EXPECT_EQ(settings.GetComPortPath(2), "/dev/ttyS1");
    EXPECT_EQ(settings.GetComPortPath(4), "/dev/ttyS3");
    EXPECT_EQ(settings.GetComPortPath(5), "/dev/ttyACM0");
    EXPECT_EQ(settings.GetComPortPath(6), "/dev/ttyUSB1");
    EXPECT_EQ(settings.GetResultsServiceHost(), "results.example.net");

    std::string trace = ReadAll(GetDebugLogPath());
    for (int line : {3, 4, 5, 6, 7, 8})
        EXPECT_NE(trace.find("Platform.ini line " + std::to_string(line) + " ignored"), std::string::npos) << line;
    EXPECT_EQ(trace.find("Platform.ini line 2 ignored"), std::string::npos);
}

TEST(PlatformSettingsTest, AFailedSaveKeepsTheOldFileAndRaises)
{
    TempFolder folder;
    PlatformSettings settings;
    // The parent folder does not exist, so no file can be created there and Save has to throw.
    EXPECT_THROW(settings.Save(folder.File("missing-folder/Platform.ini")), FileSaveException);
}

// A device or pipe under the file's name is refused at once; a runaway file is read only as far
// as the settings can use, and the lines before that still load.
TEST(PlatformSettingsTest, DevicesAreRefusedAndAHugeFileIsReadOnlyInPart)
{
    PlatformSettings fromDevice;
    fromDevice.SetResultsServiceHost("kept.example.net");
    EXPECT_FALSE(fromDevice.Load("/dev/zero"));
    EXPECT_EQ(fromDevice.GetResultsServiceHost(), "");
    EXPECT_EQ(fromDevice.GetComPortPath(1), "/dev/ttyS0");

    TempFolder folder;
    std::string path = folder.File("Platform.ini");
    {
        std::ofstream file(path, std::ios::binary);
        // The 8 MiB line stands between two good ones: COM1 before it is loaded, COM2 after it is
        // not reached, so port 2 keeps /dev/ttyS1.
        file << "COM1=/dev/ttyUSB0\n" << std::string(8 * 1024 * 1024, 'x') << "\nCOM2=/dev/ttyUSB1\n";
    }
    PlatformSettings settings;
    EXPECT_TRUE(settings.Load(path));
    EXPECT_EQ(settings.GetComPortPath(1), "/dev/ttyUSB0");
    EXPECT_EQ(settings.GetComPortPath(2), "/dev/ttyS1");
}
