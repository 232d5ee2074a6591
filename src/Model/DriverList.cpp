/*
 * Answers questions about sections of drivers by walking their pointers in list order, passing
 * over null entries. Driver state is read afresh on each call, so an answer holds only until a
 * driver changes. The two functions at the end turn plain and per-race sections into one kind of
 * pointer list.
 */
#include "Model/DriverList.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"

void DriverList::SetTitle(const char* title)
{
    SafeStringCopy(m_title, title ? title : "", sizeof(m_title));
}

void DriverList::SetSecondText(const char* text)
{
    SafeStringCopy(m_secondText, text ? text : "", sizeof(m_secondText));
}

bool DriverList::IsSingleClassList() const
{
    bool haveClass = false;
    uint8_t reference = 255;
    for (const Driver* driver : m_drivers) {
        if (!driver)
            continue;
        uint8_t classIndex = 255;
        try {
            classIndex = driver->GetClass();
        } catch (const UnknownMemberException&) {
            // Caught inside the loop, so one missing member does not end the scan.
            continue;
        }
        if (classIndex == 255)
            continue;
        if (!haveClass) {
            haveClass = true;
            reference = classIndex;
        } else if (classIndex != reference) {
            return false;
        }
    }
    // Also reached when the list is empty or no driver has a class.
    return true;
}

uint8_t DriverList::GetLastPosition(bool heat) const
{
    uint8_t last = 255;
    for (const Driver* driver : m_drivers) {
        if (!driver)
            continue;
        uint8_t slot = heat ? driver->GetHeatSlot() : driver->GetCarNo();
        // 255 doubles as "none yet", which no slot could exceed, hence the separate test: slots 3,
        // 255, 7 give 3, then 7.
        if (slot != 255 && (last == 255 || slot > last))
            last = slot;
    }
    return last;
}

Driver* DriverList::FindDriverAt(uint8_t race, uint8_t slot, bool heat) const
{
    for (Driver* driver : m_drivers) {
        if (!driver)
            continue;
        uint8_t driverRace = heat ? driver->GetHeatRace() : driver->GetRace();
        uint8_t driverSlot = heat ? driver->GetHeatSlot() : driver->GetCarNo();
        if (driverRace == race && driverSlot == slot)
            return driver;
    }
    return nullptr;
}

bool DriverList::AnyHasOverallResult(const std::vector<DriverList>& lists)
{
    for (const auto& list : lists)
        for (const Driver* driver : list.m_drivers)
            if (driver && !driver->GetOverallResult().HasNoLaps())
                return true;
    return false;
}

void GetDriverListPointers(std::vector<DriverList>& lists, std::vector<DriverList*>& pointers)
{
    // Appends without clearing; the pointers dangle once the vector reallocates or is destroyed.
    for (auto& list : lists)
        pointers.push_back(&list);
}

void GetDriverListForRacePointers(std::vector<DriverListForRace>& lists, std::vector<DriverList*>& pointers)
{
    for (auto& list : lists)
        pointers.push_back(&list);
}
