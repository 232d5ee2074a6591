/*
 * Keeps the preferences as one flat byte array in which a value sits at a fixed offset, so loading
 * and saving move raw bytes and the accessors convert them to typed values. ResetRecord fills the
 * array with defaults, Load lays the file's bytes over them and then repairs what an old or
 * damaged file brought, and Save writes the array out as it stands. At start-up the order is Get,
 * LoadAtStart, then FillDefaultPrinter, with m_printerPending carrying between them whether a
 * printer name is still owed. Setters check their input before they touch the record, so a refused
 * value leaves the old one in place; SetLoanTransponders alone stores what fits and then throws.
 */
#include "Model/Settings.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/Mutex.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Platform/AtomicFile.h"
#include "Platform/DataFolder.h"
#include "Platform/PrinterInfo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace SettingsLayout;

// Stands for "no port" and goes with a device type of 0. Port 0 cannot serve for this, as a zeroed
// byte would look the same.
constexpr uint8_t cNoPort = 255;
constexpr uint8_t cDecoderAmbRc = 2;
constexpr uint8_t cDecoderAmbSystem20 = 1;
// Marks a record whose decoder types use the numbering of the two constants above; Load converts a
// record that carries another version.
constexpr uint8_t cDecoderNumberingVersion = 1;
// Leaves one byte of the array for the terminating zero.
constexpr size_t cMaxTextLength = cTextSize - 1;

// The race data's folder by default: "Race Data" under the home folder.
std::string DefaultDataFolder()
{
    // Nothing is put between the two parts, so the home folder must already end in a separator.
    // The closing slash here lets ResetRecord append file names directly.
    return GetHomeFolder() + "Race Data/";
}

// Indexed by RulesType, so the order must follow the enum. A new enum value without a name here
// would leave a null pointer in the array.
const char* const cRulesTypeNames[RulesType_Count] = {"BRCA On-Road", "ROAR", "BRCA Off-Road", "BRCA RallyX"};

} // namespace

const char* GetRulesTypeName(int rulesType)
{
    // The checks run before the array is indexed; the second is skipped when the first fails.
    if (!KVT_ASSERT(rulesType >= 0) || !KVT_ASSERT(rulesType < RulesType_Count))
        return "";
    return cRulesTypeNames[rulesType];
}

Settings& Settings::Get()
{
    // Never destroyed: worker threads may still read settings while the program exits.
    static Settings* const instance = [] {
        // The two callbacks below capture this pointer instead of calling Get, which must not be
        // entered again while its static is still being initialised.
        Settings* settings = new Settings(DeferDefaultPrinter{});
        Region::SetRegionProvider([settings] { return static_cast<int>(settings->GetRegion()); });
        SetReportSectionWriter(ReportSection::Settings, [settings](FILE* file) { settings->Dump(file); });
        return settings;
    }();
    return *instance;
}

Settings::Settings() : m_pMutex(NewMutex("SettingsMutex", true))
{
    SetDefaults();
    SafeStringCopy(m_lastFolder, DefaultDataFolder().c_str(), sizeof(m_lastFolder));
}

Settings::Settings(DeferDefaultPrinter) : m_pMutex(NewMutex("SettingsMutex", true))
{
    // The system's default printer is asked for only when the start-up load finds no file that
    // names one: asking loads the print service's libraries, which the first window does not need.
    ResetRecord("");
    // Must follow ResetRecord, which clears the flag.
    m_printerPending = true;
    SafeStringCopy(m_lastFolder, DefaultDataFolder().c_str(), sizeof(m_lastFolder));
}

// A copy is private to the run that took it and never locked by anyone else: its lock stays
// out of the registry, which has room for 50.
Settings::Settings(const Settings& source, CopyTag) : m_pMutex(NewMutex("SettingsMutex", false))
{
    MutexLock lock(source.m_pMutex);
    // The pending flag is not copied and stays false, so a copy keeps the printer name as it was
    // at that moment, even an empty one.
    std::memcpy(m_record, source.m_record, sizeof(m_record));
    std::memcpy(m_lastFolder, source.m_lastFolder, sizeof(m_lastFolder));
}

Settings::~Settings()
{
    DeleteMutex(m_pMutex);
}

std::unique_ptr<const Settings> Settings::Snapshot() const
{
    // make_unique cannot reach the private copy constructor, hence the plain new.
    return std::unique_ptr<const Settings>(new Settings(*this, CopyTag{}));
}

void Settings::StoreU8(Field field, uint8_t value)
{
    MutexLock lock(m_pMutex);
    SetU8(field, value);
}

void Settings::StoreU16(Field field, uint16_t value)
{
    MutexLock lock(m_pMutex);
    SetU16(field, value);
}

void Settings::StoreU32(Field field, uint32_t value)
{
    MutexLock lock(m_pMutex);
    SetU32(field, value);
}

void Settings::SetDefaults()
{
    // The name is looked up while the argument is built, before ResetRecord takes the lock.
    ResetRecord(GetSystemDefaultPrinterName());
}

void Settings::ResetRecord(const std::string& printer)
{
    // The folder and the printer are looked up first: the lock is held only while writing.
    const std::string dataFolder = DefaultDataFolder();
    // With an error code the call reports failure instead of throwing, so a folder that cannot be
    // made is logged and the defaults are still set.
    std::error_code error;
    std::filesystem::create_directories(dataFolder, error);
    if (error)
        DebugLog("Settings: cannot create the data folder %s: %s", dataFolder.c_str(), error.message().c_str());

    MutexLock lock(m_pMutex);
    m_printerPending = false;
    // Whatever is not set below stays zero: flags off, texts empty, loan slots free, and the heat
    // board and lights of type 0, which is why their ports become 255.
    std::memset(m_record, 0, sizeof(m_record));
    SafeStringCopy(TextAt(DataFolder.offset), dataFolder.c_str(), cTextSize);

    SetU8(LapCounterPort, 1);
    SetU8(LapCounterType, cDecoderAmbRc);
    SetU8(LapCounterTypeVersion, cDecoderNumberingVersion);
    SetU8(DisplayMemberType, 1);
    SetU8(DisplayFormula, 1);
    SetU8(DisplayAssociationNumber, 1);
    SetU8(HeatBoardPort, cNoPort);
    SetU8(LightsPort, cNoPort);
    SetU8(PrintLapTimes, 1);
    SetU8(StartFinishVoices, 1);
    SetU8(AllVoices, 1);
    SetU8(LapBeepType, 1);
    // The practice values are in seconds, the stagger time in hundredths: 100 is a gap of one
    // second.
    SetU8(PracticeMinLap, 5);
    SetU32(PracticeBestRunTime, 300);
    SetU32(StaggerTime, 100);
    SetU8(RaceWarning1, 1);
    SetU8(RaceWarning2, 1);
    SetU8(RaceWarning3, 1);
    SetU8(RaceWarning5, 1);
    SetU8(RaceWarning10, 1);
    SetU8(RaceWarning15, 1);
    SetU8(RaceWarning20, 1);
    SafeStringCopy(TextAt(WebFolder.offset), (dataFolder + "Web").c_str(), cTextSize);
    SetU16(PrintNoLapTimes, 50);
    SetU8(DisplayExcludeFromFinals, 1);
    SetI32(PrintTopMargin, 10);
    SetI32(PrintLeftMargin, 5);
    SetU16(PracticeMinRunGap, 120);
    SetU8(ImportCsvAbilities, 1);
    // The record holds the float's bit pattern as a 32-bit number; memcpy takes the bits without
    // breaking the aliasing rules. GetCsvAbilityMultiplier reverses this.
    const float one = 1.0f;
    uint32_t oneBits;
    std::memcpy(&oneBits, &one, sizeof(oneBits));
    SetU32(CsvAbilityMultiplier, oneBits);
    SetU16(LapCntToAveForBestNLaps, 10);
    SetU8(PracticeSortType, 2);
    SetU8(DisplayPersonalBests, 1);
    SafeStringCopy(TextAt(PersonalBestFile.offset), (dataFolder + "PersonalBests.kpb").c_str(), cTextSize);
    SetU8(PracticeLapBeeps, 2);
    SafeStringCopy(TextAt(PrinterName.offset), printer.c_str(), cTextSize);

    // The table starts as the identity, so position 7 gives car 7 until the official changes it.
    for (uint32_t i = 0; i < cCarIndexTableSize; ++i)
        m_record[CarIndexTable.offset + i] = static_cast<uint8_t>(i);
    // The byte just after a track's name is countFinalsForPbs, so it starts switched on for every
    // track, named or not.
    for (uint32_t i = 0; i < SettingsLayout::cTrackCount; ++i)
        m_record[Tracks.offset + i * cTrackEntrySize + cTrackNameSize] = 1;
    SafeStringCopy(TextAt(Tracks.offset), "Club Track", cTrackNameSize);
}

std::string Settings::GetFileName()
{
    return std::string(ApplicationInfo::Get().GetConfigDirectory()) + "Zorvel.ini";
}

void Settings::Load()
{
    Load(GetFileName());
}

bool Settings::LoadAtStart(const std::string& path, std::string& report)
{
    report.clear();
    bool loaded = false;
    // Checked first so that a missing file leaves the report empty, while a file that fails to
    // load puts its message there.
    if (!IsMissingFile(path)) {
        try {
            Load(path);
            loaded = true;
        } catch (KVTException& e) {
            report = e.GetMessage();
        }
    }
    return loaded;
}

void Settings::FillDefaultPrinter()
{
    {
        // The first look spares the costly printer lookup when no name is owed. The lock is
        // released before the lookup, so other threads are not held up by the print service.
        MutexLock lock(m_pMutex);
        if (!m_printerPending)
            return;
    }
    const std::string printer = GetSystemDefaultPrinterName();
    MutexLock lock(m_pMutex);
    // Looked at again because a printer may have been chosen, or the defaults reset, during the
    // lookup; that newer name must win.
    if (m_printerPending)
        SafeStringCopy(TextAt(PrinterName.offset), printer.c_str(), cTextSize);
    m_printerPending = false;
}

void Settings::Load(const std::string& path)
{
    // Bytes beyond the record are of no use.
    BinaryReader reader = BinaryReader::FromFile(path, eSettingsFile, cRecordSize);
    reader.ReadBytes(m_record, reader.GetSize());
    TerminateTexts();
    // Only a file that covers the whole printer field counts as naming a printer. After a shorter
    // one the flag stays as it was, so FillDefaultPrinter can still supply the name.
    if (reader.GetSize() >= PrinterName.offset + PrinterName.size)
        m_printerPending = false;

    // Restores the rule the type setters keep: a device of type 0 has no port, whatever port the
    // file held.
    if (GetHeatBoardType() == 0)
        SetU8(HeatBoardPort, cNoPort);
    if (GetLightsType() == 0)
        SetU8(LightsPort, cNoPort);
    // Files from before the decoder types were renumbered meant the System 20 by type 2.
    if (GetLapCounterType() == cDecoderAmbRc && GetLapCounterTypeVersion() != cDecoderNumberingVersion)
        SetU8(LapCounterType, cDecoderAmbSystem20);
    // Set only after the test above has used the old version. From here a type 2 means AMBrc, and
    // the next Save and Load will not convert it again.
    SetU8(LapCounterTypeVersion, cDecoderNumberingVersion);
}

// Every text the program reads must end inside its array, whatever a damaged file held.
void Settings::TerminateTexts()
{
    int mended = 0;
    auto terminate = [&](uint32_t offset, uint32_t size) {
        // The search stops at the array's end, so a missing zero cannot lead it into the next
        // field. A mended text loses its last character to the terminator.
        if (std::memchr(m_record + offset, 0, size) == nullptr) {
            m_record[offset + size - 1] = 0;
            ++mended;
        }
    };
    for (const Field& field : cTextFields)
        terminate(field.offset, field.size);
    // Track names repeat inside the track entries, so they are walked here by entry size.
    for (uint32_t i = 0; i < SettingsLayout::cTrackCount; ++i)
        terminate(Tracks.offset + i * cTrackEntrySize, cTrackNameSize);
    if (mended > 0)
        DebugLog("Settings: %i unterminated texts in the settings file were cut to their arrays", mended);
}

void Settings::Save() const
{
    Save(GetFileName());
}

void Settings::Save(const std::string& path) const
{
    BinaryWriter writer(path, eSettingsFile);
    // Writes the full record even when a shorter file was loaded, so the missing tail is saved
    // with the values the record held.
    writer.WriteBytes(m_record, cRecordSize);
    writer.SaveToFile();
}

void Settings::Dump(FILE* file) const
{
    if (!file)
        return;
    std::fprintf(file, "\n---- Settings ----\n\n");
    std::fprintf(file, "   AMB Type:         %i\n", GetLapCounterType());
    std::fprintf(file, "   AMB Port:         %i\n", GetLapCounterPort());
    std::fprintf(file, "   Heatboard Type:   %i\n", GetHeatBoardType());
    std::fprintf(file, "   Heatboard Port:   %i\n", GetHeatBoardPort());
    std::fprintf(file, "   Lights Type:      %i\n", GetLightsType());
    std::fprintf(file, "   Lights Port:      %i\n", GetLightsPort());
    std::fprintf(file, "   Printer:          %s\n", GetPrinterName());
    std::fprintf(file, "   Display Board:    %s\n", GetRaceDisplayDevice());
    std::fprintf(file, "   Region:           %i\n", GetRegion());
    std::fprintf(file, "\n");
}

uint16_t Settings::GetU16(Field field) const
{
    // The low byte comes first, whatever the machine's own order: bytes 0x2C, 0x01 give 0x012C,
    // which is 300.
    return static_cast<uint16_t>(m_record[field.offset] | (m_record[field.offset + 1] << 8));
}

void Settings::SetU16(Field field, uint16_t value)
{
    m_record[field.offset] = static_cast<uint8_t>(value);
    m_record[field.offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint32_t Settings::GetU32At(uint32_t offset) const
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
    // would be shifted into the sign bit.
    return static_cast<uint32_t>(m_record[offset]) | (static_cast<uint32_t>(m_record[offset + 1]) << 8) |
           (static_cast<uint32_t>(m_record[offset + 2]) << 16) | (static_cast<uint32_t>(m_record[offset + 3]) << 24);
}

void Settings::SetU32At(uint32_t offset, uint32_t value)
{
    // Writes the lowest byte first: 300 is stored as 0x2C, 0x01, 0, 0.
    for (int i = 0; i < 4; ++i)
        m_record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

void Settings::SetCheckedText(Field field, const char* text)
{
    MutexLock lock(m_pMutex);
    // strnlen looks at one character more than is allowed, enough to tell that a text is too long
    // without reading all of it. A text that would be cut is refused rather than stored in part.
    if (!text || strnlen(text, cMaxTextLength + 1) > cMaxTextLength)
        throw KVTException(21);
    SafeStringCopy(TextAt(field.offset), text, field.size);
}

void Settings::SetLapCounterType(uint8_t type)
{
    MutexLock lock(m_pMutex);
    SetU8(LapCounterType, type);
    // Going back to another type does not bring the old port back: with port 3, type 0 makes it
    // 255, and it stays 255 until SetLapCounterPort. Callers setting both should set the type
    // first.
    if (type == 0)
        SetU8(LapCounterPort, cNoPort);
}

void Settings::SetHeatBoardType(uint8_t type)
{
    MutexLock lock(m_pMutex);
    SetU8(HeatBoardType, type);
    if (type == 0)
        SetU8(HeatBoardPort, cNoPort);
}

void Settings::SetLightsType(uint8_t type)
{
    MutexLock lock(m_pMutex);
    SetU8(LightsType, type);
    if (type == 0)
        SetU8(LightsPort, cNoPort);
}

void Settings::SetLapCounterIpAddress(const char* address)
{
    MutexLock lock(m_pMutex);
    SafeStringCopy(TextAt(LapCounterIpAddress.offset), address, cIpAddressSize);
}

void Settings::SetPrinterName(const char* name)
{
    // Throws on a refused text, so the flag below is cleared only once a name has been stored.
    SetCheckedText(PrinterName, name);
    MutexLock lock(m_pMutex);
    m_printerPending = false;
}

void Settings::SetRaceDisplayDevice(const char* device)
{
    SetCheckedText(RaceDisplayDevice, device);
}

void Settings::SetPersonalBestFile(const char* path)
{
    SetCheckedText(PersonalBestFile, path);
}

void Settings::SetLastFolder(const char* filePath)
{
    MutexLock lock(m_pMutex);
    // A null or empty path, such as a file dialog left without a choice, keeps the previous
    // folder.
    if (filePath && *filePath)
        GetFolderPart(filePath, m_lastFolder, sizeof(m_lastFolder));
}

void Settings::SetRegion(int region)
{
    // Checked as an int, before the cast to a byte could turn 256 into a valid 0.
    if (region < 0 || region >= eRegion_Count)
        throw InvalidValueException("region", region);
    StoreU8(RegionNumber, static_cast<uint8_t>(region));
}

void Settings::SetStaggerTime(const char* text)
{
    // Two decimals make the result hundredths: "1.25" becomes 125. The accepted range is 0.75 to
    // 10 seconds, both ends included.
    int hundredths = ParseFixedPoint(text, 2);
    if (hundredths < 75 || hundredths > 1000)
        throw InvalidValueException("stagger time", text ? text : "");
    StoreU32(StaggerTime, static_cast<uint32_t>(hundredths));
}

float Settings::GetCsvAbilityMultiplier() const
{
    uint32_t bits = GetU32(CsvAbilityMultiplier);
    float multiplier;
    std::memcpy(&multiplier, &bits, sizeof(multiplier));
    return multiplier;
}

void Settings::SetCsvAbilityMultiplier(float multiplier)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (!(multiplier >= 0.0f && multiplier <= 10.0f))
        throw InvalidValueException("Ability Multiplier", FormatString("%.1f", multiplier).c_str());
    uint32_t bits;
    std::memcpy(&bits, &multiplier, sizeof(bits));
    StoreU32(CsvAbilityMultiplier, bits);
}

void Settings::SetLapCntToAveForBestNLaps(int lapCount)
{
    if (lapCount < 1 || lapCount > 100)
        throw InvalidValueException("Lap Count", lapCount);
    StoreU16(LapCntToAveForBestNLaps, static_cast<uint16_t>(lapCount));
}

void Settings::GetLoanTransponders(std::vector<TrMap>& list) const
{
    for (uint32_t i = 0; i < cMaxNoOfLoanTransponders; ++i) {
        uint32_t offset = LoanTransponders.offset + i * cLoanEntrySize;
        uint32_t transponder = GetU32At(offset);
        // A zero number marks a free slot. Free slots may lie between used ones, so the whole
        // table is walked; entries are added to whatever the list already holds.
        if (transponder != 0)
            list.push_back({transponder, m_record[offset + 4]});
    }
}

void Settings::GetLoanTransponderCarMap(std::vector<TrMap2>& list) const
{
    std::vector<TrMap> loans;
    GetLoanTransponders(loans);
    // The 1 sets useCarTable: a loan's carIndex is a position in the car-index table, not the car
    // itself.
    for (const TrMap& loan : loans)
        list.push_back({loan.transponder, loan.carIndex, 1});
}

bool Settings::IsLoanTransponder(uint32_t transponder) const
{
    // Without this test, 0 would match the first free slot and be taken for a loan transponder.
    if (transponder == 0)
        return false;
    for (uint32_t i = 0; i < cMaxNoOfLoanTransponders; ++i) {
        if (GetU32At(LoanTransponders.offset + i * cLoanEntrySize) == transponder)
            return true;
    }
    return false;
}

void Settings::SetLoanTransponders(const std::vector<TrMap>& list)
{
    MutexLock lock(m_pMutex);
    // Only the number and the car are cleared: an entry's padding keeps what was read.
    for (uint32_t i = 0; i < cMaxNoOfLoanTransponders; ++i) {
        uint32_t offset = LoanTransponders.offset + i * cLoanEntrySize;
        SetU32At(offset, 0);
        m_record[offset + 4] = 0;
    }
    size_t count = std::min<size_t>(list.size(), cMaxNoOfLoanTransponders);
    for (size_t i = 0; i < count; ++i) {
        uint32_t offset = LoanTransponders.offset + static_cast<uint32_t>(i) * cLoanEntrySize;
        SetU32At(offset, list[i].transponder);
        m_record[offset + 4] = list[i].carIndex;
    }
    // Thrown last, so the entries that fit are kept: of 103 given, the first 100 are stored before
    // the caller hears of the excess.
    if (list.size() > cMaxNoOfLoanTransponders)
        throw KVTException(36);
}

void Settings::GetTrack(int trackIdx, TrackInfo& track) const
{
    if (!KVT_ASSERT(trackIdx >= 0) || !KVT_ASSERT(trackIdx < cMaxNoOfTracks))
        return;
    // Copies the entry straight into the struct, which relies on TrackInfo having the record's
    // exact layout. After a failed check the caller's track is left untouched.
    std::memcpy(&track, m_record + Tracks.offset + trackIdx * cTrackEntrySize, cTrackEntrySize);
}

void Settings::SetTrack(int trackIdx, const TrackInfo& track)
{
    if (!KVT_ASSERT(trackIdx >= 0) || !KVT_ASSERT(trackIdx < cMaxNoOfTracks))
        return;
    MutexLock lock(m_pMutex);
    uint32_t offset = Tracks.offset + trackIdx * cTrackEntrySize;
    std::memcpy(m_record + offset, &track, cTrackEntrySize);
    // The caller's name may fill its whole array, so the last byte is forced to zero to keep
    // GetTrack's names terminated.
    m_record[offset + cTrackNameSize - 1] = 0;
}

void Settings::CopyTransponderCarTable(uint8_t* table) const
{
    // The caller's buffer must have room for the whole table, as no size is passed.
    std::memcpy(table, m_record + CarIndexTable.offset, cCarIndexTableSize);
}

void Settings::SetTransponderCarTable(const uint8_t* table)
{
    MutexLock lock(m_pMutex);
    std::memcpy(m_record + CarIndexTable.offset, table, cCarIndexTableSize);
}

namespace {
// The warning flag of a number of minutes; a zero-size field for minutes without one.
Field RaceWarningField(int minutes)
{
    switch (minutes) {
    case 1:
        return RaceWarning1;
    case 2:
        return RaceWarning2;
    case 3:
        return RaceWarning3;
    case 5:
        return RaceWarning5;
    case 10:
        return RaceWarning10;
    case 15:
        return RaceWarning15;
    case 20:
        return RaceWarning20;
    default:
        // The size, not the offset, marks a missing flag, since offset 0 is a real byte of the
        // record. Callers must test it before using the field.
        return {0, 0};
    }
}
} // namespace

bool Settings::GetRaceWarning(int minutes) const
{
    if (minutes == 0)
        return GetStartFinishVoices() != 0;
    // The start-and-finish voices act as the master switch: with them off, a set 10-minute flag
    // still answers false here, while GetRaceWarningFlag(10) answers true.
    return GetStartFinishVoices() != 0 && GetRaceWarningFlag(minutes);
}

bool Settings::GetRaceWarningFlag(int minutes) const
{
    Field field = RaceWarningField(minutes);
    // For 4 minutes the size is 0, so the answer is false and the record is not read.
    return field.size != 0 && GetU8(field) != 0;
}

void Settings::SetRaceWarning(int minutes, uint8_t flag)
{
    MutexLock lock(m_pMutex);
    Field field = RaceWarningField(minutes);
    if (field.size != 0)
        SetU8(field, flag);
}
