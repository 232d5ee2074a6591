#pragma once
// One titled section of drivers handed to the results output: a heading, a second text line,
// the printable fields to show and the drivers in output order (not owned; entries may be
// null). DriverListForRace adds the race and round the section belongs to.
#include "Foundation/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Driver;

class DriverList
{
public:
    static constexpr size_t cTextSize = 100;

    DriverList() = default;
    virtual ~DriverList() = default;
    DriverList(const DriverList&) = default;
    DriverList& operator=(const DriverList&) = default;

    const char* GetTitle() const { return m_title; }
    void SetTitle(const char* title);
    const char* GetSecondText() const { return m_secondText; }
    void SetSecondText(const char* text);
    PrintFieldList& GetPrintFields() { return m_printFields; }
    const PrintFieldList& GetPrintFields() const { return m_printFields; }
    std::vector<Driver*>& GetDrivers() { return m_drivers; }
    const std::vector<Driver*>& GetDrivers() const { return m_drivers; }

    // True when all drivers with an archive class share it; drivers without a class, and
    // drivers whose member is missing from the archive, are passed over.
    bool IsSingleClassList() const;
    bool IsSingleClass() const { return IsSingleClassList(); }
    // The highest car slot (with heat set: saved heat slot), ignoring 255; 255 for none.
    uint8_t GetLastPosition(bool heat) const;
    uint8_t GetLastCarSlot(bool heat) const { return GetLastPosition(heat); }
    // The first driver at that race and slot (with heat set: saved heat race and slot).
    Driver* FindDriverAt(uint8_t race, uint8_t slot, bool heat) const;

    // True when any driver of any list has an overall result with laps.
    static bool AnyHasOverallResult(const std::vector<DriverList>& lists);

private:
    char m_title[cTextSize] = {};
    char m_secondText[cTextSize] = {};
    PrintFieldList m_printFields;
    std::vector<Driver*> m_drivers;
};

class DriverListForRace : public DriverList
{
public:
    DriverListForRace(uint8_t race, uint8_t round) : m_race(race), m_round(round) {}
    uint8_t GetRace() const { return m_race; }
    uint8_t GetRound() const { return m_round; }

private:
    uint8_t m_race;
    uint8_t m_round;
};

// Append a pointer to each list of the vector.
void GetDriverListPointers(std::vector<DriverList>& lists, std::vector<DriverList*>& pointers);
void GetDriverListForRacePointers(std::vector<DriverListForRace>& lists, std::vector<DriverList*>& pointers);
