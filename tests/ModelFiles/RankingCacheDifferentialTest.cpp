// Kept rankings against sorting every time: one random race day is played twice, once with
// every ranking sorted afresh and once with rankings kept between calls. Between the standings
// asked for, results, drivers, races, archive members, classes and rules change at random, and
// now and then the whole meeting is built again (so new drivers may take old ones' addresses).
// Every answer, and everything the rankings leave on every driver, must be the same.
#include "MeetingFilesSupport.h"

#include <random>
#include <sstream>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Builds with the address or thread sanitizer run far slower, so they play fewer days: 12 days of
// 400 steps played twice are 9600 steps, against 48000 with 60 days.
constexpr int cDays = 12;
#else
constexpr int cDays = 60;
#endif
constexpr int cStepsPerDay = 400;
constexpr uint16_t cMembers = 14;

// Writes all that a ranking may leave on a driver as text, so that two plays can be compared with
// a plain string comparison and a failure shows which value differs. A value left out here would
// go unchecked in all tests of this fixture.
std::string DescribeDriver(const Driver& driver)
{
    std::ostringstream text;
    BasicResult overall = driver.GetOverallResult();
    text << driver.GetMemberNo() << ": overall " << overall.GetLaps() << "/" << overall.GetTime() << "/"
         << overall.GetFastestLap() << " improved " << driver.HasImproved() << " consec "
         << driver.GetBestConsecLapsTime() << " marks";
    // All rounds a meeting can have are read, not just those this one holds, so a mark left on an
    // unused round shows too. The cast prints the mark as a number even if its type is a byte,
    // which a stream would print as a character.
    for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round)
        text << " " << int(driver.GetTieMark(round));
    const RoundPoints& points = driver.GetRoundPointsRecord();
    text << " points";
    // The values are written in the order they are held, so a list with the right points in
    // another order counts as a difference.
    for (uint16_t value : points.GetUnsortedPointsList())
        text << " " << value;
    text << " sorted";
    for (uint16_t value : points.GetSortedPoints())
        text << " " << value;
    // The points order is a function pointer and is compared by its address. Both plays run in one
    // process, so the same function prints the same address.
    text << " counted " << points.GetCountedTotal() << " total " << points.GetTotal() << " order "
         << reinterpret_cast<const void*>(points.GetCompareFunction());
    return text.str();
}

// Plays a random race day on the fixture's meeting and returns its trace. PlayDay() seeds the
// generator, then lets each step either Change() the meeting or Ask() it for standings. The draws
// depend on the meeting's state (how many drivers are booked, how many rounds there are), so two
// plays stay in step only while they behave alike. Once they part, later steps may differ merely
// as a result, and the first differing step is the one to look at.
class RankingCacheDifferentialTest : public MeetingFilesTest
{
protected:
    // A play with kept rankings off that is ended early by an exception would otherwise leave them
    // off.
    void TearDown() override
    {
        meeting.SetRankingCacheEnabled(true);
        MeetingFilesTest::TearDown();
    }

    // The day's trace: one line per step.
    std::vector<std::string> PlayDay(uint32_t seed, bool keepRankings)
    {
        // Seeding comes before any draw: the questions, the meeting and the steps all come from
        // this generator, so the same seed gives the same day.
        m_random.seed(seed);
        meeting.SetRankingCacheEnabled(keepRankings);
        // The day's few questions, asked again and again as the day goes on.
        m_questions.clear();
        // About two thirds of 400 steps ask, so each of the ten numbers comes up some 27 times a
        // day. That repetition is what gives rankings a chance to be kept and replayed.
        for (int i = 0; i < 10; ++i)
            m_questions.push_back(m_random());
        BuildMeeting();
        std::vector<std::string> trace;
        for (int step = 0; step < cStepsPerDay; ++step) {
            std::string line = std::to_string(step) + " ";
            try {
                // One step in three changes something, so on average two questions follow each
                // other between changes.
                line += m_random() % 3 == 0 ? Change() : Ask();
            } catch (KVTException& e) {
                // An exception is an outcome like any other: it goes into the trace, and the other
                // play must raise the same one at the same step. The line still holds just the
                // step number here, since nothing was added to it before the throw.
                line += " raised " + std::to_string(e.GetTypeCode()) + " " + e.GetMessage();
            }
            // The drivers are written after changes and failed steps as well, not only after
            // answers, so a difference is caught at the step where it arises.
            for (const auto& driver : BookedDrivers())
                line += "\n  " + DescribeDriver(*driver);
            trace.push_back(std::move(line));
        }
        return trace;
    }

    // Gives the drivers of all races, since no race is named. The list is fetched anew each time
    // because a step may book, remove or replace drivers, which would leave old pointers dangling.
    std::vector<Driver*> BookedDrivers()
    {
        std::vector<Driver*> drivers;
        meeting.GetDriversOfRace(drivers, Meeting::cNone);
        return drivers;
    }

    // Gives 0 to count - 1. The count must not be 0, as the remainder would then divide by zero;
    // callers check for an empty list or add 1 where a count may be 0.
    uint32_t Pick(uint32_t count) { return m_random() % count; }

    void RandomResult(Driver& driver, uint8_t round)
    {
        // Few values, so that ties of every kind are common.
        auto laps = static_cast<uint16_t>(Pick(5) == 0 ? 0 : 1 + Pick(3));
        LapTimeList lapTimes;
        uint32_t total = 0;
        for (uint16_t lap = 0; lap < laps; ++lap) {
            // Lap times are 20 to 22, and the flag is true for about five laps in six.
            lapTimes.emplace_back(20 + Pick(3), Pick(6) != 0);
            total += lapTimes.back().GetTime();
        }
        // The sum is rounded down to an even number, which makes equal times likelier: laps of 21,
        // 22 and 22 add up to 65 and are stored as 64, the same as 20, 22 and 22.
        uint32_t time = laps == 0 ? 0 : total - total % 2;
        // The third value, 20 or 21, is drawn by itself and need not match the lap times.
        driver.GetRaceResult(round).Set(time, laps, laps == 0 ? 0 : 20 + Pick(2), lapTimes);
    }

    // Rounds of all three kinds share one run of numbers from 0. BuildMeeting() sets between 1 and
    // 10 in all (up to 2, 5 and 3), so Pick(RoundCount()) never divides by zero.
    uint8_t RoundCount() const
    {
        return static_cast<uint8_t>(meeting.GetPracticeRounds() + meeting.GetQualifyingRounds() +
                                    meeting.GetFinalRounds());
    }

    // Draws a whole meeting from m_random. The order matters: members are added before they are
    // booked by number, and the numbers of rounds are set before results are filled in, since
    // RoundCount() decides how many each driver gets.
    void BuildMeeting()
    {
        meeting.NewMeeting(false);
        GetArchive().New();
        // Fourteen members share at most five names, so equal names occur in every meeting.
        for (uint16_t m = 1; m <= cMembers; ++m)
            AddMember(m, ("Driver " + std::to_string(Pick(5))).c_str(), static_cast<uint8_t>(Pick(3)));
        meeting.SetPracticeRounds(static_cast<uint8_t>(Pick(3)));
        // There is at least one qualifying round, while practice and finals may have none. This
        // keeps RoundCount() above 0.
        meeting.SetQualifyingRounds(static_cast<uint8_t>(1 + Pick(5)));
        meeting.SetFinalRounds(static_cast<uint8_t>(Pick(4)));
        meeting.SetRulesType(static_cast<uint8_t>(Pick(4)));
        meeting.SetQualifyingType(static_cast<uint8_t>(Pick(4)));
        meeting.SetPracticeOverallType(static_cast<uint8_t>(Pick(4)));
        // Four races share three possible ranks, so at least two races have the same one.
        for (uint8_t race = 0; race < 4; ++race)
            meeting.GetRaceEntry(race).SetFinalRank(static_cast<uint8_t>(Pick(3)));
        for (uint16_t m = 1; m <= cMembers; ++m) {
            // About one member in eight stays unbooked, which leaves Change() somebody to book
            // later.
            if (Pick(8) == 0)
                continue;
            // One driver in six gets 255 in place of a race from 0 to 3.
            Driver& driver = Book(m, Pick(6) == 0 ? 255 : static_cast<uint8_t>(Pick(4)), static_cast<uint8_t>(m));
            for (uint8_t round = 0; round < RoundCount(); ++round)
                RandomResult(driver, round);
        }
    }

    Driver& RandomDriver()
    {
        std::vector<Driver*> drivers = BookedDrivers();
        // With nobody booked, Pick(0) would divide by zero. The exception is caught in PlayDay()
        // and becomes that step's line in the trace.
        if (drivers.empty())
            throw KVTException(5);
        return *drivers[Pick(static_cast<uint32_t>(drivers.size()))];
    }

    // Makes one random change and names it for the trace. Of the 20 draws, five edit a single
    // result, and one (19, the default case) builds the meeting again. With some 133 changes in a
    // day, that is about seven new meetings.
    std::string Change()
    {
        switch (Pick(20)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: {
            Driver& driver = RandomDriver();
            auto round = static_cast<uint8_t>(Pick(RoundCount()));
            RaceResult& result = driver.GetRaceResult(round);
            // Draws 0 to 5 edit the stored result in place and 6 and 7 replace it whole. The edits
            // go straight to the result, so no call on the meeting announces them, and a kept
            // ranking must still not be given out as if nothing had changed.
            switch (Pick(8)) {
            case 0:
                result.SetLaps(static_cast<uint16_t>(Pick(4)));
                break;
            case 1:
                result.SetTime(Pick(3) * 20);
                break;
            case 2:
                result.Clear();
                break;
            case 3:
                result.SetLapCounted(static_cast<uint16_t>(Pick(3)), Pick(2) == 0);
                break;
            case 4:
                result.RestoreOriginal();
                break;
            case 5:
                result.RemoveFastestLap();
                break;
            default:
                RandomResult(driver, round);
                break;
            }
            return "result of " + std::to_string(driver.GetMemberNo()) + " round " + std::to_string(round);
        }
        case 5: {
            // A whole race's results, as the race timer stores them.
            auto race = static_cast<uint8_t>(Pick(4));
            auto round = static_cast<uint8_t>(Pick(RoundCount()));
            // The results are drawn driver by driver, so both plays must list the drivers in the
            // same order to give each the same result. A race without drivers changes nothing.
            for (Driver* driver : BookedDrivers())
                if (driver->GetRace() == race)
                    RandomResult(*driver, round);
            return "race " + std::to_string(race) + " round " + std::to_string(round);
        }
        case 6: {
            CarPosition previous;
            // The member may or may not be booked, and race 4 lies one past the four races that
            // BuildMeeting() sets up.
            uint16_t member = static_cast<uint16_t>(1 + Pick(cMembers));
            meeting.PutDriverInRace(static_cast<uint8_t>(Pick(5)), static_cast<uint8_t>(Pick(20)), member, previous);
            return "moved " + std::to_string(member);
        }
        case 7:
            RandomDriver().SetExcludeFromFinals(Pick(2) == 0);
            return "exclude";
        case 8:
            RandomDriver().SetHeatRace(static_cast<uint8_t>(Pick(4)));
            return "heat race";
        case 9:
            // The class is changed on the archive member, not on the driver, so this reaches a
            // ranking by a different road than the result edits do.
            GetArchive().GetMember(static_cast<uint16_t>(1 + Pick(cMembers))).SetClass(static_cast<uint8_t>(Pick(3)));
            return "class";
        case 10:
            meeting.SetRulesType(static_cast<uint8_t>(Pick(4)));
            return "rules";
        case 11:
            if (Pick(2) == 0)
                meeting.SetQualifyingType(static_cast<uint8_t>(Pick(4)));
            else
                meeting.SetPracticeOverallType(static_cast<uint8_t>(Pick(4)));
            return "overall type";
        case 12:
            // The range includes the full number of rounds: with five rounds the draw is 0 to 5.
            // The added 1 also keeps Pick() from dividing by zero when there are no finals.
            meeting.SetQualifyingCountRounds(static_cast<uint8_t>(Pick(meeting.GetQualifyingRounds() + 1)));
            meeting.SetFinalCountRounds(static_cast<uint8_t>(Pick(meeting.GetFinalRounds() + 1)));
            return "count rounds";
        case 13:
            meeting.SetFinalTieBreak(static_cast<uint8_t>(Pick(DriverTieBreak_Count)));
            meeting.SetFinalTieBreak2(static_cast<uint8_t>(Pick(DriverTieBreak_Count)));
            return "final tie-breaks";
        case 14:
            meeting.SetQualifyingConsecLaps(static_cast<uint8_t>(1 + Pick(3)));
            meeting.SetPracticeConsecLaps(static_cast<uint8_t>(1 + Pick(3)));
            return "consecutive laps";
        case 15:
            // Ranks go up to 3 here, one more than BuildMeeting() gives, so all four races can
            // come to have different ranks.
            meeting.GetRaceEntry(static_cast<uint8_t>(Pick(4))).SetFinalRank(static_cast<uint8_t>(Pick(4)));
            return "final rank";
        case 16: {
            static const uint8_t types[] = {ePracticeRound, eQualifyingRound, eFinalRound};
            meeting.SetCurrentRoundTypeOnly(types[Pick(3)]);
            return "round type";
        }
        case 17: {
            // Switches a member's booking: a booked one is removed, an unbooked one is booked with
            // fresh results. The last argument is 21 to 34 here, clear of the 1 to 14 that
            // BuildMeeting() passes.
            uint16_t member = static_cast<uint16_t>(1 + Pick(cMembers));
            if (meeting.IsDriverBooked(member)) {
                meeting.RemoveDriver(member);
                return "unbooked " + std::to_string(member);
            }
            Driver& driver = Book(member, static_cast<uint8_t>(Pick(4)), static_cast<uint8_t>(20 + member));
            for (uint8_t round = 0; round < RoundCount(); ++round)
                RandomResult(driver, round);
            return "booked " + std::to_string(member);
        }
        case 18:
            meeting.GetClassGroup(static_cast<uint8_t>(Pick(3))).SetCombineOnOverall(static_cast<uint8_t>(Pick(2)));
            return "combine";
        default:
            BuildMeeting();
            return "new meeting";
        }
    }

    // Keeps the order of the list, so the text is the ranking itself. It uses member numbers
    // because each play builds its own drivers, whose addresses may differ.
    static std::string Members(const std::vector<Driver*>& drivers)
    {
        std::string text;
        for (const Driver* driver : drivers)
            text += " " + std::to_string(driver->GetMemberNo());
        return text;
    }

    // Takes one draw from m_random to choose a question and all other draws from a generator
    // seeded with that question's number. The same number thus always asks for the same thing,
    // whatever has changed in the meeting meanwhile.
    std::string Ask()
    {
        // One of the day's questions: its parameters drawn from its own number.
        std::mt19937 question(m_questions[Pick(static_cast<uint32_t>(m_questions.size()))]);
        // From here on this hides the member function Pick(), so the parameters come from the
        // question and leave the day's generator alone.
        auto Pick = [&question](uint32_t count) { return question() % count; };
        static const uint8_t roundTypes[] = {ePracticeRound, eQualifyingRound, eFinalRound};
        // The round is 255 or 0 to 5, and may lie past the rounds the meeting has.
        auto round = static_cast<uint8_t>(Pick(6) == 0 ? 255 : Pick(6));
        if (Pick(3) == 0) {
            std::vector<DriverList> lists;
            meeting.GetRoundStandingsLists(roundTypes[Pick(3)], round, static_cast<uint8_t>(Pick(3)), lists);
            std::string text = "lists";
            // Titles and the split into lists are part of the answer, so the same drivers grouped
            // differently count as a difference.
            for (DriverList& list : lists)
                text += " [" + std::string(list.GetTitle()) + ":" + Members(list.GetDrivers()) + "]";
            return text;
        }
        auto type = static_cast<uint8_t>(Pick(12));
        auto race = static_cast<uint8_t>(Pick(3) == 0 ? 255 : Pick(4));
        auto classIndex = static_cast<uint8_t>(Pick(3) == 0 ? 255 : Pick(3));
        std::vector<Driver*> ranked;
        meeting.GetSortedDrivers(type, ranked, race, round, classIndex, Meeting::cNone, nullptr, Pick(2) == 0,
                                 Pick(2) == 0);
        return "ranking " + std::to_string(type) + ":" + Members(ranked);
    }

    // Drives the whole day. One draw more or less in either play would shift every later step.
    std::mt19937 m_random;
    std::vector<uint32_t> m_questions;
};

} // namespace

// Plays each day first with every ranking sorted afresh, as the reference, and then with rankings
// kept, from the same seed.
TEST_F(RankingCacheDifferentialTest, KeptRankingsAnswerAsSortingAgainDoes)
{
    // Sums the replays of all days. With 60 days more than 60 x 400 / 15 = 1600 are needed, with
    // 12 days more than 320.
    size_t replayed = 0;
    for (int day = 0; day < cDays; ++day) {
        uint32_t seed = 1000 + static_cast<uint32_t>(day);
        std::vector<std::string> expected = PlayDay(seed, false);
        // The count runs on from day to day, so only its growth during the second play is added.
        size_t before = Meeting::GetRankingCache().GetReplayCount();
        std::vector<std::string> actual = PlayDay(seed, true);
        replayed += Meeting::GetRankingCache().GetReplayCount() - before;
        ASSERT_EQ(expected.size(), actual.size());
        // The assertion ends the test at the first differing step, and its message gives the seed
        // with which that day can be played again.
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(expected[i], actual[i]) << "day " << day << ", seed " << seed;
    }
    // Rankings must be kept and replayed often, or the comparison proves little. A ranking is
    // replayed from its third request on (about one step in eleven here).
    EXPECT_GT(replayed, static_cast<size_t>(cDays * cStepsPerDay / 15));
}

// The first look at a meeting asks for each ranking once: nothing is kept then. The second
// request keeps the ranking, the third replays it, and all three leave the same on the drivers.
TEST_F(RankingCacheDifferentialTest, ARankingIsKeptOnItsSecondRequestAndReplayedFromItsThird)
{
    m_random.seed(3);
    BuildMeeting();
    // This has to follow BuildMeeting(), which draws the qualifying type at random.
    meeting.SetQualifyingType(eSortOnPoints);
    RankingCache& cache = Meeting::GetRankingCache();
    // The cache is shared by the whole program, so rankings kept by earlier tests would otherwise
    // be counted below.
    cache.Clear();
    // Sends the same request each time and reads the drivers only after it, so the text shows what
    // that request left on them.
    auto ask = [this] {
        std::vector<Driver*> ranked;
        meeting.GetSortedDrivers(eResultTypeQualifyingResults, ranked, Meeting::cNone, 0, Meeting::cNone,
                                 Meeting::cNone, nullptr, false, true);
        std::string text = Members(ranked);
        for (const Driver* driver : BookedDrivers())
            text += "\n" + DescribeDriver(*driver);
        return text;
    };
    std::string first = ask();
    EXPECT_EQ(cache.GetKeptCount(), 0u);
    std::string second = ask();
    EXPECT_EQ(cache.GetKeptCount(), 1u);
    size_t replays = cache.GetReplayCount();
    std::string third = ask();
    EXPECT_EQ(cache.GetReplayCount(), replays + 1);
    // The word is written once for each booked driver, so this makes sure that the comparisons
    // below cover at least one.
    EXPECT_NE(first.find("points"), std::string::npos);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, third);
}

// Turns a position counted from 0 into points counted from 1. The test only passes it as part of
// the settings and assigns the points itself.
uint16_t PointsFromOne(uint16_t position)
{
    return static_cast<uint16_t>(position + 1);
}

// Points are kept at half the room where all fit a byte: a ranking whose values all do, and
// one with a value past a byte (a position past 255 among all drivers), each give every
// driver back his points lists and totals exactly.
TEST_F(RankingCacheDifferentialTest, KeptPointsComeBackWhateverTheirSize)
{
    m_random.seed(5);
    BuildMeeting();
    const std::vector<Driver*> drivers = BookedDrivers();
    // With a single driver, the first would also be the last, whose points are cleared, and no
    // large value would be left to keep.
    ASSERT_GE(drivers.size(), 2u);
    RankingCache::Settings settings;
    settings.sortType = eSortOnPoints;
    settings.pointsMode = DriverSorter::ePointsAllDrivers;
    settings.query = &PointsFromOne;
    settings.compare = &CompareFewerPointsAhead;
    settings.lastRound = 2;
    ASSERT_TRUE(RankingCache::CanKeep(settings));
    // 255 is the last value that fits a byte, 256 the first that does not, and 4000 lies well past
    // it.
    for (uint16_t largest : {uint16_t{255}, uint16_t{256}, uint16_t{4000}}) {
        // A cache of its own for each size makes the kept count of 1 below belong to this size
        // alone.
        RankingCache cache;
        std::vector<std::string> expected;
        for (size_t i = 0; i < drivers.size(); ++i) {
            // The last driver has no points; the first has the largest value.
            const uint16_t unsorted[] = {largest, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)};
            const uint16_t sorted[] = {static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1), largest};
            RoundPoints& record = drivers[i]->GetRoundPointsRecord();
            // The two lists differ in length for all but the first driver. With largest 255, the
            // driver at index 1 (unless last) has 255, 1 unsorted, 1, 2, 255 sorted, 8 counted and
            // 256 in total, so a total can pass a byte while the points still fit one.
            if (i + 1 == drivers.size())
                record.Clear();
            else
                record.Assign(unsorted, i == 0 ? 3 : 2, sorted, 3, static_cast<uint16_t>(i + 7),
                              static_cast<uint16_t>(largest + i), &CompareFewerPointsAhead);
            expected.push_back(DescribeDriver(*drivers[i]));
        }
        // Asked for twice, so kept.
        for (int request = 0; request < 2; ++request) {
            // Find() fills the probe and Keep() takes it over, so each request needs a new one.
            // The drivers are passed to Keep() twice, as those to be ranked and as the ranking.
            RankingCache::Probe probe;
            cache.Find(settings, drivers, probe);
            cache.Keep(settings, drivers, std::move(probe), drivers);
        }
        ASSERT_EQ(cache.GetKeptCount(), 1u) << largest;
        // Other values are written over every record, the empty one included. Without this, the
        // comparison at the end would pass even if the replay wrote nothing back.
        for (Driver* driver : drivers) {
            const uint16_t other[] = {9, 9, 9, 9};
            // The points order is one of the ranking's inputs: left as it was.
            RoundPoints& record = driver->GetRoundPointsRecord();
            record.Assign(other, 4, other, 4, 1, 1, record.GetCompareFunction());
        }
        RankingCache::Probe probe;
        cache.Find(settings, drivers, probe);
        std::vector<Driver*> out;
        ASSERT_TRUE(cache.Replay(settings, drivers, probe, out)) << largest;
        EXPECT_EQ(out, drivers);
        for (size_t i = 0; i < drivers.size(); ++i)
            EXPECT_EQ(DescribeDriver(*drivers[i]), expected[i]) << largest << " driver " << i;
    }
}
