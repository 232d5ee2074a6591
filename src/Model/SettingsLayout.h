/*
 * Names each part of a 36344-byte settings record by offset and size, so that code can reach a
 * value in a raw byte buffer without a struct. The constants hold the positions, and one list
 * repeats them in file order. A compile-time walk over that list stops the build when fields
 * overlap, a gap opens or the total is off. A second list picks out the texts that need a
 * terminator after a load.
 */
#pragma once
// Byte layout of the settings record, which is also the settings file "Zorvel.ini": every
// field at a fixed offset, little-endian. The record is kept as raw bytes (never as a C++
// struct, whose padding differs between compilers), so padding and reserved bytes travel
// through a load and a save unchanged.
#include <cstddef>
#include <cstdint>

namespace SettingsLayout {

// Offset and size are in bytes, counted from the start of the record, so a field covers offset up
// to, but not including, offset + size.
struct Field
{
    uint32_t offset;
    uint32_t size;
};

// This must equal the end of the last field: Padding36342 starts at 36342, takes 2 bytes and so
// ends at 36344.
constexpr uint32_t cRecordSize = 36344;
// The size counts the terminating zero, so a text holds at most 1024 bytes. Changing it moves the
// end of every field that uses it.
constexpr uint32_t cTextSize = 1025;
constexpr uint32_t cMaxNoOfLoanTransponders = 100;
constexpr uint32_t cLoanEntrySize = 8;
constexpr uint32_t cCarIndexTableSize = 100;
constexpr uint32_t cTrackCount = 30;
// Thirty entries of 52 bytes make a table of 1560 bytes, from 33643 up to 35203, where
// LapCounterIpAddress starts.
constexpr uint32_t cTrackEntrySize = 52;
constexpr uint32_t cTrackNameSize = 51;
constexpr uint32_t cIpAddressSize = 50;

// The number in an Unused, Reserved or Padding name is the field's own offset, so the name has to
// change when the field moves.
constexpr Field Unused0{0, 1};
constexpr Field DataFolder{1, cTextSize};
constexpr Field Reserved1026{1026, 802};
constexpr Field LapCounterPort{1828, 1};
constexpr Field Unused1829{1829, 1};
constexpr Field PrintArchiveNumbers{1830, 1};
constexpr Field PrintFormulas{1831, 1};
constexpr Field HeatsPrintCopies{1832, 1};
constexpr Field OverallPrintCopies{1833, 1};
constexpr Field FinalsPrintCopies{1834, 1};
constexpr Field Unused1835{1835, 461};
constexpr Field LapCounterType{2296, 1};
constexpr Field LapCounterTypeVersion{2297, 1};
constexpr Field Padding2298{2298, 2};
// A hundred entries of 8 bytes take 800, so the table ends at 3100. Changing either constant
// breaks the build until the offsets after it agree.
constexpr Field LoanTransponders{2300, cMaxNoOfLoanTransponders* cLoanEntrySize};
constexpr Field Unused3100{3100, 1};
constexpr Field PrinterName{3101, cTextSize};
constexpr Field PrintCarMakes{4126, 1};
constexpr Field DisplayCarMake{4127, 1};
constexpr Field DisplayMemberType{4128, 1};
constexpr Field DisplayFormula{4129, 1};
constexpr Field DisplayAssociationNumber{4130, 1};
constexpr Field DisplayPaid{4131, 1};
constexpr Field PrintMemberTypes{4132, 1};
constexpr Field PrintAssociationNumbers{4133, 1};
constexpr Field HeatBoardType{4134, 1};
constexpr Field HeatBoardPort{4135, 1};
constexpr Field PrintPaid{4136, 1};
constexpr Field QualifyingGraphType{4137, 1};
constexpr Field FinalsGraphType{4138, 1};
constexpr Field LightsType{4139, 1};
constexpr Field LightsPort{4140, 1};
constexpr Field Unused4141{4141, 1};
constexpr Field PrintLapTimes{4142, 1};
constexpr Field UnusedText4143{4143, cTextSize};
constexpr Field StartFinishVoices{5168, 1};
constexpr Field AllVoices{5169, 1};
constexpr Field LapBeepType{5170, 1};
constexpr Field RaceDisplayDevice{5171, cTextSize};
constexpr Field PracticeMinLap{6196, 1};
// These three bytes bring the offset from 6197 to 6200, a multiple of four, for the 4-byte value
// that follows.
constexpr Field Padding6197{6197, 3};
constexpr Field PracticeBestRunTime{6200, 4};
constexpr Field RegionNumber{6204, 1};
constexpr Field Padding6205{6205, 3};
constexpr Field StaggerTime{6208, 4};
// The RaceWarning fields are not contiguous and can't be read as one array: 2, 5 and 10 are here,
// 1 is at 33284, 3 at 35300, and 15 and 20 start at 35304.
constexpr Field RaceWarning2{6212, 1};
constexpr Field RaceWarning5{6213, 1};
constexpr Field RaceWarning10{6214, 1};
constexpr Field Unused6215{6215, 1};
constexpr Field WebFolder{6216, cTextSize};
constexpr Field DefaultRulesType{7241, 1};
// This value takes two bytes, 7242 and 7243, with the low byte first.
constexpr Field PrintNoLapTimes{7242, 2};
constexpr Field Unused7244{7244, 26040};
constexpr Field RaceWarning1{33284, 1};
constexpr Field AllowMultipleTranspondersPerCar{33285, 1};
constexpr Field DisplayExcludeFromFinals{33286, 1};
constexpr Field CarIndexTable{33287, cCarIndexTableSize};
constexpr Field Unused33387{33387, 255};
constexpr Field EnableLoopInMidGrid{33642, 1};
// Entry n starts at 33643 + 52 * n, so the last one, n = 29, starts at 35151. The start is odd, so
// a value here can't be assumed to be aligned.
constexpr Field Tracks{33643, cTrackCount* cTrackEntrySize};
constexpr Field LapCounterIpAddress{35203, cIpAddressSize};
constexpr Field Padding35253{35253, 3};
constexpr Field PrintTopMargin{35256, 4};
constexpr Field PrintLeftMargin{35260, 4};
constexpr Field PracticeMinRunGap{35264, 2};
constexpr Field ImportCsvAbilities{35266, 1};
constexpr Field Padding35267{35267, 1};
constexpr Field CsvAbilityMultiplier{35268, 4};
constexpr Field SpectatorDisplayLeftMargin{35272, 4};
constexpr Field SpectatorDisplayRightMargin{35276, 4};
constexpr Field SpectatorDisplayTopMargin{35280, 4};
constexpr Field SpectatorDisplayBottomMargin{35284, 4};
constexpr Field LapCntToAveForBestNLaps{35288, 2};
constexpr Field Padding35290{35290, 2};
constexpr Field PracticeSortType{35292, 1};
constexpr Field Padding35293{35293, 3};
constexpr Field DisplayPersonalBests{35296, 1};
constexpr Field Padding35297{35297, 3};
constexpr Field RaceWarning3{35300, 1};
constexpr Field Padding35301{35301, 3};
constexpr Field RaceWarning15{35304, 1};
constexpr Field RaceWarning20{35305, 1};
constexpr Field Padding35306{35306, 2};
constexpr Field PersonalBestFile{35308, cTextSize};
constexpr Field Padding36333{36333, 1};
constexpr Field Reserved36334{36334, 4};
constexpr Field Padding36338{36338, 2};
constexpr Field PracticeLapBeeps{36340, 1};
constexpr Field AutoBroadcastPbs{36341, 1};
constexpr Field Padding36342{36342, 2};

// Every field in file order; the check below proves they tile the record without a gap.
constexpr Field cAllFields[] = {
    Unused0,
    DataFolder,
    Reserved1026,
    LapCounterPort,
    Unused1829,
    PrintArchiveNumbers,
    PrintFormulas,
    HeatsPrintCopies,
    OverallPrintCopies,
    FinalsPrintCopies,
    Unused1835,
    LapCounterType,
    LapCounterTypeVersion,
    Padding2298,
    LoanTransponders,
    Unused3100,
    PrinterName,
    PrintCarMakes,
    DisplayCarMake,
    DisplayMemberType,
    DisplayFormula,
    DisplayAssociationNumber,
    DisplayPaid,
    PrintMemberTypes,
    PrintAssociationNumbers,
    HeatBoardType,
    HeatBoardPort,
    PrintPaid,
    QualifyingGraphType,
    FinalsGraphType,
    LightsType,
    LightsPort,
    Unused4141,
    PrintLapTimes,
    UnusedText4143,
    StartFinishVoices,
    AllVoices,
    LapBeepType,
    RaceDisplayDevice,
    PracticeMinLap,
    Padding6197,
    PracticeBestRunTime,
    RegionNumber,
    Padding6205,
    StaggerTime,
    RaceWarning2,
    RaceWarning5,
    RaceWarning10,
    Unused6215,
    WebFolder,
    DefaultRulesType,
    PrintNoLapTimes,
    Unused7244,
    RaceWarning1,
    AllowMultipleTranspondersPerCar,
    DisplayExcludeFromFinals,
    CarIndexTable,
    Unused33387,
    EnableLoopInMidGrid,
    Tracks,
    LapCounterIpAddress,
    Padding35253,
    PrintTopMargin,
    PrintLeftMargin,
    PracticeMinRunGap,
    ImportCsvAbilities,
    Padding35267,
    CsvAbilityMultiplier,
    SpectatorDisplayLeftMargin,
    SpectatorDisplayRightMargin,
    SpectatorDisplayTopMargin,
    SpectatorDisplayBottomMargin,
    LapCntToAveForBestNLaps,
    Padding35290,
    PracticeSortType,
    Padding35293,
    DisplayPersonalBests,
    Padding35297,
    RaceWarning3,
    Padding35301,
    RaceWarning15,
    RaceWarning20,
    Padding35306,
    PersonalBestFile,
    Padding36333,
    Reserved36334,
    Padding36338,
    PracticeLapBeeps,
    AutoBroadcastPbs,
    Padding36342,
};

// Carries the end of the previous field in next and demands that each field starts there: Unused0
// moves it from 0 to 1, DataFolder from 1 to 1026. Only fields in cAllFields are seen, so a new
// field must also be listed there, in its place.
constexpr bool FieldsTileRecord()
{
    uint32_t next = 0;
    for (const Field& field : cAllFields) {
        // A larger offset means a gap and a smaller one an overlap. An empty field could pass the
        // offset test without covering a byte, so it is refused too.
        if (field.offset != next || field.size == 0)
            return false;
        next += field.size;
    }
    // The loop alone would accept a list that stops early; this catches missing or surplus bytes
    // at the end.
    return next == cRecordSize;
}
static_assert(FieldsTileRecord(), "settings fields must follow one another and fill the record exactly");

// The fixed character arrays that the program reads as texts; a load terminates each inside
// its array. Track names are handled entry by entry.
constexpr Field cTextFields[] = {DataFolder, PrinterName,         RaceDisplayDevice,
                                 WebFolder,  LapCounterIpAddress, PersonalBestFile};

} // namespace SettingsLayout
