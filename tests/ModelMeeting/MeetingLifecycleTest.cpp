// A new meeting's defaults, the document state and its hooks, and the meeting's own setters.
#include "MeetingTestSupport.h"
#include "support/ManualClock.h"

#include <cstring>
#include <memory>

// Pins down the meeting as a document: what a reset restores, when a change marks it modified, who
// is told, and which values its setters accept. The hooks record into the fixture's saveStates,
// where 0 means that it became modified and 1 that it was saved, and they fire on a step between
// the two states rather than on each edit. Refused setters are followed by a read of the old
// value. Several tests lock the current race first, since a running race blocks part of the
// meeting.
TEST_F(MeetingTest, ResetGivesTheDefaultsAndAnUnloadedMeeting)
{
    meeting.SetDescription("Club Day");
    meeting.SetFinalRounds(3);
    // Moves three unlike parts away from their defaults, so that the checks below can tell a reset
    // from a meeting that was never touched.
    meeting.GetClassGroup(4).AddClass(7);
    meeting.Reset(false);

    EXPECT_FALSE(meeting.IsLoaded());
    // The edits above add no 0, because the meeting was already modified; the single 1 comes from
    // the reset.
    EXPECT_EQ(saveStates, std::vector<uint8_t>({1}));
    EXPECT_STREQ(meeting.GetDescription(), "");
    EXPECT_EQ(std::strlen(meeting.GetDate()), 10u);
    EXPECT_EQ(meeting.GetCurrentRoundType(), eQualifyingRound);
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 0);
    EXPECT_EQ(meeting.GetCurrentRound(), 0);
    EXPECT_EQ(meeting.GetRulesType(), Settings::Get().GetDefaultRulesType());
    EXPECT_EQ(meeting.GetQualifyingConsecLaps(), 3);
    EXPECT_EQ(meeting.GetPracticeConsecLaps(), 3);
    EXPECT_EQ(meeting.GetFinalRounds(), 0);
    EXPECT_EQ(meeting.GetFinalCountRounds(), 0);
    EXPECT_EQ(meeting.GetStoredFinalTieBreak(), DriverTieBreak_QualifyingPos);
    EXPECT_EQ(meeting.GetStoredFinalTieBreak2(), DriverTieBreak_None);
    EXPECT_TRUE(meeting.GetPracticeRaceLengthFromClass());
    EXPECT_TRUE(meeting.GetPracticeRaceGapFromClass());
    EXPECT_TRUE(meeting.GetPracticeLastLapFromClass());
    EXPECT_TRUE(meeting.GetPracticeStartTypeFromClass());
    EXPECT_FALSE(meeting.GetPracticeRaceLength().IsSet());
    EXPECT_EQ(meeting.GetFinalSequencerType(), 0);
    EXPECT_EQ(meeting.GetRaceSequencer(eFinalRound), &meeting.GetBasicSequencer());
    // Each group must be back to its own class alone. Group 4, which also held class 7, would fail
    // here if the reset kept old members.
    for (uint8_t i = 0; i < 20; ++i) {
        const ClassGroup& group = meeting.GetClassGroup(i);
        EXPECT_EQ(group.GetClassCount(), 1);
        EXPECT_TRUE(group.ContainsClass(i));
        EXPECT_EQ(group.GetTimesFromClass(), i);
        EXPECT_EQ(group.GetRunningOrder(), i);
    }
}

TEST_F(MeetingTest, ResetDateFollowsTheRegionsDateOrder)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char ukDate[40];
    char usDate[40];
    // tm_mon counts from 0 and tm_year from 1900, so both need correcting before they can match
    // the date text.
    std::snprintf(ukDate, sizeof(ukDate), "%02i/%02i/%04i", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    std::snprintf(usDate, sizeof(usDate), "%02i/%02i/%04i", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
    meeting.Reset(false);
    EXPECT_STREQ(meeting.GetDate(), ukDate);
    Settings::Get().SetRegion(eRegionUsaCanada);
    meeting.Reset(false);
    EXPECT_STREQ(meeting.GetDate(), usDate);
}

TEST_F(MeetingTest, ResetDateIsTheClocksLocalDate)
{
    ManualClock clock;
    // The third of April reads differently in the two orders, 03/04 against 04/03. On a day such
    // as 4 April a mix-up would go unnoticed.
    clock.SetLocalNow(2025, 4, 3, 18, 30);
    meeting.Reset(false);
    EXPECT_STREQ("03/04/2025", meeting.GetDate());
    Settings::Get().SetRegion(eRegionUsaCanada);
    meeting.Reset(false);
    EXPECT_STREQ("04/03/2025", meeting.GetDate());
}

TEST_F(MeetingTest, NewMeetingIsModifiedAndTellsEveryObserverOnce)
{
    // Observers are never removed: the counts live as long as the program's meeting does, or
    // every later test's notification would write into a finished test's stack.
    auto first = std::make_shared<int>(0);
    auto second = std::make_shared<int>(0);
    // Each lambda holds its own copy of the shared pointer, which keeps the counter alive for as
    // long as the observer is registered.
    meeting.AddObserver([first] { ++*first; });
    meeting.AddObserver([second] { ++*second; });
    meeting.NewMeeting(true);
    EXPECT_TRUE(meeting.IsModified());
    EXPECT_EQ(*first, 1);
    EXPECT_EQ(*second, 1);
    // Reset hears "saved" (1), then the step to modified hears 0; the meeting was modified, so
    // the screen was asked to save first.
    EXPECT_EQ(askToSave, 1);
    EXPECT_EQ(saveStates, std::vector<uint8_t>({1, 0}));
}

TEST_F(MeetingTest, HooksHearModifyOnceAndSave)
{
    meeting.SetSaved();
    saveStates.clear();
    // Three edits follow the save, but only the first changes the state, so a single 0 is heard.
    // The next 0 would need another save in between.
    meeting.SetDescription("A");
    meeting.SetDescription("B");
    meeting.GetClass(2).SetMinLap(7); // a member's own change reaches the meeting too
    EXPECT_EQ(saveStates, std::vector<uint8_t>({0}));
    meeting.SetSaved();
    EXPECT_EQ(saveStates, std::vector<uint8_t>({0, 1}));
    meeting.GetTimetable().SetDriversPerFinal(8);
    EXPECT_TRUE(meeting.IsModified());
}

TEST_F(MeetingTest, DisabledNotificationsStillChangeTheState)
{
    meeting.SetSaved();
    saveStates.clear();
    Meeting::EnableSaveStateHook(false);
    meeting.SetDescription("Quiet");
    // The switch is static and outlives this test, so it must be turned on again for the tests
    // that count notifications.
    Meeting::EnableSaveStateHook(true);
    EXPECT_TRUE(meeting.IsModified());
    EXPECT_TRUE(saveStates.empty());
}

TEST_F(MeetingTest, NewIsRefusedWhileARaceRuns)
{
    AddMember(1, "Ann", 0);
    Book(1, 0, 0);
    meeting.LockCurrentRace();
    // The running race is checked before the screen is asked to save; the user is not asked about
    // a meeting that can't be closed anyway.
    EXPECT_EQ(CodeOf([&] { meeting.New(true); }), 28);
    EXPECT_EQ(askToSave, 0);
    EXPECT_TRUE(meeting.IsLoaded());
}

TEST_F(MeetingTest, FileNamesAreBoundedAndTheMeetingFileNameIsNoChange)
{
    meeting.SetSaved();
    // 1024 characters are the longest name accepted. One more is refused with code 21, and the
    // earlier name stays in place.
    std::string longest(1024, 'a');
    meeting.SetFileName(longest.c_str());
    EXPECT_FALSE(meeting.IsModified());
    EXPECT_EQ(CodeOf([&] { meeting.SetFileName((longest + "b").c_str()); }), 21);
    EXPECT_EQ(std::string(meeting.GetFileName()), longest);

    meeting.SetArchiveFile(longest.c_str());
    EXPECT_EQ(std::string(meeting.GetArchiveFile()), longest);
    EXPECT_TRUE(meeting.IsModified());
    EXPECT_EQ(CodeOf([&] { meeting.SetChampionshipFile((longest + "b").c_str()); }), 21);
    EXPECT_FALSE(meeting.HasChampionshipFile());
    // A null name is ignored and does not clear the old one, so the meeting still has its archive
    // file.
    meeting.SetArchiveFile(nullptr);
    EXPECT_TRUE(meeting.HasArchiveFile());
}

TEST_F(MeetingTest, SettingTheArchiveFileTakesTheArchivesRunningOrders)
{
    GetArchive().GetClass(3).SetRunningOrder(9);
    GetArchive().GetClass(5).SetRunningOrder(2);
    // The merge has to come before the archive file is set, because that call copies the running
    // orders into the groups. Group 3 then holds classes 3 and 5 with orders 9 and 2, and takes
    // the 2 of class 5.
    meeting.GetClassGroup(3).MergeFrom(meeting.GetClassGroup(5));
    meeting.SetArchiveFile("club.kar");
    EXPECT_EQ(meeting.GetClassGroup(3).GetRunningOrder(), 2); // the highest class of the group wins
    EXPECT_EQ(meeting.GetClassGroup(4).GetRunningOrder(), 4);
}

TEST_F(MeetingTest, SettersRefuseBadValuesWithTheirTexts)
{
    meeting.SetTrack(29);
    EXPECT_EQ(TextOf([&] { meeting.SetTrack(30); }), TextOf([] { throw InvalidValueException("Track Number", 30); }));
    EXPECT_EQ(meeting.GetTrackNumber(), 29);
    meeting.SetInterRoundGap(60);
    EXPECT_NE(TextOf([&] { meeting.SetInterRoundGap(61); }), "");
    EXPECT_EQ(meeting.GetInterRoundGap(), 60);

    // A practice gap is either 0 or from 45 to 7200 seconds. The loop ends on 7200, which must
    // still be there after 44 and 7201 have been refused.
    for (uint16_t gap : {0, 45, 7200})
        EXPECT_EQ(CodeOf([&] { meeting.SetPracticeRaceGap(gap); }), -1) << gap;
    EXPECT_EQ(TextOf([&] { meeting.SetPracticeRaceGap(44); }), TextOf([] { throw InvalidTimeException(44); }));
    EXPECT_NE(TextOf([&] { meeting.SetPracticeRaceGap(7201); }), "");
    EXPECT_EQ(meeting.GetPracticeRaceGap(), 7200);

    meeting.SetPracticeLastLap(120);
    EXPECT_NE(TextOf([&] { meeting.SetPracticeLastLap(121); }), "");
    EXPECT_EQ(meeting.GetPracticeLastLap(), 120);

    // Lap counts run from 1 to 100, so this tries the first value beyond each end.
    for (uint8_t laps : {0, 101}) {
        EXPECT_EQ(TextOf([&] { meeting.SetQualifyingConsecLaps(laps); }),
                  TextOf([&] { throw InvalidValueException("number of laps", laps); }));
        EXPECT_NE(TextOf([&] { meeting.SetPracticeConsecLaps(laps); }), "");
    }
    meeting.SetQualifyingConsecLaps(100);
    EXPECT_EQ(meeting.GetQualifyingConsecLaps(), 100);

    RaceDuration tooShort;
    tooShort.SetSeconds(29);
    EXPECT_NE(TextOf([&] { meeting.SetPracticeRaceLength(tooShort); }), "");
    RaceDuration fiveMinutes;
    fiveMinutes.SetSeconds(300);
    meeting.SetPracticeRaceLength(fiveMinutes);
    EXPECT_EQ(meeting.GetPracticeRaceLength().GetSeconds(), 300u);

    // The rounds that count can't exceed the rounds held, so the number of rounds is set first and
    // one more is then tried.
    meeting.SetQualifyingRounds(2);
    EXPECT_EQ(TextOf([&] { meeting.SetQualifyingCountRounds(3); }),
              TextOf([] { throw InvalidValueException("number of rounds", 3); }));
    meeting.SetFinalRounds(2);
    EXPECT_NE(TextOf([&] { meeting.SetFinalCountRounds(3); }), "");
}

TEST_F(MeetingTest, RulesTypeSetsTheFinalTieBreaks)
{
    meeting.SetRulesType(1);
    // Coming from 1, the step to 0 is a real change whatever rules type the meeting started with.
    meeting.SetRulesType(0);
    // With fewer than two final rounds the getters would hide the tie breaks chosen by the rules
    // type, so this must precede the checks.
    meeting.SetFinalRounds(2);
    EXPECT_STREQ(GetTieBreakName(meeting.GetFinalTieBreak()), "Best Points");
    EXPECT_STREQ(GetTieBreakName(meeting.GetFinalTieBreak2()), "Laps and Time (Counting Rounds)");
    meeting.SetRulesType(1);
    EXPECT_EQ(meeting.GetFinalTieBreak(), DriverTieBreak_BestPoints);
    meeting.SetRulesType(2);
    EXPECT_EQ(meeting.GetFinalTieBreak2(), DriverTieBreak_LapsAndTimeBestRound);
    meeting.SetFinalRounds(1);
    EXPECT_STREQ(GetTieBreakName(meeting.GetFinalTieBreak()), "Qualifying Pos");
    EXPECT_STREQ(GetTieBreakName(meeting.GetFinalTieBreak2()), "None");
    // Going down to one round has also overwritten the stored value; this is more than the getter
    // masking it.
    EXPECT_EQ(meeting.GetStoredFinalTieBreak(), DriverTieBreak_QualifyingPos);
}

TEST_F(MeetingTest, WithOneFinalRoundTheTieBreaksReadQualifyingPosWhateverIsStored)
{
    meeting.SetFinalTieBreak(DriverTieBreak_Countback);
    meeting.SetFinalTieBreak2(DriverTieBreak_Name);
    EXPECT_EQ(meeting.GetFinalTieBreak(), DriverTieBreak_QualifyingPos);
    EXPECT_EQ(meeting.GetFinalTieBreak2(), DriverTieBreak_None);
    // Here the getter alone substitutes the qualifying position; the Countback that was set is
    // still stored underneath.
    EXPECT_EQ(meeting.GetStoredFinalTieBreak(), DriverTieBreak_Countback);
}

TEST_F(MeetingTest, PracticeSettingsAreLockedWhileAPracticeRaceRuns)
{
    AddMember(1, "Ann", 0);
    // Practice rounds come first, so the race locked below is in practice round 0, which is what
    // makes the practice settings refuse changes with code 28.
    meeting.SetPracticeRounds(2);
    Book(1, 0, 0);
    meeting.LockCurrentRace();
    EXPECT_EQ(CodeOf([&] { meeting.SetPracticeOverallType(2); }), 28);
    EXPECT_EQ(CodeOf([&] { meeting.SetPracticeStartType(2); }), 28);
    EXPECT_EQ(CodeOf([&] { meeting.SetPracticeLastLapFromClass(false); }), 28);
    // The gap and the qualifying settings may still change.
    EXPECT_EQ(CodeOf([&] { meeting.SetPracticeRaceGap(60); }), -1);
    EXPECT_EQ(CodeOf([&] { meeting.SetQualifyingType(1); }), -1);
    EXPECT_NE(CodeOf([&] { meeting.SetPracticeRounds(0); }), -1); // round 0 is under way
    meeting.UnlockRunningRace();
    // The call refused above now succeeds, so the lock was the cause and not the value 2.
    EXPECT_EQ(CodeOf([&] { meeting.SetPracticeOverallType(2); }), -1);
}
