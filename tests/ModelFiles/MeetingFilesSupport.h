/*
 * Gives each meeting file test a fresh meeting and its own folder, and unlocks and resets the
 * meeting afterwards.
 */
#pragma once
// The fresh meeting with a folder for files.
#include "Archive/Archive.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "support/Bytes.h"
#include "support/FreshMeeting.h"
#include "support/TempFolder.h"
#include "support/TimedResult.h"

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
        // The hooks are static and outlive a test, so they are cleared before the base class
        // prepares the meeting.
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        FreshMeetingTest::SetUp();
    }

    void TearDown() override
    {
        meeting.UnlockRunningRace();
        meeting.Reset(false);
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    TempFolder folder;
};
