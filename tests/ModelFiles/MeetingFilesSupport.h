#pragma once
// The fresh meeting with a folder for files.
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Archive/Archive.h"
#include "support/Bytes.h"
#include "support/FreshMeeting.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

class MeetingFilesTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        FreshMeetingTest::SetUp();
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

    TempFolder folder;
};
