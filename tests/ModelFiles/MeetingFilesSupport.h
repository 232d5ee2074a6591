#pragma once
// The program's one meeting and archive, fresh for every test, with a folder for files.
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Archive/Archive.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | uint32_t(bytes[offset + 3]) << 24;
}

inline uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

inline void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The offset of the first byte that differs; the shorter size when one is a prefix of the other;
// -1 when equal.
inline long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return a.size() == b.size() ? -1 : static_cast<long>(std::min(a.size(), b.size()));
}

class MeetingFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings::Get().SetRegion(eRegionUnitedKingdom);
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        meeting.UnlockRunningRace();
        GetArchive().Unlock();
        meeting.NewMeeting(false);
        GetArchive().New();
        for (uint8_t c = 0; c < 20; ++c)
            GetArchive().GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
    }

    void TearDown() override
    {
        meeting.UnlockRunningRace();
        meeting.Reset(false);
    }

    static void AddMember(uint16_t number, const char* name, uint8_t classIndex, uint8_t ability = 50)
    {
        GetArchive().AddMember(ArchiveMember(number, name, classIndex, 255, ability, 255, 255, 0, 0, 0), true);
    }

    Driver& Book(uint16_t number, uint8_t race = 255, uint8_t slot = 255)
    {
        return meeting.AddDriver(Driver(static_cast<int16_t>(number), false, race, slot, 0));
    }

    // A result in an overall round with one lap time per lap.
    static void GiveResult(Driver& driver, uint8_t overallRound, uint16_t laps, uint32_t time)
    {
        LapTimeList lapTimes;
        uint32_t lap = time / (laps ? laps : 1);
        for (uint16_t i = 0; i < laps; i++)
            lapTimes.emplace_back(lap, 1);
        driver.GetRaceResult(overallRound).Set(time, laps, lap, lapTimes);
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    Meeting& meeting = GetMeeting();
    TempFolder folder;
};
