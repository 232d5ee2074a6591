// Round counts and their limits, round numbering, the meeting position, results present and
// the running race's locks.
#include "MeetingTestSupport.h"

// The limit applies to the three counts added together, so what one setter accepts depends on the
// other two. With 10 practice and 10 final rounds, 31 qualifying rounds make 51 and are refused,
// while 30 make exactly 50 and pass.
TEST_F(MeetingTest, RoundSettersKeepTheTotalAtFifty)
{
    meeting.SetPracticeRounds(10);
    meeting.SetFinalRounds(10);
    EXPECT_EQ(TextOf([&] { meeting.SetQualifyingRounds(31); }), "Cannot have more than 50 rounds in total.");
    // A refused call must leave the old count in place, here still zero.
    EXPECT_EQ(meeting.GetQualifyingRounds(), 0);
    meeting.SetQualifyingRounds(30);
    EXPECT_EQ(meeting.GetTotalRounds(), 50);
    // The total is now 50, so replacing 10 by 11 would give 51 for finals and practice alike.
    EXPECT_EQ(TextOf([&] { meeting.SetFinalRounds(11); }), "Cannot have more than 50 rounds in total.");
    EXPECT_EQ(TextOf([&] { meeting.SetPracticeRounds(11); }), "Cannot have more than 50 rounds in total.");
    EXPECT_EQ(meeting.GetFinalRounds(), 10);
    EXPECT_EQ(meeting.GetPracticeRounds(), 10);
}

TEST_F(MeetingTest, CountedRoundsFollowTheCountRule)
{
    meeting.SetQualifyingRounds(7);
    EXPECT_EQ(meeting.GetQualifyingCountRounds(), 4);
    meeting.SetQualifyingRounds(3);
    EXPECT_EQ(meeting.GetQualifyingCountRounds(), 2);
    // Five rounds set after three are expected to count 2, where n / 2 + 1 would give 3, so the
    // finals table below cannot be reused for qualifying.
    meeting.SetQualifyingRounds(5);
    EXPECT_EQ(meeting.GetQualifyingCountRounds(), 2);

    // Indexed by n - 1 and equal to n / 2 + 1 in integer division: 1 gives 1, 3 gives 2, 6 gives
    // 4.
    const uint8_t expected[] = {1, 2, 2, 3, 3, 4};
    for (uint8_t n = 1; n <= 6; ++n) {
        meeting.SetFinalRounds(n);
        // The cast makes a failure print the round count as a number, since a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(meeting.GetFinalCountRounds(), expected[n - 1]) << int(n);
    }
}

TEST_F(MeetingTest, PracticeRoundsMoveTheMeetingBetweenPracticeAndQualifying)
{
    meeting.SetPracticeRounds(2);
    EXPECT_EQ(meeting.GetCurrentRoundType(), ePracticeRound);
    EXPECT_EQ(meeting.GetPracticeCountRounds(), 1);
    // Removing the last practice round moves the meeting on to qualifying at race 0, round 0, even
    // though no qualifying rounds have been set here.
    meeting.SetPracticeRounds(0);
    EXPECT_EQ(meeting.GetCurrentRoundType(), eQualifyingRound);
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 0);
    EXPECT_EQ(meeting.GetCurrentRound(), 0);
}

TEST_F(MeetingTest, RoundCountsCannotChangeOnceLaterStagesHaveStarted)
{
    AddMember(1, "Ann", 0);
    AddMember(2, "Bob", 0);
    meeting.SetQualifyingRounds(2);
    meeting.SetFinalRounds(1);
    Driver& ann = Book(1, 0, 0);
    // One timed result in a qualifying round is enough for the stage to count as started, and from
    // then on the practice count is frozen.
    GiveResult(ann, meeting.GetQualifyingRoundNo(0), 10, 30000);
    EXPECT_TRUE(meeting.HasQualifyingStarted());
    EXPECT_EQ(TextOf([&] { meeting.SetPracticeRounds(1); }),
              "Cannot change the number of Practice Rounds once Qualifying has started");

    Book(2, 0, 1);
    // A result in a final round freezes the qualifying count in the same way, before the meeting
    // itself is moved to the finals.
    GiveResult(meeting.GetDriver(2), meeting.GetFinalRoundNo(0), 10, 30000);
    EXPECT_EQ(TextOf([&] { meeting.SetQualifyingRounds(3); }),
              "Cannot change the number of Qualifying Rounds once Finals have started");
    // With finals as the current stage the same qualifying change is refused with code 29, and the
    // practice refusal now names both later stages.
    meeting.SetCurrentRoundType(eFinalRound);
    EXPECT_EQ(CodeOf([&] { meeting.SetQualifyingRounds(3); }), 29);
    EXPECT_EQ(TextOf([&] { meeting.SetPracticeRounds(1); }),
              "Cannot change the number of Practice Rounds once Qualifying or Finals have started");
    EXPECT_EQ(meeting.GetQualifyingRounds(), 2);
}

TEST_F(MeetingTest, RoundsBelowTheRunningRoundAreRefused)
{
    AddMember(1, "Ann", 0);
    meeting.SetQualifyingRounds(3);
    Book(1, 0, 0);
    // Rounds are numbered from zero, so this is the third of three. Cutting the count to 2 would
    // leave the running round outside the range.
    meeting.SetCurrentRaceAndRound(0, 2);
    meeting.LockCurrentRace();
    // The expected text comes from throwing the same exception with the refused count, so the test
    // does not repeat the wording that InvalidValueException puts around it.
    EXPECT_EQ(TextOf([&] { meeting.SetQualifyingRounds(2); }), TextOf([] {
                  throw InvalidValueException("number of rounds,\nbecause this is less than the current round number",
                                              2);
              }));
    // Adding rounds stays possible while a race is running; -1 stands for no exception.
    EXPECT_EQ(CodeOf([&] { meeting.SetQualifyingRounds(4); }), -1);
}

TEST_F(MeetingTest, OverallRoundNumbersCountPracticeThenQualifyingThenFinals)
{
    meeting.SetPracticeRounds(2);
    meeting.SetQualifyingRounds(4);
    meeting.SetFinalRounds(3);
    // Practice takes overall numbers 0 and 1, qualifying 2 to 5 and finals 6 to 8. Final round 2
    // is therefore 2 + 4 + 2 = 8, and GetRoundType and GetRoundNo must turn 8 back into the same
    // pair.
    EXPECT_EQ(meeting.GetOverallRoundNo(eQualifyingRound, 0), 2);
    EXPECT_EQ(meeting.GetOverallRoundNo(eFinalRound, 2), 8);
    EXPECT_EQ(meeting.GetRoundType(8), eFinalRound);
    EXPECT_EQ(meeting.GetRoundNo(8), 2);
    EXPECT_EQ(meeting.GetRoundType(1), ePracticeRound);
    // Nine is the first number past the end. The message carries 10 because it counts rounds from
    // one.
    EXPECT_EQ(TextOf([&] { meeting.GetRoundType(9); }),
              TextOf([] { throw InvalidValueException("round number", 10); }));
    EXPECT_EQ(meeting.GetLastQualifyingRoundNo(), 5);
    EXPECT_EQ(meeting.GetFirstRacingRoundNo(), 2);
    EXPECT_EQ(CodeOf([&] { meeting.GetOverallRoundNo(2, 0); }), 74);
    EXPECT_EQ(CodeOf([&] { meeting.GetRoundCount(2); }), 74);
    EXPECT_EQ(CodeOf([] { GetRoundTypeName(2); }), 74);
    // Four qualifying rounds have indexes 0 to 3, so 4 must raise; which code it raises is left
    // open.
    EXPECT_NE(CodeOf([&] { meeting.GetQualifyingRoundNo(4); }), -1);
}

TEST_F(MeetingTest, StagesWithoutRoundsHaveTheirCodes)
{
    meeting.SetPracticeRounds(2);
    // With practice rounds alone, asking for the first racing round fails with the same code as
    // asking for the first qualifying round, and finals have a code of their own.
    EXPECT_EQ(CodeOf([&] { meeting.GetFirstRacingRoundNo(); }), 57);
    EXPECT_EQ(CodeOf([&] { meeting.GetFirstQualifyingRoundNo(); }), 57);
    EXPECT_EQ(CodeOf([&] { meeting.GetLastFinalRoundNo(); }), 58);
    meeting.SetPracticeRounds(0);
    EXPECT_EQ(CodeOf([&] { meeting.GetFirstPracticeRoundNo(); }), 73);
}

TEST_F(MeetingTest, PositionSettersCheckRoundAndRace)
{
    AddMember(1, "Ann", 0);
    AddMember(2, "Bob", 1);
    meeting.SetQualifyingRounds(2);
    Book(1, 0, 0);
    Book(2, 1, 0);
    // The number of races follows from the bookings: one driver in race 0 and one in race 1 make
    // two.
    EXPECT_EQ(meeting.GetNoOfRaces(), 2);

    // Arguments are stage, race, round. Both indexes start at zero, so with two races and two
    // rounds the value 2 is the first one refused.
    EXPECT_EQ(TextOf([&] { meeting.SetPosition(eQualifyingRound, 1, 2); }), "There are only 2 rounds.");
    EXPECT_EQ(TextOf([&] { meeting.SetPosition(eQualifyingRound, 2, 0); }), "There are only 2 races.");
    // Neither refused call may have moved the position.
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 0);
    // The race is checked before the round.
    EXPECT_EQ(TextOf([&] { meeting.SetCurrentRaceAndRound(2, 5); }), "There are only 2 races.");
    meeting.SetCurrentRaceAndRound(1, 1);
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 1);
    EXPECT_EQ(meeting.GetCurrentRound(), 1);

    // Only the end-of-race progression reaches the round count: the stage is then over.
    meeting.SetCurrentRaceAndRoundUnchecked(0, 2);
    // The unchecked setter accepted round 2 of 2, and the explicit check is what reports it.
    EXPECT_EQ(TextOf([&] { meeting.CheckCurrentPosition(); }), "There are only 2 rounds.");
    // Changing the type alone keeps the round at 2, whereas SetCurrentRoundType below starts the
    // stage again at round 0.
    meeting.SetCurrentRoundTypeOnly(ePracticeRound);
    EXPECT_EQ(meeting.GetCurrentRound(), 2);
    meeting.SetCurrentRoundType(eQualifyingRound);
    EXPECT_EQ(meeting.GetCurrentRound(), 0);
}

TEST_F(MeetingTest, AnyResultsNeedsTimedLapsOrTwoCorrectedResults)
{
    RaceResult corrected1;
    corrected1.SetLaps(5);
    corrected1.SetTime(30000);
    RaceResult corrected2 = corrected1;
    RaceResult empty;
    // Laps and a time without lap data count as a corrected result, and one of those is not enough
    // for the race to have results.
    EXPECT_FALSE(Meeting::AnyResults({&corrected1, &empty}));
    EXPECT_TRUE(Meeting::AnyResults({&corrected1, &corrected2}));
    RaceResult timed;
    // A result filled through Set counts on its own, even with an empty lap list.
    timed.Set(30000, 5, 6000, LapTimeList{});
    EXPECT_TRUE(Meeting::AnyResults({&timed}));
}

TEST_F(MeetingTest, FindNextRaceToRunResumesAfterTheLastRaceWithResults)
{
    // m % 3 puts drivers 3 and 6 in race 0, 1 and 4 in race 1, and 2 and 5 in race 2.
    for (uint16_t m = 1; m <= 6; ++m)
        AddMember(m, ("Driver" + std::to_string(m)).c_str(), static_cast<uint8_t>(m % 3));
    meeting.SetQualifyingRounds(3);
    for (uint16_t m = 1; m <= 6; ++m)
        Book(m, static_cast<uint8_t>(m % 3), static_cast<uint8_t>(m / 3));

    // Both start at a value the search cannot return here, so the checks prove that the outputs
    // were written.
    uint8_t race = 9;
    uint8_t round = 9;
    meeting.FindNextRaceToRun(eQualifyingRound, race, round);
    EXPECT_EQ(race, 0);
    EXPECT_EQ(round, 0);

    // Results go into the last race of round 1 only. Round 0 stays empty, yet the search does not
    // go back to it: after race 2 of round 1 comes race 0 of round 2.
    for (uint16_t m = 1; m <= 6; ++m)
        if (meeting.GetDriver(m).GetRace() == 2)
            GiveResult(meeting.GetDriver(m), meeting.GetQualifyingRoundNo(1), 8, 30000);
    meeting.FindNextRaceToRun(eQualifyingRound, race, round);
    EXPECT_EQ(race, 0);
    EXPECT_EQ(round, 2);

    for (uint16_t m = 1; m <= 6; ++m)
        if (meeting.GetDriver(m).GetRace() == 2)
            GiveResult(meeting.GetDriver(m), meeting.GetQualifyingRoundNo(2), 8, 30000);
    meeting.FindNextRaceToRun(eQualifyingRound, race, round);
    EXPECT_EQ(round, 3); // the stage is over
}

TEST_F(MeetingTest, LockingTheCurrentRaceLocksItsClassDriversAndArchive)
{
    AddMember(1, "Ann", 0);
    AddMember(2, "Bob", 1);
    meeting.SetQualifyingRounds(1);
    Book(1, 0, 0);
    Book(2, 1, 0);
    meeting.LockCurrentRace();
    // Locking the same race twice must be harmless; the state checked below is that of a single
    // lock.
    meeting.LockCurrentRace();
    EXPECT_TRUE(meeting.IsRaceRunning());
    EXPECT_EQ(meeting.GetRunningRace(), 0);
    EXPECT_TRUE(meeting.GetClass(0).IsLocked());
    EXPECT_TRUE(meeting.GetDriver(1).IsLocked());
    // Driver 2 is booked in race 1, so the lock on race 0 must not reach him.
    EXPECT_FALSE(meeting.GetDriver(2).IsLocked());
    EXPECT_TRUE(GetArchive().IsLocked());
    // While the race runs, changing its class, removing its driver, sorting races and moving the
    // position are refused with the same code, 28.
    EXPECT_EQ(CodeOf([&] { meeting.GetClass(0).SetMinLap(5); }), 28);
    EXPECT_EQ(CodeOf([&] { meeting.RemoveDriver(1); }), 28);
    EXPECT_EQ(CodeOf([&] { meeting.SortRaces(); }), 28);
    EXPECT_EQ(CodeOf([&] { meeting.SetPosition(eQualifyingRound, 1, 0); }), 28);

    // Unlike SetPosition, SetCurrentRace is accepted while a race is running, which lets the next
    // call move the lock.
    meeting.SetCurrentRace(1);
    meeting.LockCurrentRace(); // moves the lock: exactly one race locked
    EXPECT_FALSE(meeting.GetRace(0)->IsLocked());
    EXPECT_TRUE(meeting.GetRace(1)->IsLocked());
    EXPECT_FALSE(meeting.GetClass(0).IsLocked());
    EXPECT_FALSE(meeting.GetDriver(1).IsLocked());

    meeting.UnlockRunningRace();
    EXPECT_FALSE(meeting.IsRaceRunning());
    EXPECT_FALSE(meeting.GetRace(1)->IsLocked());
    EXPECT_FALSE(GetArchive().IsLocked());
    // The call refused with 28 above now passes, so unlocking has released the class as well.
    EXPECT_EQ(CodeOf([&] { meeting.GetClass(0).SetMinLap(5); }), -1);
}

TEST_F(MeetingTest, LockingARaceWithoutAClassLocksNothing)
{
    // Nobody is booked, so the current race has no class. The call must raise without leaving a
    // half-made lock on the meeting or the archive.
    EXPECT_NE(CodeOf([&] { meeting.LockCurrentRace(); }), -1);
    EXPECT_FALSE(meeting.IsRaceRunning());
    EXPECT_FALSE(GetArchive().IsLocked());
}

TEST_F(MeetingTest, FinalSequencerFollowsItsType)
{
    // The type affects finals only; qualifying keeps the basic sequencer.
    meeting.SetFinalSequencerType(1);
    EXPECT_EQ(meeting.GetRaceSequencer(eFinalRound), &meeting.GetDetailedSequencer());
    EXPECT_EQ(meeting.GetRaceSequencer(eQualifyingRound), &meeting.GetBasicSequencer());
    // An unsupported type is not refused but stored as 0, which brings finals back to the basic
    // sequencer.
    meeting.SetFinalSequencerType(2);
    EXPECT_EQ(meeting.GetFinalSequencerType(), 0);
    EXPECT_EQ(meeting.GetRaceSequencer(eFinalRound), &meeting.GetBasicSequencer());

    RaceSequenceConfig config;
    config.SetSequencerType(1);
    config.GetSequence().AddRace(ScheduledRaceSequenceRaceId(0, 0, 0));
    meeting.SetFinalSequenceConfig(config);
    RaceSequenceConfig copy;
    // The configuration is copied into the caller's object, and the count of one shows that the
    // sequence travels with the type.
    meeting.GetFinalSequenceConfig(copy);
    EXPECT_EQ(copy.GetSequencerType(), 1);
    EXPECT_EQ(copy.GetSequence().GetCount(), 1u);
}
