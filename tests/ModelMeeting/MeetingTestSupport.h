/*
 * Gives meeting tests a fixture that records what the save-state and ask-to-save hooks report. The
 * hooks are installed before the base class prepares the meeting, and the records are emptied
 * afterwards, so a test sees its own calls only.
 */
#pragma once
// The fresh meeting with recording screen hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "support/FreshMeeting.h"
#include "support/Raised.h"

class MeetingTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        Meeting::SetSaveStateHook([this](uint8_t saved) { saveStates.push_back(saved); });
        Meeting::SetAskToSaveHook([this] {
            ++askToSave;
            return true;
        });
        FreshMeetingTest::SetUp();
        saveStates.clear();
        askToSave = 0;
    }

    void TearDown() override
    {
        // A test may end with a race still locked, so it is released before the hooks go.
        meeting.UnlockRunningRace();
        // The hooks capture this fixture and must not outlive it.
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        Settings::Get().SetRegion(eRegionUnitedKingdom);
    }

    // A timed result in an overall round.
    static void GiveResult(Driver& driver, uint8_t overallRound, uint16_t laps, uint32_t time)
    {
        LapTimeList lapTimes;
        // Zero laps divide by 1 instead of 0; 10 laps in 30000 give 3000.
        driver.GetRaceResult(overallRound).Set(time, laps, time / (laps ? laps : 1), lapTimes);
    }

    std::vector<uint8_t> saveStates;
    int askToSave = 0;
};
