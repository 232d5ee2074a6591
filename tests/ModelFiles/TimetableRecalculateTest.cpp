/*
 * Checks the times that Timetable::Recalculate() works out from a meeting's rounds, race lengths
 * and gaps. Each test sets plain fields on a FakeMeeting, which answers the calculation's
 * questions from them and hands out real sequencers. The expected seconds are built from slots, a
 * slot being one race with its gap and any extra time. Two tests also compare the summary lines,
 * where the same seconds appear as times of day.
 */
#include "Foundation/KVTException.h"
#include "Model/BasicRaceSequencer.h"
#include "Model/DetailedRaceSequencer.h"
#include "Model/IRaceOrganisationMeetingQueries.h"
#include "Model/ITimetableMeetingQueries.h"
#include "Model/Timetable.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

namespace {
// The sequencers here are only asked about their kind and their sequence.
class NoRaceOrganisation : public IRaceOrganisationMeetingQueries
{
public:
    uint8_t GetNoOfRaces() const override { return 0; }
    // There is no race to return a pointer to, so a calculation that came to ask for one would
    // fail at once instead of working with made-up data.
    const RaceTableEntry* GetRace(uint8_t) const override { throw KVTException(0); }
    uint8_t FindFinalRace(uint8_t, uint8_t) const override { return 255; }
    uint8_t GetCurrentRaceNo() const override { return 255; }
    uint8_t GetCurrentRoundType() const override { return 0; }
    uint8_t GetCurrentRoundCount() const override { return 0; }
    bool HasFinalRounds() const override { return false; }
    uint8_t GetRoundCount(uint8_t) const override { return 0; }
    std::string GetRaceLabel(uint8_t, uint8_t) const override { return {}; }
    std::string GetFinalRaceLabel(uint8_t, uint8_t, bool) const override { return {}; }
    std::string GetRaceNameString(uint8_t) const override { return {}; }
    std::string GetClassGroupName(uint8_t) const override { return {}; }
    Driver& GetDriver(uint16_t) override { throw KVTException(0); }
    ArchiveMember& GetArchiveMember(uint16_t) override { throw KVTException(0); }
    uint8_t GetClassGroupOfClass(uint8_t) const override { return 0; }
};

// The defaults make a slot of 300 + 120 = 420 s. Start type 1 adds no time for the cars, while 0
// and 2 do in the stagger test.
struct RaceSetting
{
    RaceDuration length{"5m"};
    uint32_t raceGap = 120;
    uint8_t startType = 1;
    uint8_t cars = 8;
    int32_t lastLap = 0;
    int32_t minimumLap = 0;
};

class FakeMeeting : public ITimetableMeetingQueries
{
public:
    FakeMeeting() : basic(organisation), detailed(organisation) {}

    bool IsMeetingLoaded() const override { return loaded; }
    uint8_t GetNoOfRaces() const override { return races; }
    uint8_t GetNoOfHeatRaces() const override { return heatRaces; }
    uint8_t GetRoundCount(uint8_t roundType) const override { return rounds[roundType]; }
    uint8_t GetInterRoundGap() const override { return interRoundGap; }
    uint32_t GetStaggerTime() const override { return stagger; }
    RaceDuration GetRaceLength(uint8_t race, uint8_t type) const override { return Get(race, type).length; }
    uint32_t GetRaceGap(uint8_t race, uint8_t type) const override { return Get(race, type).raceGap; }
    uint8_t GetStartType(uint8_t race, uint8_t type) const override { return Get(race, type).startType; }
    uint8_t GetNoOfCars(uint8_t race, uint8_t type) const override { return Get(race, type).cars; }
    int32_t GetLastLapAllowance(uint8_t race, uint8_t type) const override { return Get(race, type).lastLap; }
    int32_t GetMinimumLap(uint8_t race, uint8_t type) const override { return Get(race, type).minimumLap; }
    RaceDuration GetPracticeRaceLength() const override { return practiceLength; }
    bool IsPracticeLengthFromClass() const override { return practiceLengthFromClass; }
    uint32_t GetPracticeRaceGap() const override { return practiceGap; }
    bool IsPracticeGapFromClass() const override { return practiceGapFromClass; }
    IRaceSequencer& GetSequencer(uint8_t type) const override
    {
        // Only the finals (type 3) can get the detailed sequencer. The cast gives both branches
        // the common base type, without which the conditional would not compile.
        return type == 3 && finalsDetailed ? static_cast<IRaceSequencer&>(detailed) : basic;
    }
    uint8_t FindRaceNo(const RaceSequenceRaceId& race) const override
    {
        // Takes the class group number as the race number. With three races, group 2 is race 2,
        // while group 9 gives 255, no race.
        return race.GetClassGroup() < races ? race.GetClassGroup() : 255;
    }

    // A setting for this very race and type wins over the one for the type.
    const RaceSetting& Get(uint8_t race, uint8_t type) const
    {
        auto found = perRace.find({race, type});
        return found != perRace.end() ? found->second : byType[type];
    }

    bool loaded = true;
    uint8_t races = 4;
    uint8_t heatRaces = 4;
    // Indexed by round type: 0 practice, 1 qualifying, 3 finals. By default there are just two
    // qualifying rounds.
    uint8_t rounds[4] = {0, 2, 0, 0};
    uint8_t interRoundGap = 10;
    // In hundredths of a second for each car, so 100 is one second.
    uint32_t stagger = 100;
    RaceSetting byType[4];
    // An entry made with [] starts from the defaults of RaceSetting, not from byType.
    std::map<std::pair<uint8_t, uint8_t>, RaceSetting> perRace;
    RaceDuration practiceLength{"4m"};
    bool practiceLengthFromClass = false;
    uint32_t practiceGap = 90;
    bool practiceGapFromClass = false;
    bool finalsDetailed = false;
    // Must stay declared above the sequencers: members are built in this order, and both
    // sequencers are constructed with it.
    NoRaceOrganisation organisation;
    // Mutable because GetSequencer() is const but returns a reference that can be changed.
    mutable BasicRaceSequencer basic;
    mutable DetailedRaceSequencer detailed;
};

std::vector<std::string> Summary(const Timetable& timetable, const FakeMeeting& meeting)
{
    std::list<std::string> lines;
    timetable.GetSummaryLines(meeting, lines);
    return {lines.begin(), lines.end()};
}
} // namespace

TEST(TimetableRecalculate, TwoQualifyingRoundsWithRoundGap)
{
    FakeMeeting meeting; // 4 heats of 5m + 120 s gap = 420 s slots
    Timetable timetable;
    timetable.SetQualifyingRoundGap(TimetableDuration(600));
    timetable.Recalculate(meeting);

    // Four slots of 420 s are 1680 s. The round gap of 600 s takes the place of the last race gap
    // of 120 s, which gives 2160 s.
    EXPECT_EQ(timetable.GetQualifyingRoundLength().GetSeconds(), 1680 + 600 - 120);
    EXPECT_EQ(timetable.GetQualifyingStart().GetSeconds(), 32400);
    // Only the first round is followed by a round gap: 2160 + 1680 = 3840 s, so racing that starts
    // at 9:00 ends at 10:04.
    EXPECT_EQ(timetable.GetQualifyingEnd().GetSeconds(), 32400 + 3840);
    EXPECT_EQ(timetable.GetFinishTime().GetSeconds(), 32400 + 3840);
    EXPECT_EQ(Summary(timetable, meeting), (std::vector<std::string>{"9:00: Qualifying:", "  - 2 rounds, 10m round gap",
                                                                     "  - 2m race gap", "", "10:04: Racing Finishes"}));
}

TEST(TimetableRecalculate, PracticeQualifyingAndDetailedFinals)
{
    FakeMeeting meeting;
    meeting.rounds[0] = 3;
    meeting.rounds[1] = 1;
    meeting.rounds[3] = 2;
    meeting.races = 3;
    meeting.heatRaces = 2;
    meeting.byType[0].length = RaceDuration("4m");
    meeting.byType[0].raceGap = 60; // slot 300
    meeting.byType[3].length = RaceDuration("10m");
    meeting.byType[3].raceGap = 180; // slot 780
    meeting.byType[3].lastLap = 30;
    // 600 + 180 + 30 - 10 = 800: the last lap allowance is added and the minimum lap taken off.
    meeting.byType[3].minimumLap = 10; // slot 800
    meeting.finalsDetailed = true;
    // Two legs of final 0, one of final 2, one entry without a race.
    for (uint8_t race : {0, 0, 2, 9})
        meeting.detailed.GetSequence().AddRace(ScheduledRaceSequenceRaceId(race, 0, 0));

    Timetable timetable;
    timetable.SetStartTime(TimetableTime(8 * 3600));
    timetable.Recalculate(meeting);
    // Practice: default gap 10m, round 600 s; 3 x 600 + 2 x (600 - 60) = 2880.
    EXPECT_EQ(timetable.GetPracticeRoundLength().GetSeconds(), 600 + 600 - 60);
    EXPECT_EQ(timetable.GetPracticeEnd().GetSeconds(), 28800 + 2880);
    // One qualifying round: the gap is the race gap; 2 x 420.
    EXPECT_EQ(timetable.GetQualifyingStart().GetSeconds(), 28800 + 2880 + 300);
    // A break of 300 s comes before qualifying, and one of 600 s before the finals.
    EXPECT_EQ(timetable.GetQualifyingEnd().GetSeconds(), 28800 + 2880 + 300 + 840);
    // Finals: the sequence's three races with a race, 3 x 800.
    EXPECT_EQ(timetable.GetFinalsStart().GetSeconds(), 28800 + 2880 + 300 + 840 + 600);
    // The sequence sets the length of the finals: its three races take 2400 s in all, not once for
    // each of the two final rounds.
    EXPECT_EQ(timetable.GetFinishTime().GetSeconds(), 28800 + 2880 + 300 + 840 + 600 + 2400);
    EXPECT_EQ(timetable.GetFinalsRoundLength().GetSeconds(), 3 * 800 + 180 - 180);

    // 8:00 and 48 minutes of practice and a 5 minute break give 8:53. 14 minutes of qualifying and
    // a 10 minute break give 9:17, and 40 minutes of finals give 9:57.
    EXPECT_EQ(
        Summary(timetable, meeting),
        (std::vector<std::string>{"8:00: Practice:", "  - 3 rounds, 10m round gap", "  - 4m heats, 1m30s race gap", "",
                                  "5m break", "", "8:53: Qualifying:", "  - 1 rounds", "  - 2m race gap", "",
                                  "10m break", "", "9:17: Finals:", "  - 2 rounds", "", "9:57: Racing Finishes"}));
}

TEST(TimetableRecalculate, StaggeredStartsAreCountedInWholeHundredths)
{
    FakeMeeting meeting;
    meeting.rounds[1] = 1;
    meeting.heatRaces = 1;
    meeting.races = 1;
    meeting.byType[1].startType = 0;
    meeting.byType[1].cars = 20;
    meeting.stagger = 115; // 1.15 s x 20 cars = 23 s exactly
    Timetable timetable;
    timetable.Recalculate(meeting);
    // 20 x 115 is 2300 hundredths, which divides into 23 s with nothing lost.
    EXPECT_EQ(timetable.GetQualifyingEnd().GetSeconds(), 32400 + 300 + 120 + 23);

    meeting.byType[1].startType = 2;
    meeting.byType[1].cars = 7; // 8.05 s truncated
    timetable.Recalculate(meeting);
    // 7 x 115 is 805 hundredths, and the remaining 5 are dropped.
    EXPECT_EQ(timetable.GetQualifyingEnd().GetSeconds(), 32400 + 300 + 120 + 8);
}

TEST(TimetableRecalculate, RefusalsLeaveTheLastCalculation)
{
    FakeMeeting meeting;
    Timetable timetable;
    timetable.Recalculate(meeting);
    int32_t finish = timetable.GetFinishTime().GetSeconds();

    // One race of the four measured in laps is enough for a refusal, since laps give no length in
    // time.
    meeting.perRace[{2, 1}].length = RaceDuration("12 laps");
    try {
        timetable.Recalculate(meeting);
        // By default FAIL() records the failure and returns from the test instead of throwing, so
        // the catch below cannot hide it.
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetMessage(), "Cannot generate a timetable with a race duration in laps");
    }
    // The refused calculation must not have stored part of its work, so the finish is still that
    // of the first call.
    EXPECT_EQ(timetable.GetFinishTime().GetSeconds(), finish);

    meeting.races = 0;
    try {
        timetable.Recalculate(meeting);
        FAIL();
    } catch (KVTException& e) {
        EXPECT_EQ(e.GetTypeCode(), 9);
    }
    meeting.loaded = false;
    EXPECT_THROW(timetable.Recalculate(meeting), NoMeetingException);
    EXPECT_EQ(timetable.GetFinishTime().GetSeconds(), finish);
}
