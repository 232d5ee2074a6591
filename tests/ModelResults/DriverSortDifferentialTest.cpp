// The ranking engine against the plain insertion sort it replaced, kept here as the reference:
// random meetings, random sorts one after another on the same drivers (so that points, marks
// and overall results left by one sort meet the next), and every figure a sort leaves compared.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Model/DriverSorter.h"
#include "Model/IDriverMeetingQueries.h"
#include "ModelResults/ModelResultsTestSupport.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers slow the code down a great deal, so these builds run far fewer cases. Some tests run
// a share of this count: a quarter of 300 is 75 lists with a repeated driver, and a tenth is 30
// series of standings.
constexpr int cCaseCount = 300;
constexpr int cLargeCaseCount = 3;
constexpr int cWrapCaseCount = 1;
// Three fields still meet each of the three result styles once, as the style is caseNo % 3.
constexpr int cPointsFieldCount = 3;
#else
constexpr int cCaseCount = 6000;
constexpr int cLargeCaseCount = 40;
constexpr int cWrapCaseCount = 3;
// Twelve fields meet each of the three result styles four times.
constexpr int cPointsFieldCount = 12;
#endif

// Returns the comparison codes the ranking uses: 1 when a is ahead, 0 when b is, 2 when level.
uint8_t HigherIsBetter(uint16_t a, uint16_t b)
{
    return a > b ? 1 : (a < b ? 0 : 2);
}
// The order that belongs to PointsFromOne, where the winner has the fewest points.
uint8_t LowerIsBetter(uint16_t a, uint16_t b)
{
    return a < b ? 1 : (a > b ? 0 : 2);
}
// Positions count from 0: the winner gets 20, position 19 gets 1, and from position 20 on it is 0.
// Without the test the subtraction would go below zero and wrap to a huge unsigned value.
uint16_t PointsFromTop(uint16_t position)
{
    return static_cast<uint16_t>(position < 20 ? 20 - position : 0);
}
// Points grow with the place, 1 for the winner, so this must go with an order in which fewer
// points lead.
uint16_t PointsFromOne(uint16_t position)
{
    return static_cast<uint16_t>(position + 1);
}
// Level points for neighbouring places, so that points ties are common.
uint16_t CoarsePoints(uint16_t position)
{
    // Positions 0 to 2 get 10, 3 to 5 get 9, and from position 30 on it is 0. The minimum keeps
    // the difference from going negative.
    return static_cast<uint16_t>(10 - std::min<uint16_t>(position / 3, 10));
}
// A different value for every place of a large field.
uint16_t PointsFromTwoThousand(uint16_t position)
{
    return static_cast<uint16_t>(position < 2000 ? 2000 - position : 0);
}
// An order in which different values can be level: only every second value counts.
uint8_t HigherPairIsBetter(uint16_t a, uint16_t b)
{
    // 8 and 9 both halve to 4 and are level, while 10 against 9 is 5 against 4 and leads. Code
    // that takes level points to be equal numbers fails under this order.
    return HigherIsBetter(static_cast<uint16_t>(a / 2), static_cast<uint16_t>(b / 2));
}

// The final rank of each race, for the finals' ranking: races 0 and 3 are A finals, 1 the B.
class FinalRanks : public IDriverMeetingQueries
{
public:
    // Races 0 and 3 share rank 0, so drivers from two races meet on points. Race 2 has rank 2, and
    // races from 4 on get 255.
    uint8_t GetRaceFinalRank(uint8_t race) const override { return race < 4 ? static_cast<uint8_t>(race % 3) : 255; }
};

// One set of settings drives both sorters, so a difference in outcome cannot come from a
// difference in input. The defaults rank round 0 alone by laps and time, without points.
struct SortSettings
{
    uint8_t sortType = eSortOnLapsAndTime;
    uint8_t tieBreak1 = DriverTieBreak_None;
    uint8_t tieBreak2 = DriverTieBreak_None;
    // When false, drivers without a result in the range are left out of the ranking, though they
    // are still compared with the others.
    bool include = true;
    uint8_t firstRound = 0;
    uint8_t lastRound = 0;
    // First round of the range used to tell whether a driver improved. It is independent of
    // firstRound.
    uint8_t stageFirstRound = 0;
    uint8_t countRounds = 0;
    uint8_t consecLapCount = 1;
    uint8_t pointsMode = DriverSorter::eNoPoints;
    // Both functions are needed to score. With either one null no points are handed out, whatever
    // the mode.
    QueryPointsForPosFunction query = nullptr;
    ComparePointsFunction compare = nullptr;

    std::string Describe() const
    {
        // The casts to int matter: a uint8_t would be written to the stream as a character.
        std::ostringstream text;
        text << "type " << int(sortType) << " tie-breaks " << int(tieBreak1) << "/" << int(tieBreak2) << " include "
             << include << " rounds " << int(firstRound) << ".." << int(lastRound) << " stage " << int(stageFirstRound)
             << " count " << int(countRounds) << " consec " << int(consecLapCount) << " points " << int(pointsMode);
        return text.str();
    }
};

// The insertion sort as it stood before rankings worked from figures taken once per sort.
class ReferenceSorter
{
public:
    // Holds the drivers by pointer and works on them directly, so points, marks and overall
    // results stay on them after the sort. The settings are copied, because scoring narrows their
    // round range.
    ReferenceSorter(std::vector<Driver*> drivers, const SortSettings& settings)
        : m_drivers(std::move(drivers)), m_s(settings)
    {
    }

    // Prepares the figures first, then inserts the drivers one at a time. The steps must keep this
    // order, because Compare reads the consecutive-lap times and points that the first two leave
    // on the drivers.
    void Sort(std::vector<Driver*>& out)
    {
        if (m_s.sortType == eSortOnBestConsecLaps)
            ComputeConsecLapsTimes();
        if (m_s.pointsMode == DriverSorter::ePointsPerRace)
            AssignPointsPerRace();
        else if (m_s.pointsMode == DriverSorter::ePointsAllDrivers)
            AssignPointsAllDrivers();
        // Scoring sorts round by round through this same method and uses up marks. Resetting
        // afterwards lets the final ranking count from the start, which matters because the marks
        // themselves are compared later.
        Driver::ResetTieCounter();
        for (Driver* driver : m_drivers) {
            // A driver who cannot be compared, such as one without a member in a sort by name,
            // drops out of the ranking while the others go on. Whatever the comparisons before the
            // exception wrote stays.
            try {
                InsertDriver(out, driver);
            } catch (const KVTException&) {
            }
        }
    }

private:
    // Puts the driver in front of the first one he is strictly ahead of. Level drivers stay in
    // list order, and so do those for whom Compare answers 0 from both sides, such as equal names.
    void InsertDriver(std::vector<Driver*>& out, Driver* driver)
    {
        if (!driver)
            return;
        // Compare writes overall results onto the drivers, so what an earlier sort left must go
        // before this one begins.
        driver->ResetOverall(m_s.firstRound, m_s.lastRound);
        // Fastest lap and consecutive laps judge improvement by their own figure. The other types,
        // points and names included, judge it by laps and time.
        uint8_t improvedType = (m_s.sortType == eSortOnFastestLap || m_s.sortType == eSortOnBestConsecLaps)
                                   ? m_s.sortType
                                   : static_cast<uint8_t>(eSortOnLapsAndTime);
        driver->UpdateImproved(m_s.stageFirstRound, m_s.lastRound, improvedType, m_s.consecLapCount);
        // Stays at the end when he is ahead of nobody, which also covers the first driver.
        size_t position = out.size();
        for (size_t i = 0; i < out.size(); ++i) {
            // Comparing has side effects: it can mark ties and set overall results on both
            // drivers. Who is compared with whom, in which order, and where the loop stops are
            // therefore part of the outcome. Swapping the operands or searching by halves would
            // leave other figures.
            if (driver->Compare(out[i], m_s.sortType, m_s.tieBreak1, m_s.tieBreak2, m_s.firstRound, m_s.lastRound,
                                m_s.countRounds) == cCompareFirstAhead) {
                position = i;
                break;
            }
        }
        // Tested after the comparisons on purpose: a driver who is left out has already been
        // compared and may have left marks on others. Moving this to the top would change those.
        // The round found is not used.
        uint8_t round = 0;
        if (m_s.include || driver->FindFirstRoundWithResult(m_s.firstRound, m_s.lastRound, round))
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(position), driver);
    }

    // Works out the time for each driver over the whole range before the first comparison reads
    // it.
    void ComputeConsecLapsTimes()
    {
        for (Driver* driver : m_drivers) {
            if (!driver)
                continue;
            // Caught per driver, so one who cannot be worked out keeps his former time and the
            // rest still get theirs.
            try {
                driver->SetBestConsecLapsTime(
                    driver->GetBestConsecutiveLapsTime(m_s.firstRound, m_s.lastRound, m_s.consecLapCount));
            } catch (const KVTException&) {
            }
        }
    }

    // Builds the sorter that ranks single rounds for points: laps and time alone, no tie-breaks,
    // so equal results stay level and share points.
    ReferenceSorter MakeScoringSorter(std::vector<Driver*> drivers) const
    {
        SortSettings scoring = m_s;
        scoring.sortType = eSortOnLapsAndTime;
        scoring.tieBreak1 = DriverTieBreak_None;
        scoring.tieBreak2 = DriverTieBreak_None;
        // Drivers without a result are kept even if the outer sort drops them, because their
        // points list must grow by one per round to stay in step with the rounds.
        scoring.include = true;
        // Stops the recursion: Sort would otherwise score again from inside its own scoring.
        scoring.pointsMode = DriverSorter::eNoPoints;
        scoring.stageFirstRound = 0;
        scoring.consecLapCount = 0;
        ReferenceSorter sorter(std::move(drivers), scoring);
        // Set on scoring sorters alone. From here a round without laps earns the points of the
        // last place.
        sorter.m_noResultGetsLastPoints = true;
        return sorter;
    }

    // Scoring appends to the list, so points left by an earlier sort must go first, or position 0
    // would no longer be the first round.
    void ClearPoints()
    {
        for (Driver* driver : m_drivers)
            if (driver)
                driver->GetRoundPointsRecord().Clear();
    }

    // Ranks each race on its own, so every race has its own winner's points. The lists are cleared
    // once for all drivers beforehand, so a driver whom no race picks up ends without points
    // instead of keeping old ones.
    void AssignPointsPerRace()
    {
        ClearPoints();
        for (uint8_t race = 0; race < Driver::cRaceCount; ++race) {
            std::vector<Driver*> kept;
            DriverFilter filter(race, 255, 255, nullptr, nullptr);
            for (Driver* driver : m_drivers) {
                if (!driver)
                    continue;
                // The filter can fail for a driver without an archive member. He is then left out
                // of this race and the others are still scored.
                try {
                    if (driver->MatchesFilter(filter))
                        kept.push_back(driver);
                } catch (const KVTException&) {
                }
            }
            // The race's sorter gets the outer range and count, and sets the counted rounds for
            // its own drivers alone. An empty race passes through without effect.
            MakeScoringSorter(kept).AssignRoundPoints(m_s.firstRound, m_s.lastRound, m_s.countRounds);
        }
    }

    void AssignPointsAllDrivers()
    {
        ClearPoints();
        // Null entries are taken out so that the scoring sorter works on real drivers.
        std::vector<Driver*> all;
        for (Driver* driver : m_drivers)
            if (driver)
                all.push_back(driver);
        MakeScoringSorter(all).AssignRoundPoints(m_s.firstRound, m_s.lastRound, m_s.countRounds);
    }

    // Ranks one round at a time and adds one points value per ranked driver. It overwrites the
    // sorter's own round range as it goes, which is why the range and count come in as parameters.
    void AssignRoundPoints(uint8_t firstRound, uint8_t lastRound, uint8_t countRounds)
    {
        if (!m_s.query || !m_s.compare)
            return;
        // An int counter, because a uint8_t could not pass a last round of 255 and the loop would
        // not end.
        for (int round = firstRound; round <= lastRound; ++round) {
            auto r = static_cast<uint8_t>(round);
            // Narrows the sort to this single round, so the marks read below come from ties in
            // this round.
            m_s.firstRound = r;
            m_s.lastRound = r;
            m_s.countRounds = 1;
            std::vector<Driver*> ranked;
            Sort(ranked);
            // These carry the points of a tied group along. With PointsFromTop and marks 7, 7, 0
            // the places get 20, 20 and 18: the second repeats the first's points, and the third
            // is paid for its real place, not the next value.
            uint16_t lastPoints = 0;
            uint8_t lastMark = 0;
            for (size_t j = 0; j < ranked.size(); ++j) {
                Driver* driver = ranked[j];
                uint16_t points = 0;
                try {
                    const RaceResult& result = driver->GetRaceResult(r);
                    if (m_noResultGetsLastPoints && result.HasNoLaps()) {
                        // Does not depend on the driver's own place: with five ranked and
                        // PointsFromTop he gets the value for position 4, which is 16. The carried
                        // points and mark are left as they were.
                        points = m_s.query(static_cast<uint16_t>(ranked.size() - 1));
                    } else {
                        uint8_t mark = driver->GetTieMark(r);
                        if (mark == 0) {
                            points = m_s.query(static_cast<uint16_t>(j));
                            lastPoints = points;
                            // An untied driver ends the group, so the same mark further down
                            // starts a new one.
                            lastMark = 0;
                        } else if (mark == lastMark) {
                            // Equality of marks is the sole test for a shared place. After the
                            // 8-bit marks have come round, two neighbouring groups with the same
                            // mark share points too, and the tested sorter must reproduce that.
                            points = lastPoints;
                        } else {
                            points = m_s.query(static_cast<uint16_t>(j));
                            lastPoints = points;
                            lastMark = mark;
                        }
                    }
                } catch (const KVTException&) {
                }
                // Outside the try block, so a round that failed adds 0 and later points keep their
                // place in the list.
                driver->GetRoundPointsRecord().AddRoundPoints(points);
            }
        }
        // Done once after the last round, when the lists are complete, as sorting and counting
        // need the points of the whole range.
        for (Driver* driver : m_drivers)
            if (driver)
                driver->SetCountRounds(countRounds, m_s.compare);
    }

    // Not owned, and entries may be null.
    std::vector<Driver*> m_drivers;
    SortSettings m_s;
    // False for the sorter the tests create, set by MakeScoringSorter for those that score rounds.
    bool m_noResultGetsLastPoints = false;
};

// The counted rounds' result as it was worked out before: the rounds in points order (then by
// result, then round order, by inserting each before the first it is strictly ahead of), and the
// first countRounds of them summed, or the last of the best among them.
BasicResult ReferenceCountedRoundsResult(const Driver& driver, uint8_t firstRound, uint8_t countRounds, bool sumMode)
{
    const RoundPoints& points = driver.GetRoundPointsRecord();
    const std::vector<uint16_t>& unsorted = points.GetUnsortedPointsList();
    // The results for the whole list are fetched before any ordering. A list that reaches past the
    // meeting's rounds therefore raises, even when the rounds that would count lie inside it.
    std::vector<const RaceResult*> results;
    for (size_t i = 0; i < unsorted.size(); ++i)
        results.push_back(&driver.GetRaceResult(static_cast<uint8_t>(firstRound + i)));
    std::vector<size_t> order;
    for (size_t i = 0; i < unsorted.size(); ++i) {
        auto at = order.begin();
        while (at != order.end()) {
            // Points come first and the race result settles level points. If both are level the
            // scan moves on, so the earlier round stays in front.
            uint8_t byPoints = points.ComparePoints(unsorted[i], unsorted[*at]);
            if (byPoints == cCompareFirstAhead ||
                (byPoints == cCompareLevel && results[i]->CompareLapsAndTime(results[*at]) == cCompareFirstAhead))
                break;
            ++at;
        }
        order.insert(at, i);
    }
    // Stays empty when no rounds count or no points are recorded.
    BasicResult answer;
    for (size_t pos = 0; pos < countRounds && pos < order.size(); ++pos) {
        const RaceResult& result = *results[order[pos]];
        if (sumMode) {
            // The second branch also takes a later round that is level with the best so far. That
            // shows in the fastest lap, which can differ between results of equal laps and time.
            answer = BasicResult::Add(answer, result);
        } else if (pos == 0 || result.CompareLapsAndTime(&answer) != cCompareSecondAhead) {
            answer.Clear();
            answer.SetValues(result.GetTime(), result.GetLaps(), result.GetFastestLap());
        }
    }
    return answer;
}

// Gives laps, time and fastest lap with slashes between, such as 20/29000/1400, so two results can
// be compared and printed as one text.
std::string DescribeResult(const BasicResult& result)
{
    return std::to_string(result.GetLaps()) + "/" + std::to_string(result.GetTime()) + "/" +
           std::to_string(result.GetFastestLap());
}

// Everything a sort leaves on a driver, as text, so that a difference reads in the failure.
std::string DescribeDriver(const Driver& driver)
{
    std::ostringstream text;
    BasicResult overall = driver.GetOverallResult();
    text << "overall " << overall.GetLaps() << "/" << overall.GetTime() << "/" << overall.GetFastestLap()
         << " improved " << driver.HasImproved() << " consec " << driver.GetBestConsecLapsTime() << " marks";
    // Covers the whole meeting and not just the sorted range, so a mark written to a round outside
    // it shows up too.
    for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round)
        text << " " << int(driver.GetTieMark(round));
    const RoundPoints& points = driver.GetRoundPointsRecord();
    std::vector<uint16_t> unsorted;
    points.GetUnsortedPoints(unsorted);
    text << " points";
    for (uint16_t value : unsorted)
        text << " " << value;
    text << " sorted";
    for (uint16_t value : points.GetSortedPoints())
        text << " " << value;
    // The function's address is included because a later sort without scoring ranks by the order
    // stored here, so the same function must have been left behind and not merely an equivalent
    // one.
    text << " counted " << points.GetCountedTotal() << " total " << points.GetTotal() << " function "
         << reinterpret_cast<const void*>(points.GetCompareFunction());
    return text.str();
}

// Holds the random sources. A fixture object is made anew for each test, so the sequences start
// again from their fixed seeds and a test draws the same cases whether it runs alone or with
// others.
class DriverSortDifferentialTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearArchive(); }
    void TearDown() override { ClearArchive(); }

    // Results from few values, so that ties of every kind are common.
    void MakeMeeting(std::vector<Driver>& drivers)
    {
        // Members are numbered from 1 in each meeting, so those of the previous one must go first.
        ClearArchive();
        drivers.clear();
        size_t count = 1 + m_random() % 30;
        uint8_t rounds = static_cast<uint8_t>(1 + m_random() % cMaxNoOfMeetingRounds);
        for (size_t i = 0; i < count; ++i) {
            auto number = static_cast<uint16_t>(i + 1);
            // Now and then a driver whose member is missing, whom filters and names cannot test.
            if (m_random() % 25 != 0)
                AddArchiveMember(number, ("Driver " + std::to_string(m_random() % 8)).c_str(),
                                 static_cast<uint8_t>(m_random() % 3), static_cast<uint8_t>(m_random() % 3),
                                 static_cast<uint8_t>(m_random() % 4));
            // One driver in eight is in no race and is passed over by scoring per race. The rest
            // share races 0 to 2.
            uint8_t race = m_random() % 8 == 0 ? Driver::cNoRace : static_cast<uint8_t>(m_random() % 3);
            drivers.emplace_back(static_cast<int16_t>(number), false, race, static_cast<uint8_t>(m_random() % 6), 0);
            for (uint8_t round = 0; round < rounds; ++round) {
                // One round in five has no laps. The others have 1 to 3 laps and four possible
                // times, 0 included, so there are laps without a time as well.
                auto laps = static_cast<uint16_t>(m_random() % 5 == 0 ? 0 : 1 + m_random() % 3);
                uint32_t time = laps == 0 ? 0 : static_cast<uint32_t>(m_random() % 4) * 100;
                LapTimeList lapTimes;
                // One lap time for each lap, 20 to 22, so runs of consecutive laps tie often too.
                for (uint16_t lap = 0; lap < laps; ++lap)
                    lapTimes.emplace_back(static_cast<uint32_t>(20 + m_random() % 3), 1);
                // Drawn apart from the lap times, so a sort by fastest lap and one by consecutive
                // laps can disagree.
                uint32_t fastest = laps == 0 ? 0 : static_cast<uint32_t>(m_random() % 3) * 10;
                drivers.back().GetRaceResult(round).Set(time, laps, fastest, lapTimes);
            }
        }
    }

    // Draws one sort at random, odd ones included: a count of 0, counts beyond the range, and
    // ranges that run backwards or past the meeting.
    SortSettings RandomSettings()
    {
        // Repeated entries set the odds: of twelve, three are points and two are laps and time.
        static const uint8_t types[] = {eSortOnLapsAndTime, eSortOnLapsAndTime, eSortOnPoints,         eSortOnPoints,
                                        eSortOnPoints,      eSortOnFastestLap,  eSortOnBestConsecLaps, eSortNone,
                                        eSortOnName,        eSortOnCarNo,       eSortOnClass,          eSortOnFormula};
        SortSettings s;
        s.sortType = types[m_random() % std::size(types)];
        s.tieBreak1 = static_cast<uint8_t>(m_random() % DriverTieBreak_Count);
        s.tieBreak2 = static_cast<uint8_t>(m_random() % DriverTieBreak_Count);
        s.include = m_random() % 2 == 0;
        s.firstRound = static_cast<uint8_t>(m_random() % 12 == 0 ? 40 + m_random() % 15 : m_random() % 10);
        // Drawn without regard to the first round one time in twelve, so a range such as 54..45,
        // with no rounds in it, can occur. Otherwise the range spans 1 to 12 rounds.
        s.lastRound =
            static_cast<uint8_t>(m_random() % 12 == 0 ? 45 + m_random() % 10 : s.firstRound + m_random() % 12);
        s.stageFirstRound = static_cast<uint8_t>(m_random() % 12);
        // 0 to 13, so that at times nothing counts and at times more rounds are asked for than the
        // range has.
        s.countRounds = static_cast<uint8_t>(m_random() % 14);
        s.consecLapCount = static_cast<uint8_t>(1 + m_random() % 3);
        s.pointsMode = static_cast<uint8_t>(m_random() % 3);
        // A points sort without scoring ranks by whatever points the sort before left. That is
        // worth testing, but half of these cases are turned into scored ones.
        if (s.sortType == eSortOnPoints && s.pointsMode == DriverSorter::eNoPoints && m_random() % 2 == 0)
            s.pointsMode = DriverSorter::ePointsAllDrivers;
        static const QueryPointsForPosFunction queries[] = {&PointsFromTop, &PointsFromOne, &CoarsePoints};
        s.query = queries[m_random() % std::size(queries)];
        // The rules' own orders take other paths than an order only known by calling it. Drawn
        // apart, so that the cases drawn from the main sequence stay as they were.
        bool rulesOrder = m_orderRandom() % 2 == 0;
        // The order must fit the points: PointsFromOne gives the winner the fewest, the other two
        // the most. Each pair of alternatives ranks alike and differs in which function is handed
        // over.
        if (s.query == &PointsFromOne)
            s.compare = rulesOrder ? &CompareFewerPointsAhead : &LowerIsBetter;
        else
            s.compare = rulesOrder ? &CompareMorePointsAhead : &HigherIsBetter;
        return s;
    }

    // The indexes 0..count-1 in a random order: the order of a list of drivers.
    std::vector<size_t> ShuffledOrder(size_t count)
    {
        std::vector<size_t> order(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), m_random);
        return order;
    }

    // Follows the given order, and an index that occurs twice yields the same driver twice. The
    // pointers hold as long as the vector does not grow.
    static std::vector<Driver*> Pointers(std::vector<Driver>& drivers, const std::vector<size_t>& order)
    {
        std::vector<Driver*> pointers;
        for (size_t index : order)
            pointers.push_back(&drivers[index]);
        return pointers;
    }

    // Runs the case on both copies; false (with the failure reported) on the first difference.
    bool RunCase(std::vector<Driver>& reference, std::vector<Driver>& tested, const SortSettings& s,
                 const std::vector<size_t>& order, int caseNo)
    {
        std::vector<Driver*> expected;
        // The two sorts work on separate copies of the drivers but share the archive and the
        // static tie counter, which the reference resets for itself.
        ReferenceSorter(Pointers(reference, order), s).Sort(expected);

        // Mirrors SortSettings field by field. A field added there has to be passed on here too,
        // or the two sides would run different sorts.
        DriverSorter sorter(Pointers(tested, order));
        sorter.SetSortType(s.sortType);
        sorter.SetTieBreak1(s.tieBreak1);
        sorter.SetTieBreak2(s.tieBreak2);
        sorter.SetIncludeDriversWithoutResults(s.include);
        sorter.SetFirstRound(s.firstRound);
        sorter.SetLastRound(s.lastRound);
        sorter.SetStageFirstRound(s.stageFirstRound);
        sorter.SetCountRounds(s.countRounds);
        sorter.SetConsecLapCount(s.consecLapCount);
        sorter.SetPointsMode(s.pointsMode, s.query, s.compare);
        std::vector<Driver*> actual;
        sorter.Sort(actual);

        // The copies lie at different addresses, so rankings are compared as positions within
        // their own vector: pointer minus start of data gives the driver's index.
        auto indexes = [](const std::vector<Driver>& drivers, const std::vector<Driver*>& ranked) {
            std::vector<size_t> result;
            for (const Driver* driver : ranked)
                result.push_back(static_cast<size_t>(driver - drivers.data()));
            return result;
        };
        std::string where = "case " + std::to_string(caseNo) + ": " + s.Describe();
        EXPECT_EQ(indexes(reference, expected), indexes(tested, actual)) << where;
        // The test is repeated because EXPECT goes on after a failure, and ASSERT cannot be used
        // in a function that returns a value.
        if (indexes(reference, expected) != indexes(tested, actual))
            return false;
        // Goes through the whole meeting and not just the ranking, so that drivers who were left
        // out are checked for what the sort wrote on them.
        for (size_t i = 0; i < reference.size(); ++i) {
            EXPECT_EQ(DescribeDriver(reference[i]), DescribeDriver(tested[i])) << where << ", driver " << i;
            if (DescribeDriver(reference[i]) != DescribeDriver(tested[i]))
                return false;
        }
        return true;
    }

    std::mt19937 m_random{20261217};
    // A separate source for one decision: drawing it from m_random would shift the draws that
    // follow and so change the other cases.
    std::mt19937 m_orderRandom{17};
};

} // namespace

TEST_F(DriverSortDifferentialTest, EverySortLeavesWhatTheInsertionSortLeaves)
{
    std::vector<Driver> reference;
    int fastPathCases = 0;
    // The inner loop advances caseNo, up to four sorts per meeting, so this one has no step of its
    // own.
    for (int caseNo = 0; caseNo < cCaseCount;) {
        std::vector<Driver> meeting;
        MakeMeeting(meeting);
        reference = meeting;
        // Both copies start from the same meeting and are then carried through the sorts side by
        // side, so what one sort leaves is input to the next.
        std::vector<Driver> tested = meeting;
        // Several sorts in a row on the same drivers, in a shuffled list order.
        for (int step = 0; step < 4 && caseNo < cCaseCount; ++step, ++caseNo) {
            std::vector<size_t> order = ShuffledOrder(meeting.size());
            // Now and then a result changes between two sorts, as a race day goes on.
            if (step > 0 && m_random() % 3 == 0) {
                // The values are drawn once and set on both copies. Drawing inside the two calls
                // would give them different results.
                size_t who = m_random() % meeting.size();
                auto round = static_cast<uint8_t>(m_random() % 12);
                auto laps = static_cast<uint16_t>(m_random() % 4);
                auto time = static_cast<uint32_t>(m_random() % 4) * 100;
                reference[who].GetRaceResult(round).Set(time, laps, time / 4, {});
                tested[who].GetRaceResult(round).Set(time, laps, time / 4, {});
            }
            SortSettings s = RandomSettings();
            // Counts the sorts with a type up to eSortOnBestConsecLaps and a range that runs
            // forwards inside the meeting.
            if (s.sortType <= eSortOnBestConsecLaps && s.firstRound <= s.lastRound &&
                s.lastRound < cMaxNoOfMeetingRounds)
                ++fastPathCases;
            // Stops at the first difference, since the copies have parted by then and later
            // failures would merely follow from it.
            ASSERT_TRUE(RunCase(reference, tested, s, order, caseNo));
        }
    }
    // Most cases must be ones the figures path ranks, or the comparison proves little.
    EXPECT_GT(fastPathCases, cCaseCount / 2);
}

TEST_F(DriverSortDifferentialTest, ADriverListedTwiceIsRankedAsTheInsertionSortRanksHim)
{
    // The faster paths take only lists of distinct drivers: one listed twice, anywhere in the
    // list, goes the insertion sort's way.
    for (int caseNo = 0; caseNo < cCaseCount / 4; ++caseNo) {
        std::vector<Driver> meeting;
        MakeMeeting(meeting);
        std::vector<Driver> reference = meeting;
        std::vector<Driver> tested = meeting;
        std::vector<size_t> order = ShuffledOrder(meeting.size());
        size_t twice = order[m_random() % order.size()];
        // The + 1 lets the second entry go at the very end as well. It can stand next to the first
        // one or far away, and a meeting of one driver becomes a list of the same driver twice.
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(m_random() % (order.size() + 1)), twice);
        ASSERT_TRUE(RunCase(reference, tested, RandomSettings(), order, caseNo));
    }
}

TEST_F(DriverSortDifferentialTest, LargeTiedFieldsOverManyRounds)
{
    // Wide ranges and many ties: the 8-bit marks wrap, and scoring draws marks in every round.
    for (int caseNo = 0; caseNo < cLargeCaseCount; ++caseNo) {
        std::vector<Driver> meeting;
        ClearArchive();
        // 60 to 119 drivers, and each round knows two results: no laps at all, or one lap in 100.
        // Nearly the whole field is therefore tied in some group every round.
        size_t count = 60 + m_random() % 60;
        for (size_t i = 0; i < count; ++i) {
            auto number = static_cast<uint16_t>(i + 1);
            // One name for everybody, so the tie-break by name finds no difference either.
            AddArchiveMember(number, "Same");
            meeting.emplace_back(static_cast<int16_t>(number), false, static_cast<uint8_t>(m_random() % 4),
                                 static_cast<uint8_t>(m_random() % 3), 0);
            for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round) {
                auto laps = static_cast<uint16_t>(m_random() % 2);
                meeting.back().GetRaceResult(round).Set(laps * 100, laps, laps * 50, {});
            }
        }
        std::vector<Driver> reference = meeting;
        std::vector<Driver> tested = meeting;
        std::vector<size_t> order(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = i;
        SortSettings s = RandomSettings();
        // Overrides the random type: even cases rank by points and odd ones by laps and time. The
        // next line alternates the two scoring modes in step, so both kinds score all the rounds.
        s.sortType = caseNo % 2 == 0 ? eSortOnPoints : eSortOnLapsAndTime;
        s.pointsMode = static_cast<uint8_t>(1 + caseNo % 2);
        s.firstRound = 0;
        s.lastRound = cMaxNoOfMeetingRounds - 1;
        s.countRounds = static_cast<uint8_t>(m_random() % 51);
        ASSERT_TRUE(RunCase(reference, tested, s, order, caseNo));
    }
}

TEST_F(DriverSortDifferentialTest, MoreThan255TiedGroupsInOneRound)
{
    // The 8-bit marks come round again within one round: two neighbouring groups can share a
    // mark, and so share points, exactly as the insertion sort has them do.
    for (int caseNo = 0; caseNo < cWrapCaseCount; ++caseNo) {
        std::vector<Driver> meeting;
        ClearArchive();
        // 700 drivers in pairs make about 350 groups in one round, more than an 8-bit mark can
        // tell apart.
        const size_t count = 700;
        for (size_t i = 0; i < count; ++i) {
            auto number = static_cast<uint16_t>(i + 1);
            AddArchiveMember(number, "Same");
            meeting.emplace_back(static_cast<int16_t>(number), false, 0, 0, 0);
            // 350 pairs, and now and then a three.
            auto value = static_cast<uint32_t>(1 + (m_random() % 20 == 0 ? m_random() % 350 : i / 2));
            // The value is used as the time on 5 laps, so drivers 0 and 1 tie on 1, drivers 2 and
            // 3 on 2, and so on. About one driver in twenty gets another pair's value, which
            // leaves his partner alone.
            meeting.back().GetRaceResult(0).Set(value, 5, value / 5, {});
        }
        std::vector<Driver> reference = meeting;
        std::vector<Driver> tested = meeting;
        std::vector<size_t> order = ShuffledOrder(count);
        // The round range keeps its default, round 0 alone, which is the one round given results
        // here.
        SortSettings s;
        s.sortType = eSortOnPoints;
        // Without the tie-break, in case 1, drivers with equal points stay level in the final
        // ranking too.
        s.tieBreak1 = static_cast<uint8_t>(caseNo == 1 ? DriverTieBreak_None : DriverTieBreak_BestPoints);
        s.countRounds = 1;
        s.pointsMode = DriverSorter::ePointsAllDrivers;
        // Each place has its own points value, so a group that wrongly shared or failed to share
        // points is seen at once.
        s.query = &PointsFromOne;
        s.compare = &LowerIsBetter;
        ASSERT_TRUE(RunCase(reference, tested, s, order, caseNo));
    }
}

TEST_F(DriverSortDifferentialTest, PointsRankingsOfLargeFields)
{
    // Fields large enough that each round is ranked by counting through the keys' bytes:
    // results alike (many ties), spread over every byte of the key (laps past 255, times past
    // 2^24, no time) or often missing; points over all drivers, per race and for the finals;
    // dropped rounds and every tie-break. Each field is ranked twice, with a correction between
    // now and then, so that kept rounds are taken again.
    FinalRanks finalRanks;
    // The finals' ranking asks this object for each race's rank, so it has to stay alive during
    // the sorts below.
    Driver::SetMeetingQueries(&finalRanks);
    const QueryPointsForPosFunction queries[] = {&PointsFromOne, &PointsFromTop, &CoarsePoints, &PointsFromTwoThousand};
    const ComparePointsFunction compares[] = {&CompareFewerPointsAhead, &CompareMorePointsAhead, &LowerIsBetter,
                                              &HigherIsBetter, &HigherPairIsBetter};
    for (int caseNo = 0; caseNo < cPointsFieldCount; ++caseNo) {
        ClearArchive();
        std::vector<Driver> meeting;
        // 256 to 415 drivers, so the field does not fall below 256.
        const size_t count = 256 + m_random() % 160;
        const int style = caseNo % 3;
        for (size_t i = 0; i < count; ++i) {
            auto number = static_cast<uint16_t>(i + 1);
            AddArchiveMember(number, ("Driver " + std::to_string(m_random() % 50)).c_str());
            // Race 4 is included on purpose: FinalRanks gives it 255, so a driver can be in a race
            // that has no final rank.
            uint8_t race = m_random() % 10 == 0 ? Driver::cNoRace : static_cast<uint8_t>(m_random() % 5);
            meeting.emplace_back(static_cast<int16_t>(number), false, race, static_cast<uint8_t>(m_random() % 12), 0);
            for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round) {
                uint16_t laps = 0;
                uint32_t time = 0;
                if (style == 0) {
                    // Three lap counts and eight times give 24 different results for at least 256
                    // drivers, so each round has large ties.
                    laps = static_cast<uint16_t>(15 + m_random() % 3);
                    time = 30000 + static_cast<uint32_t>(m_random() % 8) * 25;
                } else if (style == 1) {
                    // Laps reach 699 and so need a second byte, and times may be any 32-bit value.
                    laps = static_cast<uint16_t>(m_random() % 6 == 0 ? m_random() % 700 : m_random() % 30);
                    time = m_random() % 7 == 0 ? 0 : static_cast<uint32_t>(m_random());
                } else {
                    // Laps and time are drawn apart, so there are laps without a time and times
                    // without laps, next to ordinary and empty results.
                    laps = static_cast<uint16_t>(m_random() % 4 == 0 ? 0 : 10 + m_random() % 3);
                    time = m_random() % 3 == 0 ? 0 : 20000 + static_cast<uint32_t>(m_random() % 300);
                }
                // Dividing by laps + 1 keeps a round without laps from dividing by zero.
                meeting.back().GetRaceResult(round).Set(time, laps, time / (laps + 1), {});
            }
        }
        std::vector<Driver> reference = meeting;
        std::vector<Driver> tested = meeting;
        std::vector<size_t> order = ShuffledOrder(count);

        SortSettings s;
        // Kinds 0 and 1 score over all drivers, 2 and 3 per race, and kind 3 ranks by final rank
        // before points.
        const int kind = static_cast<int>(m_random() % 4);
        s.sortType = kind == 3 ? eSortOnFinalRankThenPoints : eSortOnPoints;
        s.pointsMode = kind >= 2 ? DriverSorter::ePointsPerRace : DriverSorter::ePointsAllDrivers;
        s.tieBreak1 = static_cast<uint8_t>(m_random() % DriverTieBreak_Count);
        s.tieBreak2 = static_cast<uint8_t>(m_random() % DriverTieBreak_Count);
        s.include = m_random() % 2 == 0;
        s.firstRound = static_cast<uint8_t>(m_random() % 20);
        // Stays within the meeting: from first round 19 the last can be anything from 19 to the
        // meeting's final round.
        s.lastRound = static_cast<uint8_t>(s.firstRound + m_random() % (cMaxNoOfMeetingRounds - s.firstRound));
        s.stageFirstRound = static_cast<uint8_t>(s.firstRound + m_random() % 4);
        // From 0 up to one more than the range has. For rounds 5 to 9 that is 0 to 6, so no
        // rounds, dropped rounds, all rounds and too many all occur.
        s.countRounds = static_cast<uint8_t>(m_random() % (s.lastRound - s.firstRound + 3));
        s.query = queries[m_random() % std::size(queries)];
        // Drawn without regard to the points function, so the last place may come out in front, as
        // with PointsFromOne and HigherIsBetter. Both sorters must still agree.
        s.compare = compares[m_random() % std::size(compares)];
        // The second pass repeats the same sort on drivers that carry the first one's figures.
        // Half the time a result inside the range has changed in between, and then that round's
        // earlier scores no longer hold.
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1 && m_random() % 2 == 0) {
                size_t who = m_random() % count;
                auto round = static_cast<uint8_t>(s.firstRound + m_random() % (s.lastRound - s.firstRound + 1));
                auto laps = static_cast<uint16_t>(m_random() % 20);
                reference[who].GetRaceResult(round).Set(40000, laps, 0, {});
                tested[who].GetRaceResult(round).Set(40000, laps, 0, {});
            }
            ASSERT_TRUE(RunCase(reference, tested, s, order, caseNo * 2 + pass));
        }
    }
    Driver::SetMeetingQueries(nullptr);
}

TEST_F(DriverSortDifferentialTest, RoundRangeFiguresAsTheRoundByRoundComparisonsHaveThem)
{
    // The figures the reference sorter above shares with the ranking engine, against their own
    // round-by-round forms. Few values, so that equal points, equal results and equal results
    // with another fastest lap are common; the rules' points orders and orders known only by
    // calling them.
    const ComparePointsFunction compares[] = {&CompareFewerPointsAhead, &CompareMorePointsAhead, &LowerIsBetter,
                                              &HigherIsBetter};
    // Counts the comparisons that gave a figure, as opposed to those where both sides raised.
    int ranges = 0;
    for (int caseNo = 0; caseNo < cCaseCount; ++caseNo) {
        Driver driver(1);
        for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round) {
            auto laps = static_cast<uint16_t>(m_random() % 4);
            auto time = static_cast<uint32_t>(m_random() % 3) * 100;
            driver.GetRaceResult(round).Set(time, laps, static_cast<uint32_t>(1 + m_random() % 3), {});
        }
        // Now and then a list that reaches past the meeting's rounds.
        auto firstRound = static_cast<uint8_t>(m_random() % 8 == 0 ? m_random() % 50 : m_random() % 10);
        // Usually the list fits between the first round and the end of the meeting. One time in
        // eight it has 0 to 51 entries whatever the first round is, so it may run past the end,
        // and the range is expected to raise.
        size_t count = m_random() % 8 == 0 ? m_random() % 52 : m_random() % (cMaxNoOfMeetingRounds - firstRound + 1);
        ComparePointsFunction compare = compares[m_random() % std::size(compares)];
        RoundPoints& points = driver.GetRoundPointsRecord();
        std::vector<uint16_t> values;
        // Points within a few values, within a few hundred (both sides of the width the rules'
        // orders count by value), or anywhere.
        const uint32_t spreads[] = {4, 240, 300, 65536};
        uint32_t spread = spreads[m_random() % std::size(spreads)];
        auto base = static_cast<uint32_t>(m_random() % 65536);
        for (size_t i = 0; i < count; ++i) {
            // The cast wraps at 16 bits: base 65535 with 3 added becomes 2, so one list can hold
            // values from both ends of the range.
            values.push_back(static_cast<uint16_t>(base + m_random() % spread));
            points.AddRoundPoints(values.back());
        }
        // Up to two more than there are points, and 0, so both ends of the counting are met.
        auto countRounds = static_cast<uint8_t>(m_random() % (count + 3));
        driver.SetCountRounds(countRounds, compare);

        // A plain insertion by the order function. Values that are not strictly ahead go behind
        // those already there, so the best come first.
        std::vector<uint16_t> sorted;
        for (uint16_t value : values) {
            auto at = sorted.begin();
            while (at != sorted.end() && compare(value, *at) != cCompareFirstAhead)
                ++at;
            sorted.insert(at, value);
        }
        // The counted total is the running total at the last counted position: for 9, 7, 4 with
        // two counted, the running totals are 9, 16, 20 and counted stays at 16. With none counted
        // it remains 0. Both sums wrap at 16 bits, as the record's are expected to.
        uint16_t counted = 0, total = 0;
        for (size_t i = 0; i < sorted.size(); ++i) {
            total = static_cast<uint16_t>(total + sorted[i]);
            if (i < countRounds)
                counted = total;
        }
        std::string where = "case " + std::to_string(caseNo);
        ASSERT_EQ(sorted, points.GetSortedPoints()) << where;
        ASSERT_EQ(counted, points.GetCountedTotal()) << where;
        ASSERT_EQ(total, points.GetTotal()) << where;

        // The best round of a range: the first of those no other round is strictly ahead of.
        for (uint8_t type : {eSortOnLapsAndTime, eSortOnFastestLap}) {
            auto from = static_cast<uint8_t>(m_random() % cMaxNoOfMeetingRounds);
            // Not before the first round and not past the meeting's last, so a range of one round
            // occurs as well.
            auto to = static_cast<uint8_t>(from + m_random() % (cMaxNoOfMeetingRounds - from));
            uint8_t best = from;
            for (int round = from; round <= to; ++round) {
                const RaceResult& result = driver.GetRaceResult(static_cast<uint8_t>(round));
                const RaceResult& sofar = driver.GetRaceResult(best);
                uint8_t answer =
                    type == eSortOnLapsAndTime ? result.CompareLapsAndTime(&sofar) : result.CompareFastestLap(&sofar);
                // Needs to be strictly ahead, so of several equal rounds the earliest is kept.
                if (answer == cCompareFirstAhead)
                    best = static_cast<uint8_t>(round);
            }
            ASSERT_EQ(int(best), int(driver.GetBestRoundNo(type, from, to, 0)))
                << "case " << caseNo << " type " << int(type) << " rounds " << int(from) << ".." << int(to);
        }

        for (bool sumMode : {false, true}) {
            std::string expected;
            std::string actual;
            // Raising is an answer like any other here: both sides must raise for the same input,
            // so it is turned into a text and compared along with the figures.
            try {
                expected = DescribeResult(ReferenceCountedRoundsResult(driver, firstRound, countRounds, sumMode));
            } catch (const InvalidValueException&) {
                expected = "raised";
            }
            try {
                actual = DescribeResult(driver.GetCountedRoundsResult(firstRound, countRounds, sumMode));
            } catch (const InvalidValueException&) {
                actual = "raised";
            }
            ASSERT_EQ(expected, actual) << where << " sum " << sumMode << " from " << int(firstRound) << " count "
                                        << int(countRounds) << " of " << count;
            ranges += expected != "raised";
        }
    }
    // Each case is asked in two modes, so this demands that more than half of the comparisons gave
    // a real figure. Otherwise the test could pass on exceptions alone.
    EXPECT_GT(ranges, cCaseCount);
}

TEST_F(DriverSortDifferentialTest, StandingsRoundAfterRoundOnTheSameDrivers)
{
    // The standings of one round after another, as a meeting's listings ask for them: the same
    // drivers in the same order, one round more each time (now and then the same round again or
    // one further), and now and then a result corrected in a round already scored or not yet.
    for (int caseNo = 0; caseNo < cCaseCount / 10; ++caseNo) {
        std::vector<Driver> meeting;
        MakeMeeting(meeting);
        std::vector<Driver> reference = meeting;
        std::vector<Driver> tested = meeting;
        std::vector<size_t> order = ShuffledOrder(meeting.size());
        SortSettings s = RandomSettings();
        // Fixes the type and scoring mode, while tie-breaks and points functions stay as drawn and
        // hold for the whole series.
        s.sortType = eSortOnPoints;
        s.pointsMode = DriverSorter::ePointsAllDrivers;
        s.firstRound = static_cast<uint8_t>(m_random() % 4);
        s.stageFirstRound = s.firstRound;
        const uint8_t countRounds = static_cast<uint8_t>(1 + m_random() % 8);
        // Has no step of its own, as the next last round is drawn at the end of the body. The
        // series covers at most 14 rounds from the first.
        for (uint8_t last = s.firstRound; last < s.firstRound + 14;) {
            s.lastRound = last;
            // Early standings cannot count more rounds than have been run: with a limit of 5 and
            // first round 2, last round 4 counts 3, and from last round 6 on it stays at 5.
            s.countRounds = std::min<uint8_t>(countRounds, static_cast<uint8_t>(last - s.firstRound + 1));
            if (m_random() % 4 == 0) {
                size_t who = m_random() % meeting.size();
                // Reaches up to 15 rounds past the first, so the correction may hit a round
                // already scored, whose kept points are then out of date, or one still to come.
                auto round = static_cast<uint8_t>(s.firstRound + m_random() % 16);
                auto laps = static_cast<uint16_t>(m_random() % 4);
                reference[who].GetRaceResult(round).Set(300, laps, 75, {});
                tested[who].GetRaceResult(round).Set(300, laps, 75, {});
            }
            ASSERT_TRUE(RunCase(reference, tested, s, order, caseNo * 100 + last));
            // One time in eight the same round is asked for again, one time in eight a round is
            // skipped, and otherwise it moves on by one. A repeat can be answered from kept
            // rounds, while a skip needs two new ones at once.
            unsigned step = m_random() % 8;
            last = static_cast<uint8_t>(last + (step == 0 ? 0 : step == 1 ? 2 : 1));
        }
    }
}
