// Booking, moving and unbooking drivers, unknown results, transponder checks and sorting the
// drivers into races.
#include "MeetingTestSupport.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

// Follows drivers through a meeting: booking them, placing them in races, unbooking them, handing
// them stray results and sorting them into new races. The tests keep several views of one fact in
// step, namely the driver's own race and slot, the race table, which holds member numbers with 0
// for an empty slot, and the member index. Refusals are checked twice over, for the error and for
// the state left behind. The sort fixtures build on each other: one books drivers with known
// abilities, the next sorts them into heats and then provokes a refusal. A race of 255 means that
// the driver is in none.
TEST_F(MeetingTest, BookingRefusals)
{
    AddMember(1, "Ann", 0);
    // Class 255 stands for no class chosen, so the member exists in the archive but can't be
    // booked.
    AddMember(2, "No Class", 255);
    AddMember(3, "Max", 0, 100);
    Book(1);
    EXPECT_EQ(TextOf([&] { Book(1); }), "This driver is already booked in.");
    EXPECT_EQ(CodeOf([&] { Book(1); }), 12);
    EXPECT_EQ(TextOf([&] { Book(2); }), "Please select a class.");
    EXPECT_EQ(CodeOf([&] { Book(2); }), 33);
    EXPECT_EQ(TextOf([&] { Book(5000); }),
              TextOf([] { throw UnknownMemberException(5000, UnknownMemberException::cNoMembershipNumber); }));
    EXPECT_FALSE(meeting.IsDriverBooked(5000));
    EXPECT_EQ(TextOf([&] { meeting.GetDriver(2); }), "Driver is not booked in.");
    EXPECT_EQ(CodeOf([&] { Book(3); }), -1); // ability 100 is allowed
    // Ann and Max make two; the refused attempts for members 1, 2 and 5000 must not have added a
    // driver.
    EXPECT_EQ(meeting.GetDriverCount(), 2u);

    // After the reset no meeting is loaded, and that is reported even for a member who could be
    // booked before.
    meeting.Reset(true);
    EXPECT_EQ(CodeOf([&] { Book(1); }), NoMeetingException().GetTypeCode());
}

TEST_F(MeetingTest, RefusedBookingLeavesLaterDriverEditsMarkedModified)
{
    AddMember(1, "Ann", 0);
    Driver& ann = Book(1);
    meeting.SetSaved();
    // A screen builds a driver for a member already booked; the meeting refuses it.
    EXPECT_EQ(CodeOf([&] { Book(1); }), 12);
    EXPECT_FALSE(meeting.IsModified());
    // This edit goes through the reference from the first booking. The refused second driver has
    // been discarded by now, and discarding it must not cut the link by which the booked driver
    // reports changes to the meeting.
    ann.SetPaid(true);
    EXPECT_TRUE(meeting.IsModified());

    meeting.SetSaved();
    ann.GetRaceResult(0).SetLaps(3); // results reach the meeting through their driver
    EXPECT_TRUE(meeting.IsModified());
}

TEST_F(MeetingTest, UnbookingKeepsTheMemberIndexInStep)
{
    for (uint16_t m = 1; m <= 3; ++m)
        AddMember(m, ("Driver" + std::to_string(m)).c_str(), 0);
    Book(1, 0, 0);
    Book(2, 0, 1);
    Book(3, 0, 2);
    // The drivers sit at positions 0, 1 and 2. Taking out the middle one moves member 3 from
    // position 2 to 1, so its index entry must follow or a lookup of member 3 would miss. The race
    // table holds member numbers, so slot 2 still reads 3 and only slot 1 is emptied.
    meeting.RemoveDriver(2);
    EXPECT_EQ(meeting.GetMemberIndexEntry(3), 1);
    EXPECT_EQ(meeting.GetMemberIndexEntry(2), Meeting::cNotBooked);
    EXPECT_EQ(meeting.GetDriver(3).GetMemberNo(), 3);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 1), 0);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 2), 3);
}

TEST_F(MeetingTest, RoundByRoundQualifyingResultsStopUnbooking)
{
    AddMember(1, "Ann", 0);
    meeting.SetQualifyingRounds(2);
    Driver& ann = Book(1, 0, 0);
    GiveResult(ann, 1, 5, 20000);
    // The refusal depends on both the points type and a result already given. Back on laps and
    // time, the same driver with the same result can be unbooked.
    meeting.SetQualifyingType(eSortOnPoints);
    EXPECT_EQ(TextOf([&] { meeting.RemoveDriver(1); }),
              "Can't unbook drivers when using RBR qualifying, as it will affect other drivers points.\n\n"
              "Use the 'Exclude From Finals' box instead.");
    EXPECT_TRUE(meeting.IsDriverBooked(1));
    meeting.SetQualifyingType(eSortOnLapsAndTime);
    meeting.RemoveDriver(1);
    EXPECT_FALSE(meeting.IsDriverBooked(1));
}

TEST_F(MeetingTest, PutDriverInRaceBooksMovesAndTakesOut)
{
    AddMember(1, "Ann", 0);
    AddMember(2, "Bob", 0);
    CarPosition previous;
    // Member 1 has not been booked, so this call books her first. Using race index 2 makes the
    // race count 3, although races 0 and 1 are empty.
    meeting.PutDriverInRace(2, 4, 1, previous);
    EXPECT_TRUE(meeting.IsDriverBooked(1));
    EXPECT_EQ(meeting.GetDriver(1).GetRace(), 2);
    EXPECT_EQ(meeting.GetRaceTableCar(2, 4), 1);
    EXPECT_EQ(meeting.GetNoOfRaces(), 3);

    Book(2, 0, 0);
    meeting.PutDriverInRace(2, 4, 2, previous); // Bob takes Ann's slot; Ann loses hers
    // The out parameter reports where the moved driver came from, here Bob's race 0 and slot 0,
    // and not the place of the driver he displaced. Ann stays booked but without a race.
    EXPECT_EQ(previous.race, 0);
    EXPECT_EQ(previous.slot, 0);
    EXPECT_EQ(meeting.GetDriver(1).GetRace(), 255);
    EXPECT_EQ(meeting.GetDriver(2).GetCarNo(), 4);

    // Race 20 is one past the last index and means "no race": Bob leaves his slot but stays
    // booked, since GetDriver still finds him.
    meeting.PutDriverInRace(20, 0, 2, previous);
    EXPECT_EQ(meeting.GetDriver(2).GetRace(), 255);
    EXPECT_EQ(meeting.GetRaceTableCar(2, 4), 0);
    EXPECT_NE(CodeOf([&] { meeting.PutDriverInRace(0, 0, 77, previous); }), -1); // not in the archive
}

TEST_F(MeetingTest, MovingIntoALockedRaceRestoresTheDriver)
{
    AddMember(1, "Ann", 0);
    AddMember(2, "Bob", 0);
    meeting.SetQualifyingRounds(1);
    Book(1, 0, 0);
    Book(2, 1, 0);
    // Race 0 is now running and can't take new cars. The refused move must leave Bob in race 1,
    // slot 0, both in his own record and in the race table, or he would drop out of his race.
    meeting.LockCurrentRace();
    CarPosition previous;
    EXPECT_EQ(CodeOf([&] { meeting.PutDriverInRace(0, 5, 2, previous); }), 28);
    EXPECT_EQ(meeting.GetDriver(2).GetRace(), 1);
    EXPECT_EQ(meeting.GetRaceTableCar(1, 0), 2);
}

TEST_F(MeetingTest, TransponderChecks)
{
    AddMember(1, "Ann", 0, 50, 1234567);
    AddMember(2, "Bob", 0, 50, 1234567);
    AddMember(3, "Cat", 0, 50, 2000000);
    Book(1, 3, 0);
    Book(2, 3, 1);
    // The loan number replaces Cat's own 2000000 for race use. Ann and Bob share 1234567 in the
    // same race, so the check should find exactly one pair.
    Book(3, 3, 2, 7654321); // a loan transponder for the meeting
    try {
        meeting.CheckDuplicateTransponders();
        FAIL() << "duplicate transponders not found";
    } catch (DuplicateTrsInRaceException& e) {
        ASSERT_EQ(e.GetEntries().size(), 1u);
        EXPECT_EQ(e.GetEntries()[0].transponder, 1234567);
        EXPECT_EQ(e.GetEntries()[0].raceIndex, 3);
        EXPECT_STREQ(e.GetEntries()[0].firstName, "Ann");
        EXPECT_STREQ(e.GetEntries()[0].secondName, "Bob");
    }

    // The last argument is the member who wants the transponder, so that a driver does not clash
    // with himself. A transponder of 0 means none and can't be in use.
    EXPECT_EQ(TextOf([&] { meeting.CheckTransponderFree(7654321, 3, 1); }), TextOf([] {
                  throw TransponderAlreadyInUseException(7654321, 3, "Transponder 7654321 is already used by Cat");
              }));
    EXPECT_EQ(CodeOf([&] { meeting.CheckTransponderFree(7654321, 3, 3); }), -1); // his own
    EXPECT_EQ(CodeOf([&] { meeting.CheckTransponderFree(0, 3, 1); }), -1);

    EXPECT_EQ(meeting.FindDriverByLoanTransponder(7654321), 3);
    // The loan search ignores numbers from the archive, while the general search accepts both, so
    // Cat is found by 7654321 and by 2000000. A search without a match gives 0, which is no member
    // number.
    EXPECT_EQ(meeting.FindDriverByLoanTransponder(2000000), 0);
    EXPECT_EQ(meeting.FindDriverByTransponder(7654321), 3);
    EXPECT_EQ(meeting.FindDriverByTransponder(2000000), 3);
    EXPECT_EQ(meeting.FindDriverByTransponderInClass(1234567, 1), 0);
    EXPECT_TRUE(meeting.AnyDriverHasTransponder());
}

TEST_F(MeetingTest, UnknownResultsGoToTheDriverOfTheirRace)
{
    AddMember(1, "Ann", 0);
    meeting.SetQualifyingRounds(2);
    Driver& ann = Book(1, 0, 0);
    std::vector<std::pair<uint8_t, uint8_t>> rebroadcasts;
    Meeting::SetRebroadcastHook([&](uint8_t round, uint8_t race) { rebroadcasts.emplace_back(round, race); });
    // The arguments are transponder, race and round. Asking for a result that does not exist
    // creates it, which is how the next line adds one for race 1; asking again must return the
    // same object and not a second entry.
    meeting.GetUnknownResult(5555555, 0, 1).Set(30000, 9, 3000, LapTimeList{});
    meeting.GetUnknownResult(5555555, 1, 1);
    EXPECT_EQ(&meeting.GetUnknownResult(5555555, 0, 1), &meeting.GetUnknownResultAt(0));
    std::vector<UnknownResult*> ofRace;
    meeting.GetUnknownResultsOfRace(0, ofRace);
    EXPECT_EQ(ofRace.size(), 1u);

    // Ann is in race 0, so the result of race 0, round 1 moves to her and its 9 laps land in her
    // round 1. The hook hears that pair as round first, then race.
    meeting.AssignUnknownResults(1, 5555555);
    // The hook is static and captures a local vector by reference, so it must be cleared before
    // this test returns; a later call would write into a vector that is gone.
    Meeting::SetRebroadcastHook(nullptr);
    EXPECT_EQ(ann.GetRaceResult(1).GetLaps(), 9);
    EXPECT_EQ(meeting.GetUnknownResultCount(), 1u); // the other race's result stays
    EXPECT_EQ(rebroadcasts, (std::vector<std::pair<uint8_t, uint8_t>>{{1, 0}}));
}

class MeetingSortTest : public MeetingTest
{
protected:
    // 23 drivers of class 0 with abilities 1..23 booked in a shuffled order.
    void BookDrivers(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Steps of 7 visit each member once as long as the count is not a multiple of 7; with
            // 23 the order starts 1, 8, 15, 22, 6. A multiple of 7 would repeat members, and their
            // second booking would be refused. The remainder by 101 keeps the ability within 0 to
            // 100.
            uint16_t member = static_cast<uint16_t>(1 + (i * 7) % count);
            AddMember(member, ("Driver" + std::to_string(member)).c_str(), 0, static_cast<uint8_t>(member % 101));
            Book(member);
        }
    }

    std::vector<int> RaceSizes()
    {
        std::vector<int> sizes;
        for (uint8_t race = 0; race < meeting.GetNoOfRaces(); ++race)
            sizes.push_back(meeting.GetRace(race)->GetCarCount());
        return sizes;
    }

    int LowestAbilityIn(uint8_t race)
    {
        std::vector<Driver*> drivers;
        meeting.GetDriversOfRace(drivers, race);
        // Starts above the highest ability of 100, so any driver lowers it and an empty race gives
        // 1000.
        int lowest = 1000;
        for (Driver* driver : drivers)
            lowest = std::min<int>(lowest, driver->GetAbility());
        return lowest;
    }
};

TEST_F(MeetingSortTest, TwentyThreeDriversInRacesOfTenWithConsistentSizes)
{
    BookDrivers(23);
    meeting.GetRaceSortInfo().SetSortType(eResultTypeAbility);
    meeting.GetRaceSortInfo().SetRoundType(eQualifyingRound);
    meeting.GetRaceSortInfo().SetConsistentRaceSizes(1);
    meeting.SortRaces();
    // 23 drivers in races of at most 10 need 3 races. 23 / 3 is 7 with 2 left over, and the extra
    // drivers go to the later races. The last race is the A, so it gets one of them and the best
    // driver starts in its slot 0.
    EXPECT_EQ(RaceSizes(), (std::vector<int>{7, 8, 8}));
    EXPECT_EQ(meeting.GetRace(2)->GetFinalLetter(), 'A');
    EXPECT_EQ(meeting.GetRace(0)->GetFinalLetter(), 'C');
    EXPECT_EQ(LowestAbilityIn(2), 16); // the eight best: abilities 16..23
    EXPECT_EQ(meeting.GetRace(2)->GetClassGroup(), 0);
    EXPECT_EQ(meeting.GetDriver(23).GetRace(), 2);
    EXPECT_EQ(meeting.GetDriver(23).GetCarNo(), 0);
}

TEST_F(MeetingSortTest, TwentyThreeDriversInRacesOfTenWithoutConsistentSizes)
{
    BookDrivers(23);
    meeting.GetRaceSortInfo().SetSortType(eResultTypeAbility);
    meeting.GetRaceSortInfo().SetRoundType(eQualifyingRound);
    meeting.GetRaceSortInfo().SetConsistentRaceSizes(0);
    meeting.SortRaces();
    // Here the races are filled from the top: the A takes abilities 14 to 23, the B 4 to 13, and
    // the C is left with 1 to 3.
    EXPECT_EQ(RaceSizes(), (std::vector<int>{3, 10, 10}));
    EXPECT_EQ(meeting.GetRace(2)->GetFinalLetter(), 'A');
    EXPECT_EQ(LowestAbilityIn(2), 14);
    EXPECT_EQ(LowestAbilityIn(0), 1);
}

TEST_F(MeetingSortTest, PlanningNeedsFewerThanTwentyRaces)
{
    BookDrivers(200);
    std::vector<Driver*> drivers;
    uint8_t sizes[20] = {};
    // 200 drivers in races of 10 need 20 races, which gives 0 as the sign of failure, though the
    // driver list is still filled. In races of 11 they need 19, the largest plan accepted.
    EXPECT_EQ(meeting.PlanRaceSizes(0, 10, true, false, eResultTypeAbility, eQualifyingRound, drivers, sizes), 0);
    EXPECT_EQ(drivers.size(), 200u);
    // Sorting such a group is refused rather than leaving it without races.
    EXPECT_EQ(TextOf([&] { meeting.GenerateRaces(0, 10, eResultTypeAbility, true, false); }),
              TextOf([] { throw InvalidValueException("race size, as this will generate too many races", 10); }));
    EXPECT_EQ(meeting.GetNoOfRaces(), 0);
    EXPECT_EQ(meeting.PlanRaceSizes(0, 11, true, false, eResultTypeAbility, eQualifyingRound, drivers, sizes), 19);
    // Race sizes of 0 and 101 lie outside the accepted range and are refused as well.
    EXPECT_NE(CodeOf([&] { meeting.GenerateRaces(0, 0, eResultTypeAbility, true, false); }), -1);
    EXPECT_NE(CodeOf([&] { meeting.GenerateRaces(0, 101, eResultTypeAbility, true, false); }), -1);
}

TEST_F(MeetingSortTest, SortingTheFinalsKeepsTheHeatRaces)
{
    for (uint16_t m = 1; m <= 4; ++m)
        AddMember(m, ("Driver" + std::to_string(m)).c_str(), 0, static_cast<uint8_t>(m));
    meeting.SetQualifyingRounds(1);
    meeting.SetFinalRounds(1);
    // Members 1 and 2 go to heat 0 and members 3 and 4 to heat 1, in slots 0 and 1. Member 4 has
    // the highest ability and leads the A final, so a heat slot of 1 can't have been copied from
    // the final.
    for (uint16_t m = 1; m <= 4; ++m)
        Book(m, static_cast<uint8_t>((m - 1) / 2), static_cast<uint8_t>((m - 1) % 2));
    meeting.GetRaceSortInfo().SetRaceSize(0, 2);
    meeting.GetRaceSortInfo().SetSortType(eResultTypeAbility);
    meeting.GetRaceSortInfo().SetRoundType(eFinalRound);
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetCurrentRoundType(), eFinalRound);
    EXPECT_EQ(meeting.GetDriver(1).GetHeatRace(), 0);
    EXPECT_EQ(meeting.GetDriver(4).GetHeatRace(), 1);
    EXPECT_EQ(meeting.GetDriver(4).GetHeatSlot(), 1);
    EXPECT_EQ(meeting.GetDriver(4).GetRace(), 1); // the best two make the A final, the last race
    EXPECT_EQ(meeting.GetDriver(1).GetRace(), 0);
    EXPECT_EQ(meeting.GetCurrentRaceNo(), 0);
    std::vector<Driver*> heat;
    // The heat's drivers are found by their stored heat race, since the race table now describes
    // the finals.
    meeting.GetDriversOfRaceInRoundType(eQualifyingRound, 0, heat);
    EXPECT_EQ(heat.size(), 2u);
}

TEST_F(MeetingSortTest, MergedClassGroupsSortTheirDriversOnce)
{
    AddMember(1, "Ann", 3, 10);
    AddMember(2, "Bob", 5, 20);
    Book(1);
    Book(2);
    // The merge empties group 5 for counting as well; if both groups still claimed Bob, the sort
    // would place him twice. Unlike GetClassGroup, the count reports the bad index as 20 and not
    // as 21.
    meeting.GetClassGroup(3).MergeFrom(meeting.GetClassGroup(5));
    EXPECT_EQ(meeting.CountDriversInClassGroup(5), 0);
    EXPECT_EQ(meeting.CountDriversInClassGroup(3), 2);
    meeting.GetRaceSortInfo().SetSortType(eResultTypeAbility);
    meeting.GetRaceSortInfo().SetRoundType(eQualifyingRound);
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetNoOfRaces(), 1);
    EXPECT_EQ(meeting.GetRace(0)->GetCarCount(), 2);
    EXPECT_EQ(TextOf([&] { meeting.CountDriversInClassGroup(20); }),
              TextOf([] { throw InvalidValueException("ClassGroup", 20); }));
}

TEST_F(MeetingSortTest, SortTypeTwelveLeavesTheRaces)
{
    BookDrivers(3);
    CarPosition previous;
    meeting.PutDriverInRace(0, 0, 1, previous);
    meeting.GetRaceSortInfo().SetSortType(eResultTypeNoOrder);
    meeting.GetRaceSortInfo().SetRoundType(eQualifyingRound);
    // This sort type places no one. Members 2 and 3 stay without a race, and the race made by hand
    // survives.
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetRaceTableCar(0, 0), 1);
    EXPECT_EQ(meeting.GetNoOfRaces(), 1);
}

TEST_F(MeetingSortTest, SortingOnQualifyingResultsPutsTheFastestInTheLastRace)
{
    for (uint16_t m = 1; m <= 4; ++m)
        AddMember(m, ("Driver" + std::to_string(m)).c_str(), 0);
    meeting.SetQualifyingRounds(1);
    meeting.SetFinalRounds(1);
    // Members 1, 2 and 3 get 11, 12 and 13 laps in equal times, so laps alone decide. In races of
    // two, members 3 and 2 fill the A final in race 1, and member 1 is left in race 0.
    for (uint16_t m = 1; m <= 3; ++m)
        GiveResult(Book(m, 0, static_cast<uint8_t>(m - 1)), 0, static_cast<uint16_t>(10 + m), 30000);
    Book(4, 0, 3); // no result
    RaceSortInfo& sort = meeting.GetRaceSortInfo();
    sort.SetRaceSize(0, 2);
    sort.SetSortType(eResultTypeQualifyingResults);
    sort.SetRoundType(eFinalRound);
    sort.SetIncludeDriversWithNoResults(0);
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetRaceTableCar(1, 0), 3); // most laps: first in the A final
    EXPECT_EQ(meeting.GetRaceTableCar(1, 1), 2);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 0), 1);
    EXPECT_EQ(meeting.GetDriver(4).GetRace(), 255);

    sort.SetIncludeDriversWithNoResults(1);
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetRaceTableCar(0, 1), 4); // included, in last place
}

// Ten drivers of class 0 and eleven of class 1 in qualifying heats of five: races 0-1 hold
// class 0, races 2-4 class 1. In races of one car each group fits the race table on its own but
// the two together need 21 races.
class MeetingRefusedSortTest : public MeetingSortTest
{
protected:
    void SetUp() override
    {
        // The base fixture must be set up first, as the bookings below need its meeting. Sorting
        // in fives gives class 0 two races of 5 and class 1 races of 3, 4 and 4.
        MeetingSortTest::SetUp();
        for (uint16_t m = 1; m <= 21; ++m) {
            AddMember(m, ("Driver" + std::to_string(m)).c_str(), m <= 10 ? 0 : 1, static_cast<uint8_t>(m));
            Book(m);
        }
        meeting.SetQualifyingRounds(1);
        meeting.SetFinalRounds(1);
        sort.SetSortType(eResultTypeAbility);
        sort.SetRoundType(eQualifyingRound);
        sort.SetRaceSize(0, 5);
        sort.SetRaceSize(1, 5);
        meeting.SortRaces();
    }

    std::vector<uint8_t> MeetingFileBytes()
    {
        std::string path = folder.File("sort.kmt");
        meeting.SaveAs(path.c_str());
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Sorts in races of one car and expects the refusal of the second group.
    void ExpectTooManyRaces()
    {
        // Group 0 now needs 10 races and group 1 needs 11. The sizes are set before the first
        // snapshot, so SortRaces is the only step that could make the file differ.
        sort.SetRaceSize(0, 1);
        sort.SetRaceSize(1, 1);
        std::vector<uint8_t> before = MeetingFileBytes();
        // Read after the file has been written and compared before it is written again, so that
        // saving can't affect the comparison.
        bool modified = meeting.IsModified();
        EXPECT_EQ(TextOf([&] { meeting.SortRaces(); }),
                  TextOf([] { throw InvalidValueException("race size, as this will generate too many races", 1); }));
        EXPECT_EQ(meeting.IsModified(), modified);
        EXPECT_TRUE(MeetingFileBytes() == before);
    }

    // Refers to the meeting's own sort settings, so changes made through it are what SortRaces
    // reads. The inherited meeting already exists when this member is initialised.
    RaceSortInfo& sort = meeting.GetRaceSortInfo();
    TempFolder folder;
};

TEST_F(MeetingRefusedSortTest, RefusedHeatSortLeavesTheMeetingAsItWas)
{
    ASSERT_EQ(RaceSizes(), (std::vector<int>{5, 5, 3, 4, 4}));
    ExpectTooManyRaces();
    EXPECT_EQ(RaceSizes(), (std::vector<int>{5, 5, 3, 4, 4}));
    EXPECT_EQ(meeting.GetRace(4)->GetClassGroup(), 1);
    EXPECT_EQ(meeting.GetDriver(21).GetRace(), 4);

    // Sizes that fit sort as before: each group's races follow the previous group's.
    sort.SetRaceSize(0, 4);
    // Ten drivers in races of 4 give 3, 3 and 4; eleven in races of 6 give 5 and 6. Each group has
    // its own A, which is the last of its races: race 2 for group 0 and race 4 for group 1.
    sort.SetRaceSize(1, 6);
    meeting.SortRaces();
    EXPECT_EQ(RaceSizes(), (std::vector<int>{3, 3, 4, 5, 6}));
    EXPECT_EQ(meeting.GetRace(2)->GetClassGroup(), 0);
    EXPECT_EQ(meeting.GetRace(2)->GetFinalLetter(), 'A');
    EXPECT_EQ(meeting.GetRace(3)->GetClassGroup(), 1);
    EXPECT_EQ(meeting.GetRace(4)->GetFinalLetter(), 'A');
    EXPECT_EQ(meeting.GetDriver(21).GetRace(), 4);
    EXPECT_EQ(meeting.GetDriver(10).GetRace(), 2);
}

TEST_F(MeetingRefusedSortTest, RefusedSortIntoTheFinalsLeavesTheHeatsAndTheRoundType)
{
    ASSERT_EQ(meeting.GetCurrentRoundType(), eQualifyingRound);
    sort.SetRoundType(eFinalRound);
    ExpectTooManyRaces();
    EXPECT_EQ(meeting.GetCurrentRoundType(), eQualifyingRound);
    // Heat positions are stored when a sort moves the meeting into the finals. A refused sort must
    // not have stored them, or the meeting would look as if its heats were over.
    EXPECT_EQ(meeting.GetDriver(21).GetHeatRace(), Driver::cNoRace);
    EXPECT_EQ(RaceSizes(), (std::vector<int>{5, 5, 3, 4, 4}));

    // With sizes that fit, the same move succeeds: driver 21 keeps heat race 4 and the round type
    // changes. The race sizes match the heats because the group and race sizes are the same.
    sort.SetRaceSize(0, 5);
    sort.SetRaceSize(1, 5);
    meeting.SortRaces();
    EXPECT_EQ(meeting.GetCurrentRoundType(), eFinalRound);
    EXPECT_EQ(meeting.GetDriver(21).GetHeatRace(), 4);
    EXPECT_EQ(RaceSizes(), (std::vector<int>{5, 5, 3, 4, 4}));
}
