#pragma once
// A meeting ready to race: class 0 with a 45 s gap, 5 s minimum lap, 30 s last lap and 300 s
// heats and finals; members 1.. of class 0 booked race by race (member 10 r + s + 1 in race r,
// slot s), each with transponder 1000000 + member; the meeting saved to a file of its own.
// Status texts and trace lines the program shows are recorded.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Model/ClassRecord.h"
#include "Model/Meeting.h"
#include "support/FreshMeeting.h"
#include "support/RaceLengths.h"
#include "support/TempFolder.h"

class RaceDayTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        ResetAssertionReportCountForTesting();
        StatusMessageHook::Install([this](const std::string& text) {
            std::lock_guard<std::mutex> lock(m_statusLock);
            m_status.push_back(text);
        });
    }
    void TearDown() override
    {
        StatusMessageHook::Install(nullptr);
        Meeting::SetPersonalBestsHook(nullptr);
        Meeting::SetChampionshipLoadedQuery(nullptr);
        Meeting::SetMeetingEndRunner(nullptr);
        EXPECT_EQ(0, GetAssertionReportCount());
        FreshMeetingTest::TearDown();
    }

    static uint32_t Transponder(int member) { return 1000000u + static_cast<uint32_t>(member); }
    static int Member(int race, int slot) { return 10 * race + slot + 1; }

    void MakeMeeting(int races, int cars, uint8_t practice, uint8_t qualifying, uint8_t finals, uint8_t startType = 0,
                     RaceDuration length = Seconds(300))
    {
        ClassRecord& record = meeting.GetClass(0);
        record.SetRaceGap(45);
        record.SetMinLap(5);
        record.SetLastLap(30);
        record.SetStartType(startType);
        record.SetHeatLength(length);
        record.SetFinalALength(length);
        record.SetFinalBLength(length);
        record.SetFinalCLength(length);
        record.SetOtherFinalLength(length);
        for (int race = 0; race < races; ++race)
            for (int slot = 0; slot < cars; ++slot) {
                int member = Member(race, slot);
                AddMember(static_cast<uint16_t>(member), ("Driver " + std::to_string(member)).c_str(), 0, 50,
                          Transponder(member));
                Book(static_cast<uint16_t>(member), static_cast<uint8_t>(race), static_cast<uint8_t>(slot));
            }
        meeting.SetPracticeRounds(practice);
        meeting.SetQualifyingRounds(qualifying);
        meeting.SetFinalRounds(finals);
        meeting.SetCurrentRoundTypeOnly(practice ? ePracticeRound : eQualifyingRound);
        meeting.SetCurrentRaceAndRoundUnchecked(0, 0);
        meeting.SaveAs(MeetingFile().c_str());
    }
    std::string MeetingFile() const { return files.File("day.kmt"); }

    std::vector<std::string> Status()
    {
        std::lock_guard<std::mutex> lock(m_statusLock);
        return m_status;
    }

    TempFolder files;

private:
    std::mutex m_statusLock;
    std::vector<std::string> m_status;
};
