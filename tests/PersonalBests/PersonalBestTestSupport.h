/*
 * Builds a fresh club meeting for each test that derives from the fixture. The meeting and the
 * archive are shared by the whole process, so they are reset before and after every test, while
 * the store and the temporary folder belong to the fixture object and start new. A test usually
 * calls the meeting builder first, then hands archive and meeting to the store and compares what
 * the store returns.
 */
#pragma once
// A private personal-best store, the program's meeting and archive set up with a qualifying
// meeting, and file helpers.
#include "Archive/Archive.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "support/Bytes.h"
#include "support/TempFolder.h"
#include "support/TimedResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The time comes before the laps in SetValues but after them here, so callers read as laps, then
// time.
inline BasicResult Result(uint16_t laps, uint32_t time, uint32_t fastest = 1500)
{
    BasicResult result;
    result.SetValues(time, laps, fastest);
    return result;
}

class PersonalBestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Settings::Get().SetRegion(eRegionUnitedKingdom);
        // The hooks are static and would outlast a test that set them, so they are cleared before
        // NewMeeting runs.
        Meeting::SetSaveStateHook(nullptr);
        Meeting::SetAskToSaveHook(nullptr);
        Meeting::SetChampionshipResetHook(nullptr);
        meeting.UnlockRunningRace();
        GetArchive().Unlock();
        meeting.NewMeeting(false);
        GetArchive().New();
        GetArchive().GetClass(0).SetName("Touring");
        GetArchive().GetClass(1).SetName("Buggy");
    }

    void TearDown() override
    {
        meeting.UnlockRunningRace();
        meeting.Reset(false);
        GetArchive().Clear(false);
    }

    // Members 1..count of class 0 in race 0, with the given qualifying rounds and one result
    // per round: member m does 20 - m laps in round 0 and one lap more in round 1.
    void QualifyingMeeting(uint16_t count, uint8_t rounds = 2, const char* description = "Club Day")
    {
        meeting.SetDate("01/03/2026");
        meeting.SetDescription(description);
        meeting.SetTrack(3);
        meeting.SetQualifyingRounds(rounds);
        // Laps are 20 - m + round in an unsigned 16-bit value, so count must not exceed 20: member
        // 21 in round 0 would wrap from -1 to 65535.
        for (uint16_t m = 1; m <= count; ++m) {
            GetArchive().AddMember(
                ArchiveMember(m, ("Driver " + std::to_string(m)).c_str(), 0, 255, 50, 255, 255, 0, 0, 0), true);
            meeting.AddDriver(Driver(static_cast<int16_t>(m), false, 0, static_cast<uint8_t>(m - 1), 0));
            for (uint8_t round = 0; round < rounds; ++round)
                GiveResult(meeting.GetDriver(m), meeting.GetOverallRoundNo(eQualifyingRound, round),
                           static_cast<uint16_t>(20 - m + round), 30000);
        }
    }

    static std::vector<std::string> Names(const std::vector<PersonalBestResultRef>& results)
    {
        std::vector<std::string> names;
        // Copies the names in the order given, so a test can compare a ranking as plain strings.
        for (const auto& result : results)
            names.push_back(result->GetDriverName());
        return names;
    }

    std::string File(const std::string& name) const { return folder.File(name); }

    Meeting& meeting = GetMeeting();
    CPersonalBestManager store;
    TempFolder folder;
};
