#pragma once
// The program's one meeting and archive, fresh for every test: the United Kingdom region, no
// running race, an empty meeting and archive whose twenty classes are named "Class0".."Class19".
#include <gtest/gtest.h>

#include <string>

#include "Archive/Archive.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"

class FreshMeetingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings::Get().SetRegion(eRegionUnitedKingdom);
        meeting.UnlockRunningRace();
        GetArchive().Unlock();
        meeting.NewMeeting(false);
        GetArchive().New();
        for (uint8_t c = 0; c < 20; ++c)
            GetArchive().GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
    }

    void TearDown() override { meeting.UnlockRunningRace(); }

    Meeting &meeting = GetMeeting();
};
