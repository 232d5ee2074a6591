#include "Model/DriverSorter.h"

#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Platform/Clock.h"

DriverSorter::DriverSorter(const std::vector<Driver *> &drivers) : m_drivers(drivers) {}

void DriverSorter::SetPointsMode(uint8_t mode, QueryPointsForPosFunction queryPointsForPos,
                                 ComparePointsFunction comparePoints)
{
    m_pointsMode = mode;
    m_pfQueryPointsForPos = queryPointsForPos;
    m_pfComparePoints = comparePoints;
}

void DriverSorter::ApplyFilter(const DriverFilter &filter)
{
    std::vector<Driver *> kept;
    kept.reserve(m_drivers.size());
    for (Driver *driver : m_drivers) {
        if (!driver)
            continue;
        try {
            if (driver->MatchesFilter(filter))
                kept.push_back(driver);
        } catch (const KVTException &) {
            // A driver that cannot be tested (a member missing from the archive) is left out.
        }
    }
    m_drivers.swap(kept);
}

void DriverSorter::Sort(std::vector<Driver *> &out)
{
    if (m_sortType == eSortOnBestConsecLaps)
        ComputeConsecLapsTimes();
    else if (m_sortType == eSortOnAverageLaps)
        AssertCheck(false, "false", "DriverSorter", __LINE__, "");

    if (m_pointsMode == ePointsPerRace)
        AssignPointsPerRace();
    else if (m_pointsMode == ePointsAllDrivers)
        AssignPointsAllDrivers();

    Driver::ResetTieCounter();
    for (Driver *driver : m_drivers) {
        try {
            InsertDriver(out, driver);
        } catch (const KVTException &) {
            // A driver that cannot be ranked is left out of this ranking only.
        }
    }
}

void DriverSorter::InsertDriver(std::vector<Driver *> &out, Driver *driver)
{
    if (!AssertCheck(driver != nullptr, "pDriver != NULL", "DriverSorter", __LINE__, "") || !driver)
        return;
    driver->ResetOverall(m_firstRound, m_lastRound);
    uint8_t improvedType = (m_sortType == eSortOnFastestLap || m_sortType == eSortOnBestConsecLaps)
                               ? m_sortType
                               : static_cast<uint8_t>(eSortOnLapsAndTime);
    driver->UpdateImproved(m_stageFirstRound, m_lastRound, improvedType, m_consecLapCnt);

    size_t position = out.size();
    if (m_sortType == eSortRandom) {
        position = Clock::Get().NextRandom() % (out.size() + 1);
    } else {
        for (size_t i = 0; i < out.size(); ++i) {
            if (driver->Compare(out[i], m_sortType, m_tieBreak1, m_tieBreak2, m_firstRound, m_lastRound,
                                m_countRounds) == cCompareFirstAhead) {
                position = i;
                break;
            }
        }
    }

    uint8_t round = 0;
    if (m_includeDriversWithoutResults || driver->FindFirstRoundWithResult(m_firstRound, m_lastRound, round))
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(position), driver);
}

void DriverSorter::ComputeConsecLapsTimes()
{
    AssertCheck(m_consecLapCnt > 0, "m_consecLapCnt > 0", "DriverSorter", __LINE__, "");
    AssertCheck(m_consecLapCnt <= cMaxNoLapsToCountForConsecLapQualifying,
                "m_consecLapCnt <= cMaxNoLapsToCountForConsecLapQualifying", "DriverSorter", __LINE__, "");
    for (Driver *driver : m_drivers) {
        if (!driver)
            continue;
        try {
            driver->SetBestConsecLapsTime(
                driver->GetBestConsecutiveLapsTime(m_firstRound, m_lastRound, m_consecLapCnt));
        } catch (const KVTException &) {
            // The ranking drops this driver when it meets the same fault.
        }
    }
}

void DriverSorter::ClearPoints()
{
    for (Driver *driver : m_drivers)
        if (driver)
            driver->GetRoundPointsRecord().Clear();
}

DriverSorter DriverSorter::MakeScoringSorter() const
{
    DriverSorter scoring(m_drivers);
    scoring.SetSortType(eSortOnLapsAndTime);
    scoring.SetTieBreak1(DriverTieBreak_None);
    scoring.SetTieBreak2(DriverTieBreak_None);
    scoring.SetIncludeDriversWithoutResults(true);
    scoring.SetPointsMode(eNoPoints, m_pfQueryPointsForPos, m_pfComparePoints);
    scoring.SetNoResultGetsLastPoints(true);
    return scoring;
}

void DriverSorter::AssignPointsPerRace()
{
    ClearPoints();
    for (uint8_t race = 0; race < Driver::cRaceCount; ++race) {
        DriverSorter scoring = MakeScoringSorter();
        scoring.ApplyFilter(DriverFilter(race, 255, 255, nullptr, nullptr));
        scoring.AssignRoundPoints(m_firstRound, m_lastRound, m_countRounds);
    }
}

void DriverSorter::AssignPointsAllDrivers()
{
    ClearPoints();
    DriverSorter scoring = MakeScoringSorter();
    scoring.AssignRoundPoints(m_firstRound, m_lastRound, m_countRounds);
}

void DriverSorter::AssignRoundPoints(uint8_t firstRound, uint8_t lastRound, uint8_t countRounds)
{
    bool haveQuery =
        AssertCheck(m_pfQueryPointsForPos != nullptr, "m_pfQueryPointsForPos != NULL", "DriverSorter", __LINE__, "");
    bool haveCompare =
        AssertCheck(m_pfComparePoints != nullptr, "m_pfComparePoints != NULL", "DriverSorter", __LINE__, "");
    AssertCheck(firstRound <= lastRound, "startOverallRoundNo <= stopOverallRoundNo", "DriverSorter", __LINE__, "");
    if (!haveQuery || !haveCompare)
        return;

    for (int round = firstRound; round <= lastRound; ++round) {
        auto r = static_cast<uint8_t>(round);
        m_firstRound = r;
        m_lastRound = r;
        m_countRounds = 1;
        std::vector<Driver *> ranked;
        Sort(ranked);

        uint16_t lastPoints = 0;
        uint8_t lastMark = 0;
        for (size_t j = 0; j < ranked.size(); ++j) {
            Driver *driver = ranked[j];
            if (!AssertCheck(driver != nullptr, "pDriver", "DriverSorter", __LINE__, "") || !driver)
                continue;
            uint16_t points = 0;
            try {
                const RaceResult &result = driver->GetRaceResult(r);
                if (m_noResultGetsLastPoints && result.HasNoLaps()) {
                    points = m_pfQueryPointsForPos(static_cast<uint16_t>(ranked.size() - 1));
                } else {
                    uint8_t mark = driver->GetTieMark(r);
                    if (mark == 0) {
                        points = m_pfQueryPointsForPos(static_cast<uint16_t>(j));
                        lastPoints = points;
                        lastMark = 0;
                    } else if (mark == lastMark) {
                        points = lastPoints;
                    } else {
                        points = m_pfQueryPointsForPos(static_cast<uint16_t>(j));
                        lastPoints = points;
                        lastMark = mark;
                    }
                }
            } catch (const KVTException &) {
                AssertCheck(false, "pResult", "DriverSorter", __LINE__, "");
            }
            driver->GetRoundPointsRecord().AddRoundPoints(points);
        }
    }
    for (Driver *driver : m_drivers)
        if (driver)
            driver->SetCountRounds(countRounds, m_pfComparePoints);
}

uint8_t GetPrintFieldForSortType(uint8_t sortType, bool practice)
{
    switch (sortType) {
    case eSortOnLapsAndTime:
        return practice ? 5 : 13;
    case eSortOnPoints:
        return 22;
    case eSortOnFastestLap:
        return practice ? 8 : 16;
    case eSortOnBestConsecLaps:
        return 17;
    case eSortOnAverageLaps:
        return practice ? 7 : 18;
    case eSortOnAbility:
        return 36;
    case eSortOnName:
        return 3;
    case eSortOnCarNo:
        return 2;
    case eSortOnClass:
        return 32;
    case eSortOnMemberNo:
        return 31;
    default:
        return 0;
    }
}
