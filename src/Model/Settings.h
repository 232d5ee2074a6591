#pragma once
// The single program-wide record of the official's preferences. Its bytes are the settings
// file "Zorvel.ini" in the application folder: loaded once when the main window is built and
// written whole when the program closes.
//
// Threads: the GUI thread (the Settings screen, and the timing-hardware controller's hardware
// choice made from it) writes the live record and reads it directly. Race and practice
// workers never read the live record: a race or practice takes a Snapshot when it starts (the
// timing-hardware controller when a client connects) and reads only that copy for the whole
// run, so a change made on the Settings screen meanwhile reaches the next run, never half of
// this one.
// "SettingsMutex" guards the record and the last folder: every public setter holds it while it
// writes, Snapshot while it copies. It is the innermost lock: nothing else is called or locked
// under it. Load runs before any worker starts; Dump (the diagnostic report) reads without the
// lock, since a report must not wait on a lock it may be reporting.
#include "Model/SettingsLayout.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int cMaxNoOfTracks = static_cast<int>(SettingsLayout::cTrackCount);

// A loan transponder and the car index it counts for.
struct TrMap
{
    uint32_t transponder;
    uint8_t carIndex;
};

// A transponder-to-car map entry of the lap counter: with useCarTable set, carIndex is a
// position in the settings' car-index table, whose entry is the car.
struct TrMap2
{
    uint32_t transponder;
    uint8_t carIndex;
    uint8_t useCarTable;
};

// One stored track: a copy of its 52 bytes in the record.
struct TrackInfo
{
    char name[SettingsLayout::cTrackNameSize];
    uint8_t countFinalsForPbs;
};
static_assert(sizeof(TrackInfo) == SettingsLayout::cTrackEntrySize);

enum RulesType
{
    RulesType_BrcaOnRoad = 0,
    RulesType_Roar = 1,
    RulesType_BrcaOffRoad = 2,
    RulesType_BrcaRallyX = 3,
    RulesType_Count = 4
};
// "BRCA On-Road", "ROAR", "BRCA Off-Road", "BRCA RallyX"; an empty text after a failed check.
const char* GetRulesTypeName(int rulesType);

class Mutex;

class Settings
{
public:
    static constexpr size_t cRecordSize = SettingsLayout::cRecordSize;

    // The program-wide record, built with its defaults on first use (the printer's once the
    // start asks, see DeferDefaultPrinter). Building it also makes
    // the regional wording follow its region and adds its section to diagnostic reports.
    static Settings& Get();

    // A record with its defaults (SetDefaults).
    Settings();
    // As the program-wide record is built: the defaults but the printer's, which
    // FillDefaultPrinter fills in when no settings file loaded since named one.
    struct DeferDefaultPrinter
    {
    };
    explicit Settings(DeferDefaultPrinter);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // A consistent copy of the record (and the last folder), taken under the lock: what a race
    // or practice reads from its start to its end. Any thread may take one.
    std::unique_ptr<const Settings> Snapshot() const;

    void SetDefaults();
    // The application folder followed by "Zorvel.ini".
    static std::string GetFileName();
    // Raises FileLoadException (settings file) when the file cannot be read; the record then
    // keeps what it held. Reads at most the record's size; a shorter file leaves the tail.
    void Load();
    void Load(const std::string& path);
    // The start-up load: true when the file was read. A missing file is a first start, not a
    // fault, and leaves report empty; a file that is there but cannot be read puts its error in
    // report. Either way the defaults stand when it answers false.
    bool LoadAtStart(const std::string& path, std::string& report);
    // A record built with DeferDefaultPrinter, whose loads named no printer, takes the system's
    // default printer; any other record is left as it is. The start calls it once the first
    // window is drawn: asking loads the print service's libraries. Until then an empty name
    // prints to the system's default all the same.
    void FillDefaultPrinter();
    // Raises FileSaveException (settings file); the previous file stays then.
    void Save() const;
    void Save(const std::string& path) const;
    // The settings section of a diagnostic report; nothing for a null file.
    void Dump(FILE* file) const;

    // The raw record, for tests and the report.
    const uint8_t* GetRecord() const { return m_record; }

    // Timing hardware
    uint8_t GetLapCounterPort() const { return GetU8(SettingsLayout::LapCounterPort); }
    void SetLapCounterPort(uint8_t port) { StoreU8(SettingsLayout::LapCounterPort, port); }
    uint8_t GetLapCounterType() const { return GetU8(SettingsLayout::LapCounterType); }
    void SetLapCounterType(uint8_t type); // type 0 also sets the port to 255
    uint8_t GetLapCounterTypeVersion() const { return GetU8(SettingsLayout::LapCounterTypeVersion); }
    const char* GetLapCounterIpAddress() const { return GetText(SettingsLayout::LapCounterIpAddress); }
    void SetLapCounterIpAddress(const char* address); // bounded to 49 characters
    bool UsesPersonalTransponders() const { return GetLapCounterType() != 1; }

    uint8_t GetHeatBoardType() const { return GetU8(SettingsLayout::HeatBoardType); }
    void SetHeatBoardType(uint8_t type); // type 0 also sets the port to 255
    uint8_t GetHeatBoardPort() const { return GetU8(SettingsLayout::HeatBoardPort); }
    void SetHeatBoardPort(uint8_t port) { StoreU8(SettingsLayout::HeatBoardPort, port); }
    uint8_t GetLightsType() const { return GetU8(SettingsLayout::LightsType); }
    void SetLightsType(uint8_t type); // type 0 also sets the port to 255
    uint8_t GetLightsPort() const { return GetU8(SettingsLayout::LightsPort); }
    void SetLightsPort(uint8_t port) { StoreU8(SettingsLayout::LightsPort, port); }

    // Texts: a null text or one longer than 1024 characters raises KVTException code 21.
    const char* GetPrinterName() const { return GetText(SettingsLayout::PrinterName); }
    void SetPrinterName(const char* name);
    const char* GetRaceDisplayDevice() const { return GetText(SettingsLayout::RaceDisplayDevice); }
    void SetRaceDisplayDevice(const char* device);
    const char* GetPersonalBestFile() const { return GetText(SettingsLayout::PersonalBestFile); }
    void SetPersonalBestFile(const char* path);
    const char* GetWebFolder() const { return GetText(SettingsLayout::WebFolder); }
    // The data folder stored in the record (its default is where the race data lives).
    const char* GetStoredDataFolder() const { return GetText(SettingsLayout::DataFolder); }

    // The last folder used in a file dialog (not saved); SetLastFolder keeps the folder part
    // of a chosen file when the path is not empty.
    const char* GetDataFolder() const { return m_lastFolder; }
    void SetLastFolder(const char* filePath);

    // Region 0-2; anything else raises InvalidValueException "region".
    uint8_t GetRegion() const { return GetU8(SettingsLayout::RegionNumber); }
    void SetRegion(int region);

    // Staggered start gap in hundredths; the text is seconds with two decimals, 75-1000
    // hundredths, else InvalidValueException "stagger time".
    uint32_t GetStaggerTime() const { return GetU32(SettingsLayout::StaggerTime); }
    uint32_t GetStaggerTimeMs() const { return GetStaggerTime() * 10; }
    void SetStaggerTime(const char* text);

    // 0.0-10.0, else InvalidValueException "Ability Multiplier".
    float GetCsvAbilityMultiplier() const;
    void SetCsvAbilityMultiplier(float multiplier);
    uint8_t GetImportCsvAbilities() const { return GetU8(SettingsLayout::ImportCsvAbilities); }
    void SetImportCsvAbilities(uint8_t flag) { StoreU8(SettingsLayout::ImportCsvAbilities, flag); }

    // 1-100, else InvalidValueException "Lap Count".
    uint16_t GetLapCntToAveForBestNLaps() const { return GetU16(SettingsLayout::LapCntToAveForBestNLaps); }
    void SetLapCntToAveForBestNLaps(int lapCount);

    // Loan transponders
    void GetLoanTransponders(std::vector<TrMap>& list) const;
    void GetLoanTransponderCarMap(std::vector<TrMap2>& list) const;
    bool IsLoanTransponder(uint32_t transponder) const;
    // More than 100 entries: the first 100 are stored, then KVTException code 36.
    void SetLoanTransponders(const std::vector<TrMap>& list);

    // Tracks: an index outside 0 to cMaxNoOfTracks - 1 is reported and nothing is copied or stored.
    void GetTrack(int trackIdx, TrackInfo& track) const;
    void SetTrack(int trackIdx, const TrackInfo& track);

    // The 100-byte car-index table.
    void CopyTransponderCarTable(uint8_t* table) const;
    void SetTransponderCarTable(const uint8_t* table);
    void GetCarNumberTable(uint8_t* table) const { CopyTransponderCarTable(table); }
    void SetCarNumberTable(const uint8_t* table) { SetTransponderCarTable(table); }

    // Voices, beeps and race warnings
    uint8_t GetStartFinishVoices() const { return GetU8(SettingsLayout::StartFinishVoices); }
    void SetStartFinishVoices(uint8_t flag) { StoreU8(SettingsLayout::StartFinishVoices, flag); }
    uint8_t GetAllVoices() const { return GetU8(SettingsLayout::AllVoices); }
    void SetAllVoices(uint8_t flag) { StoreU8(SettingsLayout::AllVoices, flag); }
    uint8_t GetLapBeepType() const { return GetU8(SettingsLayout::LapBeepType); }
    void SetLapBeepType(uint8_t type) { StoreU8(SettingsLayout::LapBeepType, type); }
    uint8_t GetPracticeLapBeeps() const { return GetU8(SettingsLayout::PracticeLapBeeps); }
    void SetPracticeLapBeeps(uint8_t value) { StoreU8(SettingsLayout::PracticeLapBeeps, value); }
    // 0: the start-and-finish voices; 1, 2, 3, 5, 10, 15, 20: that warning while those voices
    // are on; anything else false.
    bool GetRaceWarning(int minutes) const;
    // The stored warning flag of 1, 2, 3, 5, 10, 15 or 20 minutes, whatever the voices; the
    // setter ignores other minutes.
    bool GetRaceWarningFlag(int minutes) const;
    void SetRaceWarning(int minutes, uint8_t flag);

    // Printing
    uint8_t GetPrintArchiveNumbers() const { return GetU8(SettingsLayout::PrintArchiveNumbers); }
    void SetPrintArchiveNumbers(uint8_t flag) { StoreU8(SettingsLayout::PrintArchiveNumbers, flag); }
    uint8_t GetPrintFormulas() const { return GetU8(SettingsLayout::PrintFormulas); }
    void SetPrintFormulas(uint8_t flag) { StoreU8(SettingsLayout::PrintFormulas, flag); }
    uint8_t GetPrintCarMakes() const { return GetU8(SettingsLayout::PrintCarMakes); }
    void SetPrintCarMakes(uint8_t flag) { StoreU8(SettingsLayout::PrintCarMakes, flag); }
    uint8_t GetPrintMemberTypes() const { return GetU8(SettingsLayout::PrintMemberTypes); }
    void SetPrintMemberTypes(uint8_t flag) { StoreU8(SettingsLayout::PrintMemberTypes, flag); }
    uint8_t GetPrintAssociationNumbers() const { return GetU8(SettingsLayout::PrintAssociationNumbers); }
    void SetPrintAssociationNumbers(uint8_t flag) { StoreU8(SettingsLayout::PrintAssociationNumbers, flag); }
    uint8_t GetPrintPaid() const { return GetU8(SettingsLayout::PrintPaid); }
    void SetPrintPaid(uint8_t flag) { StoreU8(SettingsLayout::PrintPaid, flag); }
    uint8_t GetPrintLapTimes() const { return GetU8(SettingsLayout::PrintLapTimes); }
    void SetPrintLapTimes(uint8_t flag) { StoreU8(SettingsLayout::PrintLapTimes, flag); }
    uint16_t GetPrintNoLapTimes() const { return GetU16(SettingsLayout::PrintNoLapTimes); }
    void SetPrintNoLapTimes(uint16_t count) { StoreU16(SettingsLayout::PrintNoLapTimes, count); }
    int32_t GetPrintTopMargin() const { return GetI32(SettingsLayout::PrintTopMargin); }
    void SetPrintTopMargin(int32_t mm) { StoreI32(SettingsLayout::PrintTopMargin, mm); }
    int32_t GetPrintLeftMargin() const { return GetI32(SettingsLayout::PrintLeftMargin); }
    void SetPrintLeftMargin(int32_t mm) { StoreI32(SettingsLayout::PrintLeftMargin, mm); }
    uint8_t GetHeatsPrintCopies() const { return GetU8(SettingsLayout::HeatsPrintCopies); }
    void SetHeatsPrintCopies(uint8_t copies) { StoreU8(SettingsLayout::HeatsPrintCopies, copies); }
    uint8_t GetOverallPrintCopies() const { return GetU8(SettingsLayout::OverallPrintCopies); }
    void SetOverallPrintCopies(uint8_t copies) { StoreU8(SettingsLayout::OverallPrintCopies, copies); }
    uint8_t GetFinalsPrintCopies() const { return GetU8(SettingsLayout::FinalsPrintCopies); }
    void SetFinalsPrintCopies(uint8_t copies) { StoreU8(SettingsLayout::FinalsPrintCopies, copies); }
    uint8_t GetQualifyingGraphType() const { return GetU8(SettingsLayout::QualifyingGraphType); }
    void SetQualifyingGraphType(uint8_t type) { StoreU8(SettingsLayout::QualifyingGraphType, type); }
    uint8_t GetFinalsGraphType() const { return GetU8(SettingsLayout::FinalsGraphType); }
    void SetFinalsGraphType(uint8_t type) { StoreU8(SettingsLayout::FinalsGraphType, type); }

    // Member fields to use
    uint8_t GetDisplayCarMake() const { return GetU8(SettingsLayout::DisplayCarMake); }
    void SetDisplayCarMake(uint8_t flag) { StoreU8(SettingsLayout::DisplayCarMake, flag); }
    uint8_t GetDisplayMemberType() const { return GetU8(SettingsLayout::DisplayMemberType); }
    void SetDisplayMemberType(uint8_t flag) { StoreU8(SettingsLayout::DisplayMemberType, flag); }
    uint8_t GetDisplayFormula() const { return GetU8(SettingsLayout::DisplayFormula); }
    void SetDisplayFormula(uint8_t flag) { StoreU8(SettingsLayout::DisplayFormula, flag); }
    uint8_t GetDisplayAssociationNumber() const { return GetU8(SettingsLayout::DisplayAssociationNumber); }
    void SetDisplayAssociationNumber(uint8_t flag) { StoreU8(SettingsLayout::DisplayAssociationNumber, flag); }
    uint8_t GetDisplayPaid() const { return GetU8(SettingsLayout::DisplayPaid); }
    void SetDisplayPaid(uint8_t flag) { StoreU8(SettingsLayout::DisplayPaid, flag); }
    uint8_t GetDisplayExcludeFromFinals() const { return GetU8(SettingsLayout::DisplayExcludeFromFinals); }
    void SetDisplayExcludeFromFinals(uint8_t flag) { StoreU8(SettingsLayout::DisplayExcludeFromFinals, flag); }
    uint8_t GetDisplayPersonalBests() const { return GetU8(SettingsLayout::DisplayPersonalBests); }
    void SetDisplayPersonalBests(uint8_t flag) { StoreU8(SettingsLayout::DisplayPersonalBests, flag); }

    // Spectator display margins
    int32_t GetSpectatorDisplayLeftMargin() const { return GetI32(SettingsLayout::SpectatorDisplayLeftMargin); }
    void SetSpectatorDisplayLeftMargin(int32_t v) { StoreI32(SettingsLayout::SpectatorDisplayLeftMargin, v); }
    int32_t GetSpectatorDisplayRightMargin() const { return GetI32(SettingsLayout::SpectatorDisplayRightMargin); }
    void SetSpectatorDisplayRightMargin(int32_t v) { StoreI32(SettingsLayout::SpectatorDisplayRightMargin, v); }
    int32_t GetSpectatorDisplayTopMargin() const { return GetI32(SettingsLayout::SpectatorDisplayTopMargin); }
    void SetSpectatorDisplayTopMargin(int32_t v) { StoreI32(SettingsLayout::SpectatorDisplayTopMargin, v); }
    int32_t GetSpectatorDisplayBottomMargin() const { return GetI32(SettingsLayout::SpectatorDisplayBottomMargin); }
    void SetSpectatorDisplayBottomMargin(int32_t v) { StoreI32(SettingsLayout::SpectatorDisplayBottomMargin, v); }

    // Practice: the practice timer checks the ranges before storing.
    uint8_t GetPracticeMinLap() const { return GetU8(SettingsLayout::PracticeMinLap); }
    void SetPracticeMinLap(uint8_t seconds) { StoreU8(SettingsLayout::PracticeMinLap, seconds); }
    uint32_t GetPracticeBestRunTime() const { return GetU32(SettingsLayout::PracticeBestRunTime); }
    void SetPracticeBestRunTime(uint32_t seconds) { StoreU32(SettingsLayout::PracticeBestRunTime, seconds); }
    uint16_t GetPracticeMinRunGap() const { return GetU16(SettingsLayout::PracticeMinRunGap); }
    void SetPracticeMinRunGap(uint16_t seconds) { StoreU16(SettingsLayout::PracticeMinRunGap, seconds); }
    uint8_t GetPracticeSortType() const { return GetU8(SettingsLayout::PracticeSortType); }
    void SetPracticeSortType(uint8_t type) { StoreU8(SettingsLayout::PracticeSortType, type); }

    // Meetings and racing
    uint8_t GetDefaultRulesType() const { return GetU8(SettingsLayout::DefaultRulesType); }
    void SetDefaultRulesType(uint8_t type) { StoreU8(SettingsLayout::DefaultRulesType, type); }
    uint8_t GetAllowMultipleTranspondersPerCar() const
    {
        return GetU8(SettingsLayout::AllowMultipleTranspondersPerCar);
    }
    void SetAllowMultipleTranspondersPerCar(uint8_t flag)
    {
        StoreU8(SettingsLayout::AllowMultipleTranspondersPerCar, flag);
    }
    uint8_t GetEnableLoopInMidGrid() const { return GetU8(SettingsLayout::EnableLoopInMidGrid); }
    void SetEnableLoopInMidGrid(uint8_t flag) { StoreU8(SettingsLayout::EnableLoopInMidGrid, flag); }
    uint8_t GetAutoBroadcastPbs() const { return GetU8(SettingsLayout::AutoBroadcastPbs); }
    void SetAutoBroadcastPbs(uint8_t flag) { StoreU8(SettingsLayout::AutoBroadcastPbs, flag); }

private:
    struct CopyTag
    {
    };
    Settings(const Settings& source, CopyTag);

    // The public setters' single-field writes: each takes the lock around the plain write below.
    void StoreU8(SettingsLayout::Field field, uint8_t value);
    void StoreU16(SettingsLayout::Field field, uint16_t value);
    void StoreU32(SettingsLayout::Field field, uint32_t value);
    void StoreI32(SettingsLayout::Field field, int32_t value) { StoreU32(field, static_cast<uint32_t>(value)); }
    uint8_t GetU8(SettingsLayout::Field field) const { return m_record[field.offset]; }
    void SetU8(SettingsLayout::Field field, uint8_t value) { m_record[field.offset] = value; }
    uint16_t GetU16(SettingsLayout::Field field) const;
    void SetU16(SettingsLayout::Field field, uint16_t value);
    uint32_t GetU32(SettingsLayout::Field field) const { return GetU32At(field.offset); }
    void SetU32(SettingsLayout::Field field, uint32_t value) { SetU32At(field.offset, value); }
    int32_t GetI32(SettingsLayout::Field field) const { return static_cast<int32_t>(GetU32(field)); }
    void SetI32(SettingsLayout::Field field, int32_t value) { SetU32(field, static_cast<uint32_t>(value)); }
    uint32_t GetU32At(uint32_t offset) const;
    void SetU32At(uint32_t offset, uint32_t value);
    const char* GetText(SettingsLayout::Field field) const
    {
        return reinterpret_cast<const char*>(m_record + field.offset);
    }
    char* TextAt(uint32_t offset) { return reinterpret_cast<char*>(m_record + offset); }
    void SetCheckedText(SettingsLayout::Field field, const char* text);
    void ResetRecord(const std::string& printer);
    void TerminateTexts();

    Mutex* m_pMutex;
    uint8_t m_record[cRecordSize];
    char m_lastFolder[SettingsLayout::cTextSize];
    // The record's printer is still to be the system default (guarded by m_pMutex).
    bool m_printerPending = false;
};
