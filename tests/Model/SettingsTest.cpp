/*
 * Pins the settings record to a fixed image of 36344 bytes whose form on disk is the same, byte
 * for byte, as its form in memory. A global environment first redirects the home, data and
 * application folders. Each fixture test then gets its own folder and a newly built Settings,
 * while the later tests share Settings::Get() and must undo what they change in it. Most tests
 * patch a hand-built image at known offsets, write it to disk, load it and compare getters or raw
 * bytes, so a field that moves shows up as a wrong byte. Refused values and damaged input are
 * checked together with the state they leave behind.
 */
#include "Model/Settings.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "support/Bytes.h"
#include "support/FakePrinterInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every Model test runs with its home, data and application folders in a fresh temporary
// folder, so nothing touches the real user's files.
class TempFoldersEnvironment : public ::testing::Environment
{
public:
    // GoogleTest calls this once, before the first test. HOME has to point at the temporary folder
    // before a Settings is built, because the default data folder stored in the record lies below
    // it.
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array, and
        // it holds the real folder name only after the call.
        char pattern[] = "/tmp/zorvel-model-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        s_root = pattern;
        fs::create_directories(s_root + "/home");
        fs::create_directories(s_root + "/app");
        ::setenv("HOME", (s_root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (s_root + "/xdg").c_str(), 1);
        // The system's default printer is the printer of fresh settings.
        s_printers = std::make_unique<FakePrinterInfo>(std::vector<std::string>{"Other", "TestPrinter"}, "TestPrinter");
        // The program-wide settings file is expected at exactly this text followed by Zorvel.ini,
        // so the closing slash belongs to the value.
        ApplicationInfo::Get().SetDirectory((s_root + "/app/").c_str());
    }
    void TearDown() override
    {
        // The fake printer list is released here, at a known moment after the last test, instead
        // of during the destruction of static objects.
        s_printers.reset();
        // With an error_code argument remove_all reports a failure through the value instead of
        // throwing, so a file that cannot be deleted does not fail the run.
        std::error_code error;
        fs::remove_all(s_root, error);
    }
    // Static, because Home() and the tests need the folder without having a pointer to the
    // environment object.
    static std::string s_root;
    static std::unique_ptr<FakePrinterInfo> s_printers;
};
std::string TempFoldersEnvironment::s_root;
std::unique_ptr<FakePrinterInfo> TempFoldersEnvironment::s_printers;
// Initialising this variable registers the environment before main starts the tests. GoogleTest
// takes ownership of the object and deletes it, so nothing here may do so.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TempFoldersEnvironment);

// Worked out on each call, since s_root is empty until the environment's SetUp has run. The result
// ends in a slash, so a folder name can be appended directly.
std::string Home()
{
    return TempFoldersEnvironment::s_root + "/home/";
}

// Copies the terminator too, hence size() + 1, and leaves the bytes behind it alone. Writing
// "Office" over "TestPrinter" changes seven bytes and leaves "nter" after the terminator. The
// caller must pick an offset with room for the text and its terminator.
void PutText(std::vector<uint8_t>& image, size_t offset, const std::string& text)
{
    std::memcpy(image.data() + offset, text.c_str(), text.size() + 1);
}

// The default record built from the documented layout, independently of the code under test.
std::vector<uint8_t> ExpectedDefaultImage()
{
    // Starting from zeros means that only fields with a nonzero default need a line below; a byte
    // not mentioned is expected to be 0.
    std::vector<uint8_t> image(36344, 0);
    const std::string dataFolder = Home() + "Race Data/";
    PutText(image, 1, dataFolder);
    image[1828] = 1; // decoder port COM1
    image[2296] = 2; // decoder type AMBrc
    image[2297] = 1; // decoder numbering version
    PutText(image, 3101, "TestPrinter");
    image[4128] = 1;   // member type field
    image[4129] = 1;   // formula field
    image[4130] = 1;   // association number field
    image[4135] = 255; // heat board port
    image[4140] = 255; // lights port
    image[4142] = 1;   // print lap times
    image[5168] = 1;   // start/finish voices
    image[5169] = 1;   // all voices
    image[5170] = 1;   // predictive lap beeps
    image[6196] = 5;   // practice minimum lap
    PutU32(image, 6200, 300);
    // The stagger time is kept in hundredths of a second: 100 here is 1.00 s, which
    // GetStaggerTimeMs() returns as 1000.
    PutU32(image, 6208, 100);
    image[6212] = image[6213] = image[6214] = 1;
    PutText(image, 6216, dataFolder + "Web");
    PutU16(image, 7242, 50);
    image[33284] = 1; // 1-minute warning
    image[33286] = 1; // exclude-from-finals field
    // The car table starts as the identity, so index 7 gives car 7 until a caller changes it.
    for (int i = 0; i < 100; ++i)
        image[33287 + i] = static_cast<uint8_t>(i);
    // Thirty track entries of 52 bytes each: 51 for the name and one for the finals flag. The last
    // flag is at 33643 + 29 * 52 + 51 = 35202, directly before the decoder address at 35203.
    for (int i = 0; i < 30; ++i)
        image[33643 + i * 52 + 51] = 1;
    PutText(image, 33643, "Club Track");
    PutU32(image, 35256, 10);
    PutU32(image, 35260, 5);
    PutU16(image, 35264, 120);
    image[35266] = 1;
    PutU32(image, 35268, 0x3F800000); // 1.0f
    PutU16(image, 35288, 10);
    image[35292] = 2;
    image[35296] = 1;
    image[35300] = 1;
    image[35304] = image[35305] = 1;
    PutText(image, 35308, dataFolder + "PersonalBests.kpb");
    image[36340] = 2;
    return image;
}

// Offsets of the bytes that no field gives a meaning: reserved, unused and padding.
std::vector<std::pair<size_t, size_t>> UnnamedRanges()
{
    // Each pair is an offset and a length, not an offset and an end. {7244, 26040} therefore
    // covers 7244 to 33283 and stops just before the 1-minute warning at 33284. A byte that gains
    // a meaning has to leave this list, or the round-trip test will fill it with arbitrary values.
    return {{0, 1},     {1026, 802}, {1829, 1},  {1835, 461},   {2298, 2},    {3100, 1},  {4141, 1},  {4143, 1025},
            {6197, 3},  {6205, 3},   {6215, 1},  {7244, 26040}, {33387, 255}, {35253, 3}, {35267, 1}, {35290, 2},
            {35293, 3}, {35297, 3},  {35301, 3}, {35306, 2},    {36333, 1},   {36334, 4}, {36338, 2}, {36342, 2}};
}

// Returns a copy, so a snapshot taken before a call can be compared with the record after it.
std::vector<uint8_t> Record(const Settings& settings)
{
    return std::vector<uint8_t>(settings.GetRecord(), settings.GetRecord() + Settings::cRecordSize);
}

// Gives each test a new Settings and a folder of its own, so neither a changed field nor a written
// file reaches the next fixture test.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test name alone is enough to keep folders apart, because names within one suite are
        // unique.
        m_folder = TempFoldersEnvironment::s_root + "/" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::create_directories(m_folder);
        // Only the path is prepared. No file exists there until a test writes or saves one, which
        // the tests of a missing file depend on.
        m_path = m_folder + "Zorvel.ini";
        m_settings = std::make_unique<Settings>();
    }
    std::string m_folder;
    std::string m_path;
    std::unique_ptr<Settings> m_settings;
};

TEST_F(SettingsTest, DefaultsSaveAsTheDocumentedImage)
{
    m_settings->Save(m_path);
    std::vector<uint8_t> file = ReadFileBytes(m_path);
    // The size has to be settled first and must end the test on failure, because the loop below
    // indexes the file by the expected length.
    ASSERT_EQ(file.size(), 36344u);
    std::vector<uint8_t> expected = ExpectedDefaultImage();
    // ASSERT stops at the first wrong byte and prints its offset, which points to the field; a
    // mismatch early in the file would otherwise give thousands of messages.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(file[i], expected[i]) << "byte " << i;

    // The default data folder must exist on disk by now, not merely be named in the record.
    EXPECT_TRUE(fs::is_directory(Home() + "Race Data"));
    EXPECT_EQ(std::string(m_settings->GetDataFolder()), Home() + "Race Data/");
    EXPECT_FLOAT_EQ(m_settings->GetCsvAbilityMultiplier(), 1.0f);
    EXPECT_EQ(m_settings->GetStaggerTimeMs(), 1000u);
    TrackInfo track{};
    m_settings->GetTrack(0, track);
    EXPECT_STREQ(track.name, "Club Track");
    EXPECT_EQ(track.countFinalsForPbs, 1);
}

TEST_F(SettingsTest, SaveLoadSaveKeepsEveryByteIncludingReserved)
{
    std::vector<uint8_t> image = ExpectedDefaultImage();
    // Fills the unnamed bytes with a pattern in which neighbours differ, so lost, zeroed or
    // shifted bytes all show. Offset 1829 gets 1829 * 7 + 3 = 12806, which is 6 in one byte.
    for (auto [offset, size] : UnnamedRanges())
        for (size_t i = offset; i < offset + size; ++i)
            image[i] = static_cast<uint8_t>(i * 7 + 3);
    // Loan entry padding and the bytes after the texts' terminators travel too.
    image[2300 + 5] = 0xEE;
    // "TestPrinter" ends with its terminator at 3101 + 11, so this byte lies far behind the text
    // and would vanish if the name were copied as a string.
    image[3101 + 500] = 'q';
    WriteFileBytes(m_path, image);

    m_settings->Load(m_path);
    m_settings->Save(m_path);
    EXPECT_EQ(ReadFileBytes(m_path), image);

    // A second object loads the file that was saved again, which compares the record in memory and
    // not just the file.
    Settings again;
    again.Load(m_path);
    EXPECT_EQ(Record(again), image);
}

TEST_F(SettingsTest, ShortFileChangesOnlyTheBytesItHolds)
{
    std::vector<uint8_t> defaults = Record(*m_settings);
    // The 1000 bytes end in the middle of the data folder text at 1 to 1025. The part taken from
    // the file therefore has to be counted in bytes, not in whole fields.
    std::vector<uint8_t> shortFile(1000, 0xAB);
    WriteFileBytes(m_path, shortFile);

    m_settings->Load(m_path);
    std::vector<uint8_t> record = Record(*m_settings);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(record[i], 0xAB) << "byte " << i;
    for (size_t i = 1000; i < record.size(); ++i)
        ASSERT_EQ(record[i], defaults[i]) << "byte " << i;
    // These fields lie beyond the cut. The corrections made on load also run over a partly filled
    // record and must leave valid defaults as they are.
    EXPECT_EQ(m_settings->GetHeatBoardType(), 0);
    EXPECT_EQ(m_settings->GetHeatBoardPort(), 255);
    EXPECT_EQ(m_settings->GetLapCounterType(), 2);
}

TEST_F(SettingsTest, EmptyFileKeepsDefaultsAndLongerFileLoadsOnlyTheRecord)
{
    std::vector<uint8_t> defaults = Record(*m_settings);
    // An empty file is the shortest short file: it loads without an exception and changes nothing.
    WriteFileBytes(m_path, {});
    m_settings->Load(m_path);
    EXPECT_EQ(Record(*m_settings), defaults);

    std::vector<uint8_t> image = ExpectedDefaultImage();
    // A region other than the default 0 proves that the long file was really read and not just
    // accepted.
    image[6204] = 2;
    image.resize(36344 + 500, 0x5A);
    WriteFileBytes(m_path, image);
    m_settings->Load(m_path);
    EXPECT_EQ(m_settings->GetRegion(), 2);
    m_settings->Save(m_path);
    // Saving writes the record's 36344 bytes only, so the 500 extra ones are gone from the file
    // afterwards.
    image.resize(36344);
    EXPECT_EQ(ReadFileBytes(m_path), image);
}

TEST_F(SettingsTest, MissingOrUnreadableFileRaisesAndKeepsTheRecord)
{
    // Moves one field off its default first; otherwise a failed load that reset the record would
    // look the same as one that left it alone.
    m_settings->SetRegion(2);
    std::vector<uint8_t> before = Record(*m_settings);
    // The second path exists but yields no bytes, so a failed read must not be mistaken for the
    // empty file that loads without complaint.
    for (const std::string& path : {m_folder + "absent.ini", m_folder /* a folder cannot be read */}) {
        try {
            m_settings->Load(path);
            // FAIL() records the failure and returns from the test; it throws nothing, so the
            // handler below cannot hide it.
            FAIL() << "no exception for " << path;
        } catch (FileLoadException& e) {
            EXPECT_EQ(e.GetFileType(), eSettingsFile);
            EXPECT_NE(e.GetMessage().find(path), std::string::npos) << e.GetMessage();
        }
        EXPECT_EQ(Record(*m_settings), before);
    }
}

// What decides is whether the loaded bytes reach the printer field at 3101, not whether the name
// is empty. A full file of zeros has stated "no printer" and keeps it, while one of 3000 bytes
// says nothing about it and gets the system default.
TEST_F(SettingsTest, ProgramWideRecordTakesTheDefaultPrinterOnlyWhereNoLoadedFileNamesOne)
{
    std::vector<uint8_t> named = ExpectedDefaultImage();
    PutText(named, 3101, "Office");
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file; // empty: no file
        bool loaded;
        const char* printer;
    } cases[] = {
        {"no file", {}, false, "TestPrinter"},
        {"a file naming a printer", named, true, "Office"},
        {"a file naming none", std::vector<uint8_t>(36344, 0), true, ""},
        {"a file ending before the printer", std::vector<uint8_t>(3000, 0), true, "TestPrinter"},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, or the first would depend on nothing and the later ones
        // on their predecessor's file.
        fs::remove(m_path);
        if (!c.file.empty())
            WriteFileBytes(m_path, c.file);
        // The tag builds the record with an empty printer name, leaving the system's default to be
        // filled in later.
        Settings settings(Settings::DeferDefaultPrinter{});
        EXPECT_STREQ(settings.GetPrinterName(), "") << c.what;
        std::string report;
        // Unlike Load(), a missing file is reported here through the return value and raises
        // nothing.
        EXPECT_EQ(settings.LoadAtStart(m_path, report), c.loaded) << c.what;
        // Has to come after the load, since only then is it known whether the file supplied a
        // name.
        settings.FillDefaultPrinter();
        EXPECT_STREQ(settings.GetPrinterName(), c.printer) << c.what;
    }
    // Apart from the printer the record is the defaults.
    fs::remove(m_path);
    Settings deferred(Settings::DeferDefaultPrinter{});
    std::string report;
    deferred.LoadAtStart(m_path, report);
    deferred.FillDefaultPrinter();
    EXPECT_EQ(Record(deferred), Record(*m_settings));
    // A record built with its defaults, or one whose printer was chosen, keeps its printer.
    m_settings->SetPrinterName("Office");
    m_settings->FillDefaultPrinter();
    EXPECT_STREQ(m_settings->GetPrinterName(), "Office");
}

TEST_F(SettingsTest, SaveToAnUnwritablePlaceRaisesFileSaveException)
{
    try {
        // The parent folder does not exist, so the file cannot be created, whatever rights the
        // user running the tests has.
        m_settings->Save(m_folder + "no-such-folder/Zorvel.ini");
        FAIL() << "no exception";
    } catch (FileSaveException& e) {
        EXPECT_EQ(e.GetFileType(), eSettingsFile);
    }
}

TEST_F(SettingsTest, LoadFixesDecoderTypeVersionAndPortsOfAbsentDevices)
{
    struct Case
    {
        uint8_t type, version, expectedType;
    };
    // Type 2 survives only with version 1; with version 0 or 7 it becomes type 1. Types 0 and 3
    // stay as they are. The version itself reads 1 after every one of these loads.
    for (Case c : {Case{2, 0, 1}, Case{2, 1, 2}, Case{2, 7, 1}, Case{3, 0, 3}, Case{0, 0, 0}}) {
        std::vector<uint8_t> image = ExpectedDefaultImage();
        image[2296] = c.type;
        image[2297] = c.version;
        image[4134] = 0; // no heat board ...
        image[4135] = 3; // ... but a port
        image[4139] = 1; // lights present keep their port
        image[4140] = 4;
        WriteFileBytes(m_path, image);
        // A new object for each case keeps the outcome of one load from carrying over into the
        // next.
        Settings settings;
        settings.Load(m_path);
        EXPECT_EQ(settings.GetLapCounterType(), c.expectedType) << int(c.type) << "/" << int(c.version);
        EXPECT_EQ(settings.GetLapCounterTypeVersion(), 1);
        EXPECT_EQ(settings.GetHeatBoardPort(), 255);
        EXPECT_EQ(settings.GetLightsPort(), 4);
        settings.Save(m_path);
        // The corrected version must reach the disk as well, so the file no longer holds the old
        // value after the next save.
        EXPECT_EQ(ReadFileBytes(m_path)[2297], 1);
    }
    std::vector<uint8_t> image = ExpectedDefaultImage();
    // The reverse of the cases above: now the heat board is present and keeps port 6, while the
    // absent lights lose port 1 and get 255.
    image[4134] = 2;
    image[4135] = 6;
    image[4139] = 0;
    image[4140] = 1;
    WriteFileBytes(m_path, image);
    m_settings->Load(m_path);
    EXPECT_EQ(m_settings->GetHeatBoardPort(), 6);
    EXPECT_EQ(m_settings->GetLightsPort(), 255);
}

TEST_F(SettingsTest, UnterminatedTextsInADamagedFileEndInsideTheirArrays)
{
    std::vector<uint8_t> image = ExpectedDefaultImage();
    // Fills the whole array, terminator included. After loading, the last byte has to be a
    // terminator again, which leaves 1024 characters of the 1025.
    std::memset(image.data() + 1, 'D', 1025);             // data folder
    std::memset(image.data() + 3101, 'P', 1025);          // printer
    std::memset(image.data() + 5171, 'S', 1025);          // spectator display
    std::memset(image.data() + 6216, 'W', 1025);          // web folder
    std::memset(image.data() + 33643 + 52 * 29, 'T', 52); // last track, flag included
    std::memset(image.data() + 35203, 'I', 50);           // decoder address
    std::memset(image.data() + 35308, 'B', 1025);         // personal-best file
    WriteFileBytes(m_path, image);

    m_settings->Load(m_path);
    EXPECT_EQ(std::strlen(m_settings->GetStoredDataFolder()), 1024u);
    EXPECT_EQ(std::strlen(m_settings->GetPrinterName()), 1024u);
    EXPECT_EQ(std::strlen(m_settings->GetRaceDisplayDevice()), 1024u);
    EXPECT_EQ(std::strlen(m_settings->GetWebFolder()), 1024u);
    EXPECT_EQ(std::strlen(m_settings->GetLapCounterIpAddress()), 49u);
    EXPECT_EQ(std::strlen(m_settings->GetPersonalBestFile()), 1024u);
    TrackInfo track{};
    m_settings->GetTrack(29, track);
    // strnlen is limited to the array, so a name without its terminator would give 51 here instead
    // of reading on into the flag.
    EXPECT_EQ(strnlen(track.name, sizeof(track.name)), 50u);
    // The flag is the entry's last byte and is returned as stored; only the name before it is cut
    // to 50 characters.
    EXPECT_EQ(track.countFinalsForPbs, 'T');
    // The unused text is never read, so it stays exactly as the file held it.
    std::memset(image.data() + 4143, 'U', 1025);
    WriteFileBytes(m_path, image);
    m_settings->Load(m_path);
    // Looks at the last byte of the range, the one place where a terminator would have been
    // written.
    EXPECT_EQ(m_settings->GetRecord()[4143 + 1024], 'U');
}

// Takes the base type, so one helper serves the different exceptions derived from it.
std::string MessageOf(KVTException& e)
{
    return e.GetMessage();
}

TEST_F(SettingsTest, ValidatedSettersRefuseBadValuesAndKeepTheOldOne)
{
    try {
        m_settings->SetRegion(3);
        FAIL();
    } catch (InvalidValueException& e) {
        EXPECT_EQ(MessageOf(e), "3 is not a valid region.");
    }
    EXPECT_EQ(m_settings->GetRegion(), 0);
    m_settings->SetRegion(2);
    EXPECT_EQ(m_settings->GetRegion(), 2);
    // Tried while region 2 is set, so falling back to the default 0 would be noticed.
    EXPECT_THROW(m_settings->SetRegion(-1), InvalidValueException);
    EXPECT_EQ(m_settings->GetRegion(), 2);

    struct StaggerCase
    {
        const char* text;
        int stored; // -1: refused
    };
    // The accepted range is 0.75 to 10 seconds, both ends included. The text becomes hundredths,
    // so "2.5" is stored as 250, and text that is not a number is refused like one out of range.
    for (StaggerCase c :
         {StaggerCase{"0.74", -1}, StaggerCase{"0.75", 75}, StaggerCase{"1.00", 100}, StaggerCase{"10", 1000},
          StaggerCase{"10.01", -1}, StaggerCase{"2.5", 250}, StaggerCase{"abc", -1}}) {
        // Sets a known 300 before each case, so a refused text that still changed the value cannot
        // go unnoticed.
        m_settings->SetStaggerTime("3.00");
        if (c.stored < 0) {
            try {
                m_settings->SetStaggerTime(c.text);
                FAIL() << c.text;
            } catch (InvalidValueException& e) {
                EXPECT_EQ(MessageOf(e), std::string(c.text) + " is not a valid stagger time.");
            }
            EXPECT_EQ(m_settings->GetStaggerTime(), 300u);
        } else {
            m_settings->SetStaggerTime(c.text);
            EXPECT_EQ(m_settings->GetStaggerTime(), static_cast<uint32_t>(c.stored)) << c.text;
        }
    }

    m_settings->SetCsvAbilityMultiplier(2.5f);
    // NaN compares false with every number, so a check that merely asks "below 0 or above 10"
    // would let it through. It has to be refused as well.
    for (float bad : {10.05f, -0.1f, std::nanf("")}) {
        EXPECT_THROW(m_settings->SetCsvAbilityMultiplier(bad), InvalidValueException) << bad;
        EXPECT_FLOAT_EQ(m_settings->GetCsvAbilityMultiplier(), 2.5f);
    }
    try {
        m_settings->SetCsvAbilityMultiplier(12.34f);
        FAIL();
    } catch (InvalidValueException& e) {
        // The message gives the value with one decimal, so 12.34 appears as 12.3.
        EXPECT_EQ(MessageOf(e), "12.3 is not a valid Ability Multiplier.");
    }
    m_settings->SetCsvAbilityMultiplier(10.0f);
    EXPECT_FLOAT_EQ(m_settings->GetCsvAbilityMultiplier(), 10.0f);
    m_settings->SetCsvAbilityMultiplier(0.0f);
    EXPECT_FLOAT_EQ(m_settings->GetCsvAbilityMultiplier(), 0.0f);

    // 0 and 101 are the nearest values outside the range. The getter must still return the default
    // 10 after each refusal, and 100 is accepted further down.
    for (int bad : {0, 101, -5}) {
        try {
            m_settings->SetLapCntToAveForBestNLaps(bad);
            FAIL() << bad;
        } catch (InvalidValueException& e) {
            EXPECT_EQ(MessageOf(e), std::to_string(bad) + " is not a valid Lap Count.");
        }
        EXPECT_EQ(m_settings->GetLapCntToAveForBestNLaps(), 10);
    }
    m_settings->SetLapCntToAveForBestNLaps(100);
    EXPECT_EQ(m_settings->GetLapCntToAveForBestNLaps(), 100);
}

TEST_F(SettingsTest, TextSettersRefuseNullAndOverlongTexts)
{
    using Setter = void (Settings::*)(const char*);
    using Getter = const char* (Settings::*)() const;
    // Pairs a setter with its getter through member pointers, so the same steps run for each of
    // the three text fields.
    struct Case
    {
        Setter set;
        Getter get;
    };
    // The longest text that fits: 1024 characters and a terminator fill the 1025-byte array. One
    // character more must be refused, not cut.
    const std::string longest(1024, 'x');
    const std::string tooLong(1025, 'y');
    for (Case c : {Case{&Settings::SetPrinterName, &Settings::GetPrinterName},
                   Case{&Settings::SetRaceDisplayDevice, &Settings::GetRaceDisplayDevice},
                   Case{&Settings::SetPersonalBestFile, &Settings::GetPersonalBestFile}}) {
        (m_settings.get()->*c.set)("before");
        // A null pointer and an overlong text raise the same type code, and both must leave
        // "before" in place.
        for (const char* bad : {static_cast<const char*>(nullptr), tooLong.c_str()}) {
            try {
                (m_settings.get()->*c.set)(bad);
                FAIL();
            } catch (KVTException& e) {
                EXPECT_EQ(e.GetTypeCode(), 21);
            }
            EXPECT_STREQ((m_settings.get()->*c.get)(), "before");
        }
        (m_settings.get()->*c.set)(longest.c_str());
        EXPECT_EQ(std::string((m_settings.get()->*c.get)()), longest);
    }
    // The decoder address follows another rule: it is cut to the 49 characters that fit and raises
    // nothing.
    m_settings->SetLapCounterIpAddress(std::string(80, '9').c_str());
    EXPECT_EQ(std::string(m_settings->GetLapCounterIpAddress()), std::string(49, '9'));
}

TEST_F(SettingsTest, DeviceTypeNoneAlsoClearsItsPort)
{
    m_settings->SetLapCounterPort(5);
    m_settings->SetHeatBoardType(1);
    m_settings->SetHeatBoardPort(2);
    m_settings->SetLightsType(1);
    m_settings->SetLightsPort(3);
    // Changing to another real type keeps the port; only type 0 sets it to 255.
    m_settings->SetLapCounterType(3);
    EXPECT_EQ(m_settings->GetLapCounterPort(), 5);
    m_settings->SetLapCounterType(0);
    m_settings->SetHeatBoardType(0);
    m_settings->SetLightsType(0);
    EXPECT_EQ(m_settings->GetLapCounterPort(), 255);
    EXPECT_EQ(m_settings->GetHeatBoardPort(), 255);
    EXPECT_EQ(m_settings->GetLightsPort(), 255);
    // Type 0, no decoder, counts as using personal transponders too, whereas type 1 does not.
    EXPECT_TRUE(m_settings->UsesPersonalTransponders());
    m_settings->SetLapCounterType(1);
    EXPECT_FALSE(m_settings->UsesPersonalTransponders());
}

TEST_F(SettingsTest, LoanTransponders)
{
    std::vector<TrMap> list;
    // One entry more than the table holds. Numbers run from 1000 to 1100 and the car index is i %
    // 50, so the last one that fits, entry 99, is 1099 with car 49.
    for (uint32_t i = 0; i < 101; ++i)
        list.push_back({1000 + i, static_cast<uint8_t>(i % 50)});
    // This setter differs from the refusing ones: it raises type code 36, yet the first 100
    // entries are stored and only the surplus is dropped.
    try {
        m_settings->SetLoanTransponders(list);
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 36);
    }
    std::vector<TrMap> stored;
    m_settings->GetLoanTransponders(stored);
    ASSERT_EQ(stored.size(), 100u);
    EXPECT_EQ(stored[99].transponder, 1099u);
    EXPECT_EQ(stored[99].carIndex, 49);
    EXPECT_TRUE(m_settings->IsLoanTransponder(1099));
    EXPECT_FALSE(m_settings->IsLoanTransponder(1100));

    // A shorter list clears the rest; free entries (0) are neither listed nor a loan number.
    m_settings->SetLoanTransponders({{77, 4}, {0, 9}, {88, 255}});
    // Emptied by hand, so the count below holds whether the getter appends to the list or replaces
    // it.
    stored.clear();
    m_settings->GetLoanTransponders(stored);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].transponder, 77u);
    EXPECT_EQ(stored[1].carIndex, 255);
    EXPECT_FALSE(m_settings->IsLoanTransponder(0));
    EXPECT_FALSE(m_settings->IsLoanTransponder(1000));
    std::vector<TrMap2> map;
    m_settings->GetLoanTransponderCarMap(map);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].transponder, 77u);
    EXPECT_EQ(map[0].carIndex, 4);
    EXPECT_EQ(map[0].useCarTable, 1);
    // Entries take 8 bytes from offset 2300, so this is the second slot. The free entry keeps its
    // place, and the 88 after it is not moved up.
    EXPECT_EQ(m_settings->GetRecord()[2300 + 8], 0); // the free entry was stored as given
}

TEST_F(SettingsTest, RaceWarnings)
{
    struct Case
    {
        int minutes;
        bool voicesOn;
        bool expected;
    };
    // Minute 0 follows the voices switch alone. The other minutes need both their own flag and the
    // switch, which is why 5 gives false once voices are off. Minutes without a warning, such as
    // 4, 21 and -1, give false in either case.
    for (Case c : {Case{0, true, true}, Case{0, false, false}, Case{4, true, false}, Case{5, true, true},
                   Case{5, false, false}, Case{20, true, true}, Case{21, true, false}, Case{-1, true, false}}) {
        m_settings->SetStartFinishVoices(c.voicesOn ? 1 : 0);
        EXPECT_EQ(m_settings->GetRaceWarning(c.minutes), c.expected) << c.minutes << " " << c.voicesOn;
    }
    m_settings->SetStartFinishVoices(1);
    // GetRaceWarning() combines the flag with the voices switch, so GetRaceWarningFlag() and the
    // raw byte are checked too; they show that the flag itself was cleared.
    m_settings->SetRaceWarning(15, 0);
    EXPECT_FALSE(m_settings->GetRaceWarning(15));
    EXPECT_FALSE(m_settings->GetRaceWarningFlag(15));
    EXPECT_EQ(m_settings->GetRecord()[35304], 0);
    m_settings->SetRaceWarning(4, 0); // no such warning: ignored
    EXPECT_TRUE(m_settings->GetRaceWarning(3));
}

TEST_F(SettingsTest, TracksOutsideTheTableAreReportedAndNotTouched)
{
    TrackInfo track{};
    SafeStringCopy(track.name, "Hilltop", sizeof(track.name));
    // The default flag is 1, so 0 proves that this byte is stored along with the name.
    track.countFinalsForPbs = 0;
    m_settings->SetTrack(29, track);
    TrackInfo read{};
    m_settings->GetTrack(29, read);
    EXPECT_STREQ(read.name, "Hilltop");
    EXPECT_EQ(read.countFinalsForPbs, 0);

    // The report count is shared by the whole program and has to start from zero for the exact
    // number below.
    ResetAssertionReportCountForTesting();
    std::vector<uint8_t> before = Record(*m_settings);
    m_settings->SetTrack(30, track);
    m_settings->SetTrack(-1, track);
    TrackInfo untouched{};
    // A recognisable fill shows that a bad index leaves the caller's struct as it was, instead of
    // clearing it.
    std::memset(&untouched, 0x11, sizeof(untouched));
    m_settings->GetTrack(30, untouched);
    EXPECT_EQ(untouched.name[0], 0x11);
    EXPECT_EQ(Record(*m_settings), before);
    // One report for each of the three bad calls: two writes, at 30 and -1, and one read at 30.
    EXPECT_EQ(GetAssertionReportCount(), 3);
    ResetAssertionReportCountForTesting();
}

TEST_F(SettingsTest, CarIndexTableAndLastFolder)
{
    uint8_t table[100];
    m_settings->CopyTransponderCarTable(table);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[99], 99);
    // 255 differs from the identity default, so the comparison below fails if the table was not
    // stored.
    table[7] = 255;
    m_settings->SetCarNumberTable(table);
    uint8_t back[100];
    m_settings->GetCarNumberTable(back);
    EXPECT_EQ(std::memcmp(back, table, sizeof(table)), 0);
    EXPECT_EQ(m_settings->GetRecord()[33287 + 7], 255);

    // Takes the path of a file and keeps everything up to and including its last separator.
    m_settings->SetLastFolder("/srv/club/meetings/june.kmt");
    EXPECT_STREQ(m_settings->GetDataFolder(), "/srv/club/meetings/");
    // An empty or null path is ignored, so the folder from the previous call stays.
    m_settings->SetLastFolder("");
    m_settings->SetLastFolder(nullptr);
    EXPECT_STREQ(m_settings->GetDataFolder(), "/srv/club/meetings/");
    // A backslash separates folders as well, on this platform too, so paths from Windows are split
    // correctly.
    m_settings->SetLastFolder("D:\\Race Data\\Champ.kch");
    EXPECT_STREQ(m_settings->GetDataFolder(), "D:\\Race Data\\");
}

TEST_F(SettingsTest, RulesTypeNames)
{
    EXPECT_STREQ(GetRulesTypeName(0), "BRCA On-Road");
    EXPECT_STREQ(GetRulesTypeName(1), "ROAR");
    EXPECT_STREQ(GetRulesTypeName(2), "BRCA Off-Road");
    EXPECT_STREQ(GetRulesTypeName(3), "BRCA RallyX");
    ResetAssertionReportCountForTesting();
    // An index outside 0 to 3 gives an empty text, never a null pointer, and one assertion report
    // per call.
    EXPECT_STREQ(GetRulesTypeName(4), "");
    EXPECT_STREQ(GetRulesTypeName(-1), "");
    EXPECT_EQ(GetAssertionReportCount(), 2);
    ResetAssertionReportCountForTesting();
}

TEST_F(SettingsTest, DumpWritesTheReportSection)
{
    m_settings->SetLapCounterType(3);
    m_settings->SetLapCounterPort(5);
    m_settings->SetHeatBoardType(1);
    m_settings->SetHeatBoardPort(2);
    m_settings->SetRaceDisplayDevice("HDMI-2");
    m_settings->SetRegion(1);
    std::string path = m_folder + "dump.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    m_settings->Dump(file);
    // A null file must be ignored. As the expected text holds the section just once, it also shows
    // that this call added nothing.
    m_settings->Dump(nullptr);
    // Closing flushes the buffered text; reading the file before that could find it incomplete.
    std::fclose(file);
    std::vector<uint8_t> bytes = ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "\n---- Settings ----\n\n"
                                                       "   AMB Type:         3\n"
                                                       "   AMB Port:         5\n"
                                                       "   Heatboard Type:   1\n"
                                                       "   Heatboard Port:   2\n"
                                                       "   Lights Type:      0\n"
                                                       "   Lights Port:      255\n"
                                                       "   Printer:          TestPrinter\n"
                                                       "   Display Board:    HDMI-2\n"
                                                       "   Region:           1\n"
                                                       "\n");
}

// The program-wide record: its file in the application folder, its region behind every
// regional word and its section in diagnostic reports.
TEST(SettingsProgramWide, FileLivesInTheApplicationFolder)
{
    // This object is shared with the other program-wide tests, so a field left changed here would
    // be seen by them.
    Settings& settings = Settings::Get();
    EXPECT_EQ(Settings::GetFileName(), TempFoldersEnvironment::s_root + "/app/Zorvel.ini");
    fs::remove(Settings::GetFileName()); // another test may have saved it
    EXPECT_THROW(settings.Load(), FileLoadException);
    // A negative margin checks that the sign survives being saved and loaded.
    settings.SetPrintTopMargin(-3);
    settings.Save();
    EXPECT_EQ(ReadFileBytes(Settings::GetFileName()).size(), 36344u);
    // A separate object must find the same file by default, so the value it reads can only have
    // come through the disk.
    Settings other;
    other.Load();
    EXPECT_EQ(other.GetPrintTopMargin(), -3);
    // Keeps the shared record from going on to later tests with a margin of -3.
    settings.SetPrintTopMargin(10);
}

TEST(SettingsProgramWide, RegionChangesEveryRegionalTextOnItsNextUse)
{
    Settings& settings = Settings::Get();
    settings.SetRegion(1);
    EXPECT_STREQ(Region::GetString(eRegionFinals), "Mains");
    EXPECT_STREQ(Region::GetString(eRegionMeetingMenu), "E&vent");
    // The message takes up the regional word, so an exception made after the change has to use the
    // new one.
    EXPECT_EQ(NoFinalRoundsException().GetMessage(), "There are no Mains rounds.");

    settings.SetRegion(2);
    EXPECT_STREQ(Region::GetString(eRegionNationalBody), "COMP");
    EXPECT_STREQ(Region::GetString(eRegionFinals), "Finals");
    EXPECT_EQ(NoFinalRoundsException().GetMessage(), "There are no Finals rounds.");
    settings.SetRegion(0);
    EXPECT_STREQ(Region::GetString(eRegionNationalBody), "BRCA");
}

TEST(SettingsProgramWide, DamagedStoredRegionNeverReadsOutsideTheWordTable)
{
    Settings& settings = Settings::Get();
    std::vector<uint8_t> image = ExpectedDefaultImage();
    // Regions run from 0 to 2. SetRegion() would refuse 7, but a loaded file bypasses that check.
    image[6204] = 7;
    const std::string path = TempFoldersEnvironment::s_root + "/damaged-region.ini";
    WriteFileBytes(path, image);
    settings.Load(path);
    // Loading keeps the bad value as it is. The limit is therefore applied where a word is looked
    // up, which falls back to "Final" and files one report.
    EXPECT_EQ(settings.GetRegion(), 7);
    ResetAssertionReportCountForTesting();
    EXPECT_STREQ(Region::GetString(eRegionFinal), "Final");
    EXPECT_EQ(GetAssertionReportCount(), 1);
    ResetAssertionReportCountForTesting();
    // The shared record now holds a whole foreign image, so resetting a single field would not be
    // enough.
    settings.SetDefaults();
}

TEST(SettingsProgramWide, DiagnosticReportsCarryTheSettingsSection)
{
    Settings::Get().SetRaceDisplayDevice("SpectatorScreen");
    ResetAssertionReportCountForTesting();
    const std::string folder = ApplicationInfo::Get().GetDirectory();
    // Removes reports left by earlier tests, so one found afterwards was written by the call
    // below.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dmp")
            fs::remove(entry.path());
    // The name is of no interest here. Index 9 is out of range, and the assertion it sets off
    // writes the diagnostic report.
    GetRulesTypeName(9);
    std::string report;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".dmp") {
            std::vector<uint8_t> bytes = ReadFileBytes(entry.path().string());
            report.assign(bytes.begin(), bytes.end());
        }
    // If no report was written the text is still empty, and both searches fail.
    EXPECT_NE(report.find("---- Settings ----"), std::string::npos);
    EXPECT_NE(report.find("   Display Board:    SpectatorScreen\n"), std::string::npos);
    ResetAssertionReportCountForTesting();
    Settings::Get().SetRaceDisplayDevice("");
}

} // namespace
