#pragma once
// One entrant of the meeting: an archive member booked in, with the race and car slot they
// run in, one RaceResult per meeting round, the points per round, and the working values the
// ranking leaves on each driver (overall result, tie marks, best consecutive-laps time,
// improved flag). Name, class, formula, ability and member type come from the archive member.
// While the driver's race runs the driver is locked and refuses changes with code 28.
#include "Model/BasicResult.h"
#include "Model/DriverCompareType.h"
#include "Model/DriverFilter.h"
#include "Model/DriverTieBreak.h"
#include "Model/RaceResult.h"
#include "Model/RoundPoints.h"
#include "Model/UnknownResult.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class BinaryReader;
class BinaryWriter;
class IDriverMeetingQueries;

constexpr uint8_t cMaxNoOfMeetingRounds = 50;

class Driver
{
public:
    // 0 = a driver or one of its results changed, 1 = saved or loaded.
    using ChangeHook = void (*)(uint8_t what);
    static constexpr uint8_t cNoRace = 255;
    static constexpr uint8_t cNoSlot = 255;
    static constexpr uint8_t cRaceCount = 20;
    static constexpr uint8_t cLockedCode = 28;

    explicit Driver(int16_t memberNo = 0, bool paid = false, uint8_t race = cNoRace, uint8_t carNo = cNoSlot,
                    uint32_t meetingTransponder = 0);
    Driver(const Driver& other);
    Driver& operator=(const Driver& other) = default;
    // A meeting's drivers are megabytes, first touched as its file loads: they come from a
    // BlockPool (Foundation/BlockPool.h).
    static void* operator new(size_t size);
    static void operator delete(void* driver, size_t size) noexcept;

    void Reset();

    // Setters store a changed value and notify; an unchanged value is accepted even while locked.
    void SetMemberNo(int16_t memberNo);
    void SetPaid(bool paid);
    void SetRace(uint8_t race);
    void SetCarNo(uint8_t carNo);
    void SetExcludeFromFinals(bool exclude);
    void SetMeetingTransponder(uint32_t transponder);
    void SetHeatRace(uint8_t race);
    void SetHeatSlot(uint8_t slot);
    void SetOverallResult(uint32_t time, uint16_t laps, uint32_t fastestLap);
    void SetBestConsecLapsTime(uint32_t time) { m_bestConsecLapsTime = time; }
    void SetPredictorPos(int16_t position) { m_predictorPos = position; }
    void SetTieMark(uint8_t round, uint8_t mark);

    int16_t GetMemberNo() const { return m_memberNo; }
    bool GetPaid() const { return m_paid; }
    uint8_t GetRace() const { return m_race; }
    uint8_t GetCarNo() const { return m_carNo; }
    bool GetExcludeFromFinals() const { return m_excludeFromFinals; }
    uint32_t GetMeetingTransponder() const { return m_meetingTransponder; }
    uint8_t GetHeatRace() const { return m_heatRace; }
    uint8_t GetHeatSlot() const { return m_heatSlot; }
    // The grid slot of the final stage is the car slot saved with the heat race.
    uint8_t GetFinalGridPos() const { return m_heatSlot; }
    int16_t GetPredictorPos() const { return m_predictorPos; }
    BasicResult GetOverallResult() const { return m_overallResult; }
    uint32_t GetBestConsecLapsTime() const { return m_bestConsecLapsTime; }
    bool HasImproved() const { return m_improved; }
    bool IsLocked() const { return m_locked; }
    uint8_t GetReserved1() const { return m_reserved1; }
    uint8_t GetReserved2() const { return m_reserved2; }
    void GetRoundPoints(std::vector<uint16_t>& points) const { m_roundPoints.GetUnsortedPoints(points); }
    const RoundPoints& GetRoundPointsRecord() const { return m_roundPoints; }
    RoundPoints& GetRoundPointsRecord() { return m_roundPoints; }
    uint16_t GetCountedPoints() const { return m_roundPoints.GetCountedTotal(); }
    uint16_t GetTotalPoints() const { return m_roundPoints.GetTotal(); }
    void SetCountRounds(uint8_t countRounds, ComparePointsFunction comparePoints)
    {
        m_roundPoints.SetCountRounds(countRounds, comparePoints);
    }
    // Round 0..49; a larger round raises InvalidValueException ("round number", round + 1).
    RaceResult& GetRaceResult(uint8_t round)
    {
        CheckRound(round);
        return m_results[round];
    }
    const RaceResult& GetRaceResult(uint8_t round) const
    {
        CheckRound(round);
        return m_results[round];
    }
    uint8_t GetTieMark(uint8_t round) const;
    // The latest change stamp of any of the driver's results (RaceResult::GetChangeStamp).
    uint64_t GetLatestResultStamp() const { return m_latestResultStamp.value; }
    // Every round's rank key (BasicResult::GetRankKey), rounds 0..49. Rankings read a driver's
    // keys round after round, for every standing: here they lie together, taken again from the
    // results whenever one changed since.
    const uint64_t* GetRankKeys() const
    {
        if (m_rankKeys.stamp != m_latestResultStamp.value)
            TakeRankKeys();
        return m_rankKeys.keys;
    }
    // Asks the processor for a round's key before GetRankKeys reads it (rankings read driver
    // after driver). Round 0..49.
    void PrefetchRankKey(uint8_t round) const
    {
        __builtin_prefetch(&m_rankKeys.stamp);
        __builtin_prefetch(&m_rankKeys.keys[round]);
    }
    // Likewise every round's fastest lap.
    const uint32_t* GetRankFastestLaps() const
    {
        if (m_rankKeys.stamp != m_latestResultStamp.value)
            TakeRankKeys();
        return m_rankKeys.fastestLaps;
    }

    // Archive look-ups; a member missing from the archive raises UnknownMemberException.
    const char* GetName() const;
    uint8_t GetClass() const;
    uint8_t GetFormula() const;
    uint8_t GetMemberType() const;
    uint8_t GetAbility() const;
    // The final rank of the driver's race entry in the meeting's race table; 255 for none.
    uint8_t GetFinalRank() const;

    // Each text lives in a buffer of its own that the next call (on this thread) overwrites.
    const char* GetRaceText() const;
    const char* GetCarNoText() const;
    const char* GetHeatSlotText() const;
    const char* GetFinalGridPosText() const { return GetHeatSlotText(); }
    const char* GetPaidText() const;

    bool HasTransponder() const;
    bool UsesTransponder(uint32_t transponder) const;
    bool FindSharedTransponder(const Driver& other, uint32_t& transponder) const;

    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }

    // Rounds beyond 49 are ignored.
    void SetRaceResultFromUnknown(const UnknownResult& unknown, uint8_t round);
    void ResetOverall(uint8_t firstRound, uint8_t lastRound);
    void UpdateImproved(uint8_t stageFirstRound, uint8_t lastRound, uint8_t compareType, uint8_t lapCount);
    // The flag UpdateImproved would set, found by a sort from figures it already has.
    void SetImproved(bool improved) { m_improved = improved; }

    bool IsMemberTypeAllowed(const uint8_t allowed[DriverFilter::cMemberTypeCount]) const;
    bool MatchesFilter(const DriverFilter& filter) const;

    // Ranking: 1 this driver first, 0 the other first, 2 level (then both are marked tied in
    // every round of the range).
    uint8_t Compare(Driver* other, uint8_t compareType, uint8_t tieBreak1, uint8_t tieBreak2, uint8_t firstRound,
                    uint8_t lastRound, uint8_t countRounds);
    uint8_t CompareByTieBreak(Driver* other, uint8_t tieBreak, uint8_t firstRound, uint8_t lastRound,
                              uint8_t countRounds);
    void MarkTied(Driver* other, uint8_t firstRound, uint8_t lastRound);
    uint8_t CompareFinalRank(const Driver* other) const;
    uint8_t CompareCarNo(const Driver* other) const;
    uint8_t CompareAbility(const Driver* other) const;
    uint8_t CompareFormula(const Driver* other) const;
    // Never level: drivers of the same name keep their order.
    uint8_t CompareName(const Driver* other) const;

    // Round-range results.
    BasicResult GetTotalResult(uint8_t firstRound, uint8_t lastRound) const;
    // sumMode: the counted rounds' results added up; otherwise the best of them.
    BasicResult GetCountedRoundsResult(uint8_t firstRound, uint8_t countRounds, bool sumMode) const;
    BasicResult GetBestRoundResult(uint8_t firstRound) const;
    uint8_t GetBestRoundNo(uint8_t compareType, uint8_t firstRound, uint8_t lastRound, uint8_t lapCount) const;
    const RaceResult& GetBestRaceResult(uint8_t compareType, uint8_t firstRound, uint8_t lastRound,
                                        uint8_t lapCount) const;
    void GetSortedRaceResults(uint8_t compareType, uint8_t firstRound, uint8_t lastRound, uint8_t lapCount,
                              std::vector<const RaceResult*>& results) const;
    uint32_t GetBestConsecutiveLapsTime(uint8_t firstRound, uint8_t lastRound, uint8_t lapCount) const;
    uint32_t GetBestFastestLap(uint8_t firstRound, uint8_t lastRound) const;
    // (true, round) for the first round with laps; (false, last + 1) when none has any.
    bool FindFirstRoundWithResult(uint8_t firstRound, uint8_t lastRound, uint8_t& round) const;

    // The shared tie counter; every sort starts it at 0. A sort that finds its ties without
    // comparing pairs draws the marks itself, in the order the pairwise sort would.
    static void ResetTieCounter();
    static uint8_t NextTieMark();

    // Block: u32 count = 16 + the counts of the 50 race-result blocks (so 200 less than the
    // bytes that follow it), i16 member, u8 paid, race, car slot, two reserved bytes, u16 round
    // count 50, the 50 race-result blocks, u8 exclude from finals, u32 meeting transponder,
    // u8 heat race, u8 heat slot.
    uint32_t GetSaveSize() const;
    void Save(BinaryWriter& writer) const;
    // Code 28 while locked. Returns the stored count.
    uint32_t Load(BinaryReader& reader);

    // Counts every change of any driver's race or heat race, and every driver made, reset,
    // loaded, assigned or gone, so that lists of a race's drivers kept from before can tell
    // they still hold.
    static uint64_t GetRaceChangeCount();

    static void SetChangeHook(ChangeHook hook);
    static void EnableChangeCallbacks();
    static bool AreChangeCallbacksEnabled();
    static void SetMeetingQueries(const IDriverMeetingQueries* queries);
    void NotifyChanged() const;
    void NotifyLoaded() const;

private:
    // The results' latest stamp belongs to these results: a copied driver's results take new
    // stamps of their own, so the copy never takes the other's.
    struct LatestStamp
    {
        LatestStamp() = default;
        LatestStamp(const LatestStamp&) {}
        LatestStamp& operator=(const LatestStamp&) { return *this; }
        uint64_t value = 0;
    };

    // The keys belong to these results: a copy or an assignment takes them afresh.
    struct RankKeys
    {
        RankKeys() = default;
        RankKeys(const RankKeys&) {}
        RankKeys& operator=(const RankKeys&)
        {
            stamp = 0;
            return *this;
        }
        uint64_t stamp = 0; // the results' latest stamp when taken; 0 for none
        uint64_t keys[cMaxNoOfMeetingRounds] = {};
        uint32_t fastestLaps[cMaxNoOfMeetingRounds] = {};
        // One bit per round from newBestFrom on whose key beats every round before it from
        // there (the first best stays); newBestFrom 255 when not taken.
        uint8_t newBestFrom = 255;
        uint64_t newBest = 0;
    };

    // A driver copied, assigned or gone counts as a race change.
    struct RaceChangeCounter
    {
        RaceChangeCounter() = default;
        RaceChangeCounter(const RaceChangeCounter&) { CountRaceChange(); }
        RaceChangeCounter& operator=(const RaceChangeCounter&)
        {
            CountRaceChange();
            return *this;
        }
        ~RaceChangeCounter() { CountRaceChange(); }
    };

    static void CountRaceChange();
    void AttachResults();
    void TakeRankKeys() const;
    // Whether the last round's laps and time beat every round from the stage's first before it.
    bool IsNewBestRound(uint8_t stageFirstRound, uint8_t lastRound) const;
    void TestNotLocked() const;
    static void CheckRound(uint8_t round)
    {
        if (round >= cMaxNoOfMeetingRounds)
            RaiseBadRound(round);
    }
    [[noreturn]] static void RaiseBadRound(uint8_t round);
    static void ForwardResultChange(uint8_t what);

    int16_t m_memberNo = 0;
    bool m_paid = false;
    uint8_t m_race = cNoRace;
    uint8_t m_carNo = cNoSlot;
    uint8_t m_reserved1 = 0;
    uint8_t m_reserved2 = 0;
    LatestStamp m_latestResultStamp;
    mutable RankKeys m_rankKeys;
    RaceChangeCounter m_raceChangeCounter;
    RaceResult m_results[cMaxNoOfMeetingRounds];
    bool m_excludeFromFinals = false;
    uint32_t m_meetingTransponder = 0;
    uint8_t m_heatRace = cNoRace;
    uint8_t m_heatSlot = cNoSlot;
    int16_t m_predictorPos = -1;
    RoundPoints m_roundPoints;
    uint32_t m_bestConsecLapsTime = 0;
    BasicResult m_overallResult;
    uint8_t m_tieMarks[cMaxNoOfMeetingRounds] = {};
    bool m_improved = false;
    bool m_locked = false;
    bool m_constructing = false;
};
