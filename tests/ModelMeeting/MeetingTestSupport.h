#pragma once
// The fresh meeting with recording screen hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Archive/Archive.h"
#include "support/FreshMeeting.h"
#include "support/Raised.h"

class MeetingTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        Meeting::SetSaveStateHook([this](uint8_t saved) { saveStates.push_back(saved); });
        Meeting::SetAskToSaveHook([this] { ++askToSave; });
        FreshMeetingTest::SetUp();
        saveStates.clear();
        askToSave = 0;
    }

    void TearDown() override
    {
        meeting.UnlockRunningRace();
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        Settings::Get().SetRegion(eRegionUnitedKingdom);
    }

    static void AddMember(uint16_t number, const char* name, uint8_t classIndex, uint8_t ability = 50,
                          uint32_t transponder1 = 0, uint32_t transponder2 = 0)
    {
        GetArchive().AddMember(
            ArchiveMember(number, name, classIndex, 255, ability, 255, 255, transponder1, transponder2, 0), true);
    }

    Driver& Book(uint16_t number, uint8_t race = 255, uint8_t slot = 255, uint32_t loanTransponder = 0)
    {
        return meeting.AddDriver(Driver(static_cast<int16_t>(number), false, race, slot, loanTransponder));
    }

    // A timed result in an overall round.
    static void GiveResult(Driver& driver, uint8_t overallRound, uint16_t laps, uint32_t time)
    {
        LapTimeList lapTimes;
        driver.GetRaceResult(overallRound).Set(time, laps, time / (laps ? laps : 1), lapTimes);
    }

    std::vector<uint8_t> saveStates;
    int askToSave = 0;
};
