#pragma once
// The program's one meeting and archive, fresh for every test: the United Kingdom region, no
// running race, an empty meeting and archive whose twenty classes are named "Class0".."Class19";
// members are added to the archive and booked into the meeting in one line.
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

    Meeting& meeting = GetMeeting();
};
