/*
 * Builds drivers with known values and checks their fields, saved blocks, filters, transponders,
 * final rank and ranking data against numbers worked out by hand or by a second route. The hook,
 * the meeting source, the callback flag and the archive are shared by all drivers, so the fixture
 * installs the hook on an empty archive before a test and detaches hook and meeting afterwards.
 * The recorder appends hook codes to one vector, which a test clears just before the step it wants
 * to observe. The block tests save to bytes, compare or edit them, and load them into a fresh
 * driver.
 */
#include <gtest/gtest.h>

#include "Model/Driver.h"
#include "Model/IDriverMeetingQueries.h"
#include "ModelResults/ModelResultsTestSupport.h"

#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

// The hook is a plain function address, so its record has to live where a free function can reach
// it.
std::vector<uint8_t> g_driverHookCalls;

void RecordDriverHook(uint8_t what)
{
    g_driverHookCalls.push_back(what);
}

// Gives rank 1 to race index 2 and 255 to other races, so a test can tell which race the driver
// asked about.
class FakeMeeting : public IDriverMeetingQueries
{
public:
    uint8_t GetRaceFinalRank(uint8_t race) const override { return race == 2 ? 1 : 255; }
};

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The archive outlives a single test; members added by an earlier one would otherwise
        // still be found by number.
        ClearArchive();
        g_driverHookCalls.clear();
        Driver::SetChangeHook(&RecordDriverHook);
    }
    void TearDown() override
    {
        Driver::SetChangeHook(nullptr);
        // The meeting a test hands over is a local object, already destroyed by now. Dropping the
        // pointer keeps the next test from reaching it.
        Driver::SetMeetingQueries(nullptr);
        ClearArchive();
    }
};

// Passes when the action throws a KVTException with code 28. The code is compared so that another
// refusal of the same class does not pass for a lock, and an exception of a different class
// escapes and fails the calling test.
void ExpectLockedRefusal(const std::function<void()>& action)
{
    try {
        action();
        ADD_FAILURE() << "no refusal";
    } catch (const KVTException& error) {
        EXPECT_EQ(error.GetTypeCode(), 28);
    }
}

} // namespace

TEST_F(DriverTest, ConstructionAndRaceMapping)
{
    Driver driver(12, true, 3, 4, 1234567);
    EXPECT_EQ(driver.GetMemberNo(), 12);
    EXPECT_TRUE(driver.GetPaid());
    EXPECT_EQ(driver.GetRace(), 3);
    EXPECT_EQ(driver.GetCarNo(), 4);
    // A heat race that was not given starts as 255, the value for none.
    EXPECT_EQ(driver.GetHeatRace(), 255);
    EXPECT_EQ(driver.GetPredictorPos(), -1);
    // Race and car are stored from zero and shown from one: race 3 reads "4" and car 4 reads "5".
    EXPECT_STREQ(driver.GetRaceText(), "4");
    EXPECT_STREQ(driver.GetCarNoText(), "5");
    EXPECT_STREQ(driver.GetHeatSlotText(), "");
    EXPECT_STREQ(driver.GetPaidText(), "Paid");
    // An index out of range is not refused but stored as 255, which also empties the text.
    driver.SetRace(25);
    EXPECT_EQ(driver.GetRace(), 255);
    EXPECT_STREQ(driver.GetRaceText(), "");
    driver.SetHeatRace(20);
    EXPECT_EQ(driver.GetHeatRace(), 255);
}

TEST_F(DriverTest, LockedDriverRefusesChangesButAcceptsUnchangedValues)
{
    Driver driver(12, false, 3, 4, 0);
    driver.Lock();
    // Setting the value already held must pass, so the lock alone is no ground for refusal; the
    // values have to be compared as well.
    EXPECT_NO_THROW(driver.SetRace(3));
    EXPECT_NO_THROW(driver.SetCarNo(4));
    EXPECT_NO_THROW(driver.SetMemberNo(12));
    ExpectLockedRefusal([&] { driver.SetRace(5); });
    ExpectLockedRefusal([&] { driver.SetCarNo(7); });
    ExpectLockedRefusal([&] { driver.SetMemberNo(13); });
    // The block is well formed, which leaves the lock as the reason for Load to fail.
    std::vector<uint8_t> bytes = SaveToBytes(Driver(1, false, 0, 0, 0));
    BinaryReader reader = ReaderOf(bytes);
    ExpectLockedRefusal([&] { driver.Load(reader); });
    // The refusal comes before the first byte is read, so the reader still stands at the start of
    // the block.
    EXPECT_EQ(reader.GetPosition(), 0u);
    EXPECT_EQ(driver.GetRace(), 3);
    EXPECT_EQ(driver.GetCarNo(), 4);
    EXPECT_EQ(driver.GetMemberNo(), 12);
    driver.SetPaid(true); // not a race-day field
    // The same race 5 that was refused above is accepted once the lock is off.
    driver.Unlock();
    driver.SetRace(5);
    EXPECT_EQ(driver.GetRace(), 5);
}

TEST_F(DriverTest, RoundNumbersOutsideTheMeetingAreRefused)
{
    Driver driver;
    try {
        // Rounds are indexed 0 to 49, but the message counts from one, so index 50 is reported as
        // 51.
        driver.GetRaceResult(50);
        FAIL() << "no exception";
    } catch (InvalidValueException& error) {
        EXPECT_EQ(error.GetMessage(), "51 is not a valid round number.");
    }
    EXPECT_THROW(driver.GetTieMark(50), InvalidValueException);
    EXPECT_THROW(driver.SetTieMark(60, 1), InvalidValueException);
    EXPECT_NO_THROW(driver.GetRaceResult(49));
}

TEST_F(DriverTest, ChangeHookFollowsTheEnableFlag)
{
    // The flag belongs to the class and the fixture does not set it, so a test that counts calls
    // turns it on itself.
    Driver::EnableChangeCallbacks();
    Driver driver(5, true, 0, 0, 0); // building a driver is no change
    EXPECT_TRUE(g_driverHookCalls.empty());
    // The first call turns true into false and reports code 0; the second finds nothing to change.
    // Hence exactly one entry.
    driver.SetPaid(false);
    driver.SetPaid(false);
    EXPECT_EQ(g_driverHookCalls, (std::vector<uint8_t>{0}));
    g_driverHookCalls.clear();
    driver.GetRaceResult(0).AddTime(100); // corrections reach the meeting too
    EXPECT_FALSE(g_driverHookCalls.empty());

    // A temporary driver, built and dropped, leaves the other drivers notifying.
    g_driverHookCalls.clear();
    {
        // If building or dropping a driver switched the shared flag off without putting it back,
        // the SetPaid after this scope would go unreported.
        Driver temporary(9, true, 1, 2, 3);
        Driver copy(temporary);
    }
    EXPECT_TRUE(Driver::AreChangeCallbacksEnabled());
    driver.SetPaid(true);
    EXPECT_EQ(g_driverHookCalls, (std::vector<uint8_t>{0}));
}

TEST_F(DriverTest, UnknownResultAssignedToARoundKeepsNotifying)
{
    Driver driver(5, false, 0, 0, 0);
    UnknownResult unknown(1234567, 0, 2);
    // Leaves a used time of 6000 + 500 = 6500, a modified mark and an original of 6000. All three
    // have to arrive in the driver's round.
    unknown.Set(6000, 2, 2900, {});
    unknown.AddTime(500);
    Driver::EnableChangeCallbacks();
    driver.SetRaceResultFromUnknown(unknown, 2);
    const RaceResult& round2 = driver.GetRaceResult(2);
    EXPECT_EQ(round2.GetTime(), 6500u);
    EXPECT_TRUE(round2.IsModified());
    EXPECT_EQ(round2.GetOriginal().GetTime(), 6000u);
    // Calls caused by the assignment itself are dropped, so what is recorded next comes from
    // correcting the round after it was replaced.
    g_driverHookCalls.clear();
    driver.GetRaceResult(2).SubtractLaps(1);
    EXPECT_FALSE(g_driverHookCalls.empty());
    // An index past the last round is passed over here, whereas GetRaceResult throws for it.
    driver.SetRaceResultFromUnknown(unknown, 50); // ignored
}

TEST_F(DriverTest, BlockRoundTripIsByteExact)
{
    // Member number 300 needs both of its bytes (0x2C, 0x01), so a wrong byte order or a cut to
    // eight bits would show.
    Driver driver(300, true, 2, 7, 7654321);
    driver.SetExcludeFromFinals(true);
    driver.SetHeatRace(1);
    driver.SetHeatSlot(3);
    driver.GetRaceResult(0).Set(30000, 10, 2900, {CDetailedResultLaptime(2900, 1)});
    driver.GetRaceResult(2).Set(31000, 10, 3000, {});
    // Turns round 2 into a corrected result, 11 laps over an original of 10, so the modified mark
    // is also carried through the round trip.
    driver.GetRaceResult(2).AddLaps(1);

    ByteBuilder expected;
    uint32_t nestedSum = 0;
    for (uint8_t round = 0; round < 50; ++round)
        nestedSum += driver.GetRaceResult(round).GetSaveSize();
    // The 16 are the driver's own bytes: nine before the rounds (2+1+1+1+1+1+2) and seven after
    // them (1+4+1+1). A round's save size leaves out its own four-byte count.
    expected.U32(16 + nestedSum).U16(300).U8(1).U8(2).U8(7).U8(0).U8(0).U16(50);
    for (uint8_t round = 0; round < 50; ++round)
        expected.Append(SaveToBytes(driver.GetRaceResult(round)));
    expected.U8(1).U32(7654321).U8(1).U8(3);

    std::vector<uint8_t> bytes = SaveToBytes(driver);
    EXPECT_EQ(bytes, expected.bytes);
    // The same count from the other side: all bytes less the leading four and less 50 round counts
    // of four bytes each.
    EXPECT_EQ(U32At(bytes, 0), bytes.size() - 4 - 200);
    EXPECT_EQ(driver.GetSaveSize(), U32At(bytes, 0));

    Driver loaded;
    BinaryReader reader = ReaderOf(bytes);
    // Load returns the stored count, which is 204 less than the bytes it consumes; the end-of-data
    // check covers the rest.
    EXPECT_EQ(loaded.Load(reader), U32At(bytes, 0));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(SaveToBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetRaceResult(2).GetLaps(), 11);
    EXPECT_TRUE(loaded.GetRaceResult(2).IsModified());
}

TEST_F(DriverTest, OlderBlockWithoutHeatFieldsTakesThemFromRaceAndSlot)
{
    // The heat fields are left unset here, so the 2 and 7 expected after loading must come from
    // the race and the car number.
    Driver driver(300, true, 2, 7, 7654321);
    std::vector<uint8_t> bytes = SaveToBytes(driver);
    // Heat race and heat slot are the last two bytes. The count has to shrink with them, or it
    // would promise bytes that are gone; it is written back low byte first.
    bytes.resize(bytes.size() - 2);
    uint32_t size = U32At(bytes, 0) - 2;
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(size >> (8 * i));
    Driver loaded;
    BinaryReader reader = ReaderOf(bytes);
    loaded.Load(reader);
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(loaded.GetMeetingTransponder(), 7654321u);
    EXPECT_EQ(loaded.GetHeatRace(), 2);
    EXPECT_EQ(loaded.GetHeatSlot(), 7);
}

TEST_F(DriverTest, ExtraRoundsAreDroppedAndLongerBlocksSkipped)
{
    RaceResult round;
    round.Set(1000, 1, 1000, {});
    std::vector<uint8_t> roundBytes = SaveToBytes(round);
    uint32_t nested = U32At(roundBytes, 0);
    ByteBuilder block;
    // A round without laps counts 29 bytes, so the block counts 16 + 52 * 29 + 3 = 1527, the 3
    // being the unknown bytes at its end.
    block.U32(16 + 52 * nested + 3).U16(9).U8(0).U8(1).U8(2).U8(0).U8(0).U16(52);
    for (int i = 0; i < 52; ++i)
        block.Append(roundBytes);
    // 0xAA to 0xCC lie inside the count and must be skipped, while 0x5A lies behind it and must
    // stay unread. The two surplus rounds have to be read past too, because the heat fields follow
    // them.
    block.U8(0).U32(0).U8(1).U8(2).U8(0xAA).U8(0xBB).U8(0xCC).U8(0x5A);

    Driver loaded;
    BinaryReader reader = ReaderOf(block.bytes);
    loaded.Load(reader);
    EXPECT_EQ(reader.GetRemaining(), 1u); // the byte after the block
    EXPECT_EQ(loaded.GetRaceResult(49).GetTime(), 1000u);
    EXPECT_EQ(loaded.GetHeatRace(), 1);
    EXPECT_EQ(loaded.GetHeatSlot(), 2);
}

TEST_F(DriverTest, CutBlockRaisesMeetingFileLoadError)
{
    std::vector<uint8_t> bytes = SaveToBytes(Driver(300, true, 2, 7, 0));
    // The count and leading fields take 13 bytes and an empty round 33, so 100 bytes end inside
    // the third round, well after the member number.
    bytes.resize(100);
    Driver loaded;
    BinaryReader reader = ReaderOf(bytes);
    EXPECT_THROW(loaded.Load(reader), FileLoadException);
    EXPECT_EQ(loaded.GetMemberNo(), 300); // what was read stays
}

TEST_F(DriverTest, MemberTypesAndFilters)
{
    // Ann has class 2 and no member type (255); Bob has class 3 and member type 1.
    AddArchiveMember(1, "Ann Lee", 2, 1, 50, 255);
    AddArchiveMember(2, "Bob Ray", 3, 2, 60, 1);
    Driver noType(1, false, 3, 0, 0);
    Driver typed(2, false, 4, 0, 0);
    uint8_t allowed[20];
    std::fill(std::begin(allowed), std::end(allowed), 1);
    EXPECT_TRUE(noType.IsMemberTypeAllowed(allowed));
    // A member without a type passes while all entries are allowed, and one disallowed entry is
    // enough to shut it out. Bob depends on entry 1, so he still passes.
    allowed[5] = 0;
    EXPECT_FALSE(noType.IsMemberTypeAllowed(allowed));
    EXPECT_TRUE(typed.IsMemberTypeAllowed(allowed));
    allowed[1] = 0;
    EXPECT_FALSE(typed.IsMemberTypeAllowed(allowed));

    // 255 for a number and null for a bitmap leave that condition open.
    EXPECT_TRUE(noType.MatchesFilter(DriverFilter(255, 255, 255, nullptr, nullptr)));
    EXPECT_TRUE(typed.MatchesFilter(DriverFilter(255, 255, 255, nullptr, nullptr)));
    // The first number is a race: 3 keeps noType and drops typed, who is in race 4.
    EXPECT_FALSE(typed.MatchesFilter(DriverFilter(3, 255, 255, nullptr, nullptr)));
    EXPECT_TRUE(noType.MatchesFilter(DriverFilter(3, 255, 255, nullptr, nullptr)));
    EXPECT_FALSE(noType.MatchesFilter(DriverFilter(255, 255, 2, nullptr, nullptr)));
    Bitmap classes(64);
    // The bit index is the class, so Bob's class 3 passes and Ann's class 2 does not.
    classes.Set(3);
    EXPECT_FALSE(noType.MatchesFilter(DriverFilter(255, 255, 255, &classes, nullptr)));
    EXPECT_TRUE(typed.MatchesFilter(DriverFilter(255, 255, 255, &classes, nullptr)));

    // Each driver trips a different flag: typed has a race but is excluded from the finals, noType
    // is not excluded but loses its race.
    DriverFilter excluding(255, 255, 255, nullptr, nullptr);
    excluding.excludeDriversWithoutRace = 1;
    excluding.excludeExcludedFromFinals = 1;
    typed.SetExcludeFromFinals(true);
    EXPECT_FALSE(typed.MatchesFilter(excluding));
    noType.SetRace(255);
    EXPECT_FALSE(noType.MatchesFilter(excluding));

    // The member is looked up even when the filter leaves everything open, so an unknown number
    // throws instead of giving false.
    Driver missing(99, false, 3, 0, 0);
    EXPECT_THROW(missing.MatchesFilter(DriverFilter(255, 255, 255, nullptr, nullptr)), UnknownMemberException);
}

TEST_F(DriverTest, Transponders)
{
    AddArchiveMember(1, "Ann Lee", 0, 255, 0, 255, 1111111, 2222222);
    AddArchiveMember(2, "Bob Ray", 0, 255, 0, 255, 0, 0);
    AddArchiveMember(3, "Cy Dee", 0, 255, 0, 255, 0, 2222222);
    Driver ann(1, false, 0, 0, 0);
    Driver bob(2, false, 0, 1, 0);
    Driver cy(3, false, 0, 2, 0);
    EXPECT_TRUE(ann.HasTransponder());
    EXPECT_FALSE(bob.HasTransponder());
    // Bob has no number in the archive; one given for the meeting is enough.
    bob.SetMeetingTransponder(3333333);
    EXPECT_TRUE(bob.HasTransponder());
    // A member not in the archive simply has no transponder here, whereas UsesTransponder throws
    // for one.
    EXPECT_FALSE(Driver(77, false, 0, 0, 0).HasTransponder());
    EXPECT_TRUE(ann.UsesTransponder(2222222));
    // Zero means no transponder. Ann's meeting number is 0, so a plain comparison would wrongly
    // match.
    EXPECT_FALSE(ann.UsesTransponder(0));
    EXPECT_TRUE(bob.UsesTransponder(3333333));

    uint32_t shared = 0;
    EXPECT_TRUE(ann.FindSharedTransponder(cy, shared));
    EXPECT_EQ(shared, 2222222u);
    EXPECT_FALSE(ann.FindSharedTransponder(bob, shared));
    EXPECT_THROW(Driver(77, false, 0, 0, 0).UsesTransponder(5), UnknownMemberException);
}

TEST_F(DriverTest, FinalRankComesFromTheMeeting)
{
    Driver driver(1, false, 2, 0, 0);
    EXPECT_EQ(driver.GetFinalRank(), 255); // no meeting
    FakeMeeting meeting;
    Driver::SetMeetingQueries(&meeting);
    EXPECT_EQ(driver.GetFinalRank(), 1);
    // The same driver goes from rank 1 to 255 just by changing race, so the rank has to be asked
    // for again and not remembered.
    driver.SetRace(5);
    EXPECT_EQ(driver.GetFinalRank(), 255);
}

// The round keys and fastest laps a ranking reads from the driver's own table follow every
// change of a result, in the driver and in a copy or an assignment of it.
TEST_F(DriverTest, TheRankKeyTableFollowsEveryChangeOfAResult)
{
    // A failed ASSERT leaves just this lambda, so the later steps still run; the trace tells which
    // step broke the match.
    auto expectTable = [](const Driver& driver, const char* after) {
        SCOPED_TRACE(after);
        for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round) {
            ASSERT_EQ(driver.GetRankKeys()[round], driver.GetRaceResult(round).GetRankKey()) << int(round);
            ASSERT_EQ(driver.GetRankFastestLaps()[round], driver.GetRaceResult(round).GetFastestLap()) << int(round);
        }
    };
    Driver driver(1, true, 0, 0, 0);
    expectTable(driver, "new");
    // The steps build on each other in one result, so their order matters: "restored" needs
    // corrections to undo and "cleared" needs a result to empty.
    const std::vector<std::pair<const char*, std::function<void(RaceResult&)>>> changes = {
        {"set", [](RaceResult& r) { r.Set(90000, 12, 7000, LapTimeList()); }},
        {"laps", [](RaceResult& r) { r.SetLaps(14); }},
        {"time", [](RaceResult& r) { r.SetTime(88000); }},
        {"fastest lap", [](RaceResult& r) { r.SetFastestLap(6500); }},
        {"lap added", [](RaceResult& r) { r.AddLap(7100, true); }},
        {"laps taken off", [](RaceResult& r) { r.SubtractLaps(3); }},
        {"restored", [](RaceResult& r) { r.RestoreOriginal(); }},
        {"cleared", [](RaceResult& r) { r.Clear(); }},
    };
    for (const auto& [name, change] : changes) {
        // The change goes through a reference to the result and not through a driver method, so
        // the table has to follow it from there.
        change(driver.GetRaceResult(7));
        expectTable(driver, name);
    }
    // Round 7 was just cleared, so this gives the copy and the assignment a result to carry.
    driver.GetRaceResult(3).Set(50000, 9, 5000, LapTimeList());
    Driver copy(driver);
    expectTable(copy, "copied");
    Driver other(2, true, 1, 1, 0);
    // Reading the keys first means that any table this driver keeps is already filled with its old
    // values, which the assignment must replace.
    other.GetRankKeys();
    other = driver;
    expectTable(other, "assigned");
    EXPECT_EQ(other.GetRankKeys()[3], driver.GetRaceResult(3).GetRankKey());
}

// The improved flag on laps and time, kept as one bit a round, is what finding the best round
// from the stage on gives, for every stage and round, and follows a corrected result.
TEST_F(DriverTest, TheImprovedFlagIsWhetherTheLastRoundIsTheFirstBest)
{
    // The fixed seed gives the same sequence on each run, so a failing pass can be repeated.
    std::mt19937 random(7);
    Driver driver(1, true, 0, 0, 0);
    for (int pass = 0; pass < 40; ++pass) {
        // Few distinct results, so that rounds are often level.
        for (uint8_t round = 0; round < cMaxNoOfMeetingRounds; ++round) {
            auto laps = static_cast<uint16_t>(random() % 3);
            driver.GetRaceResult(round).Set(static_cast<uint32_t>(random() % 3) * 100, laps, 50, LapTimeList());
        }
        for (uint8_t stage = 0; stage < cMaxNoOfMeetingRounds; stage += 7) {
            // Each stage twice, with a result corrected between.
            for (int check = 0; check < 2; ++check) {
                for (uint8_t last = stage; last < cMaxNoOfMeetingRounds; ++last) {
                    // UpdateImproved stores the answer and HasImproved reads it back, so they must
                    // be called in this order; the best-round search supplies the expected value
                    // independently.
                    driver.UpdateImproved(stage, last, eSortOnLapsAndTime, 0);
                    bool expected = driver.GetBestRoundNo(eSortOnLapsAndTime, stage, last, 0) == last;
                    ASSERT_EQ(driver.HasImproved(), expected)
                        << "pass " << pass << " stage " << int(stage) << " last " << int(last);
                }
                // The stage stays below the number of rounds, so the divisor is at least 1 and the
                // index falls between the stage and the last round.
                auto round = static_cast<uint8_t>(stage + random() % (cMaxNoOfMeetingRounds - stage));
                // Three laps is more than the first draw can give, so the correction can create a
                // new outright best and make an answer kept from the first check stale.
                driver.GetRaceResult(round).SetLaps(static_cast<uint16_t>(random() % 4));
            }
        }
    }
}
