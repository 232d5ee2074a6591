/*
 * Checks how a car's laps so far are projected to the end of the race and where that projection
 * would stand among the earlier results of its class. Most tests follow one order: book the
 * drivers, give them results in round 0, call Initialise to rank those, then build a car and pass
 * it to Predict. Times are in hundredths of a second and positions count from 0, with -1 for none.
 */
#include <gtest/gtest.h>

#include "Debugging/AssertCheck.h"
#include "Model/RaceResultPredictor.h"
#include "RaceMeeting.h"
#include "Timing/DriverRaceData.h"
#include "support/RaceLengths.h"
#include "support/Raised.h"

namespace {

// The fastest lap is set to the average; the inner condition keeps a result of 0 laps from
// dividing by zero.
BasicResult Result(uint16_t laps, uint32_t time)
{
    BasicResult result;
    result.SetValues(time, laps, time / (laps ? laps : 1));
    return result;
}

class RaceResultPredictorTest : public RaceMeetingTest
{
protected:
    void SetUp() override
    {
        RaceMeetingTest::SetUp();
        ResetAssertionReportCountForTesting();
    }
    void TearDown() override
    {
        EXPECT_EQ(GetAssertionReportCount(), 0);
        RaceMeetingTest::TearDown();
    }
    // A running car of member m with laps laps in time.
    DriverRaceData Car(int16_t member, uint16_t laps, uint32_t time)
    {
        // The parameters are static and shared by all cars, so they are set before the car is
        // built.
        DriverRaceData::SetRaceParameters(Seconds(300), 1, 30, 0, 3, eStartRolling, eQualifyingRound, false, nullptr);
        DriverRaceData car(member, 0, 0);
        // The first crossing starts the car and counts no lap; n laps take n + 1 crossings.
        car.CrossedLoop(0, 0);
        // Multiplying before dividing makes the last crossing fall exactly on the given time,
        // whatever the rounding in between. With 0 laps the loop never runs, so nothing is divided
        // by zero.
        for (uint16_t lap = 1; lap <= laps; ++lap)
            car.CrossedLoop(time * lap / laps, 0);
        return car;
    }

    RaceResultPredictor predictor;
};

TEST_F(RaceResultPredictorTest, LapRaceProjectsEveryCarToTheLeadersRaceTime)
{
    predictor.Initialise(Laps(20), 0);
    // The leader's average of 3025 over 20 laps gives the 60500 expected as race time, which the
    // car's own average is then projected to.
    BasicResult leader = Result(4, 12100); // 30.25 s a lap
    DriverRaceData car = Car(0, 3, 9300);
    predictor.Predict(&leader, &car);
    EXPECT_EQ(predictor.GetPredictedRaceTime(), 60500u);
    EXPECT_EQ(car.GetPredictedResult().GetLaps(), 20); // 60500 / 3100 rounded up
    EXPECT_EQ(car.GetPredictedResult().GetTime(), 62000u);

    // Initialise does not reset the predicted race time, so 60500 is still there afterwards; the
    // car is now projected to the 30000 of the race length.
    predictor.Initialise(Seconds(300), 0);
    predictor.Predict(&leader, &car);
    EXPECT_EQ(predictor.GetPredictedRaceTime(), 60500u) << "a time race leaves the race time as it was";
    EXPECT_EQ(car.GetPredictedResult().GetLaps(), 10); // 30000 / 3100 rounded up
    EXPECT_EQ(car.GetPredictedResult().GetTime(), 31000u);
}

TEST_F(RaceResultPredictorTest, NothingWithoutStandingsOrCar)
{
    predictor.Initialise(Laps(20), 0);
    DriverRaceData car = Car(0, 3, 9300);
    // Either argument may be null, and then neither the race time nor the car's prediction is
    // touched.
    predictor.Predict(nullptr, &car);
    predictor.Predict(&car, nullptr);
    EXPECT_EQ(predictor.GetPredictedRaceTime(), 0u);
    EXPECT_TRUE(car.GetPredictedResult().IsZero());
}

TEST_F(RaceResultPredictorTest, PredictedPositionIsTheFirstEarlierResultTheProjectionBeats)
{
    BookRace(13);
    for (int m = 1; m <= 12; ++m) // member m: 10 laps in 30000 + 100 m; member 13 has no result
        GiveResult(m, 10, 30000 + 100 * m);
    predictor.Initialise(Seconds(300), 0);
    // The list is sorted best first and leaves out member 13. Each driver's place in it is stored
    // with the driver, so member 5 gets 4.
    ASSERT_EQ(predictor.GetPreviousResults(0).size(), 12u);
    EXPECT_EQ(predictor.GetPreviousResults(0)[0].GetTime(), 30100u);
    EXPECT_EQ(meeting.GetDriver(5).GetPredictorPos(), 4);
    EXPECT_EQ(meeting.GetDriver(13).GetPredictorPos(), -1) << "no laps in the range: not ranked";

    DriverRaceData slow = Car(13, 5, 20000); // 40 s laps: 8 laps in 300 s
    predictor.Predict(&slow, &slow);
    // An unranked car that beats nobody lands one past the end of the 12 entries, and the text
    // adds one to the index.
    EXPECT_EQ(slow.GetPredictedPosition(), 12);
    char text[10];
    slow.GetPredictedPositionText(text, sizeof(text));
    EXPECT_STREQ(text, "P13");

    // A ranked driver behind every entry, its own earlier result included, is last of the 12.
    DriverRaceData rankedSlow = Car(5, 5, 20000);
    predictor.Predict(&rankedSlow, &rankedSlow);
    EXPECT_EQ(rankedSlow.GetPredictedPosition(), 11);
    // 30440 loses to the four entries up to 30400 and beats 30500, member 5's own earlier result
    // at index 4.
    DriverRaceData rankedBetween = Car(5, 5, 15220); // 10 laps in 30440: behind member 4
    predictor.Predict(&rankedBetween, &rankedBetween);
    EXPECT_EQ(rankedBetween.GetPredictedPosition(), 4);

    // 30000 / 2800 rounds up to 11 laps in 30800: more laps win although the time is longer than
    // that of any 10-lap entry.
    DriverRaceData fast = Car(13, 5, 14000); // 28 s laps: 11 laps
    predictor.Predict(&fast, &fast);
    EXPECT_EQ(fast.GetPredictedPosition(), 0);

    DriverRaceData middle = Car(13, 5, 15020); // 10 laps in 30040: between the first two
    predictor.Predict(&middle, &middle);
    EXPECT_EQ(middle.GetPredictedPosition(), 0);
    // 30240 loses to 30100 and 30200 and beats 30300 at index 2, while the 30040 before it already
    // beats the first entry.
    DriverRaceData third = Car(13, 5, 15120); // 10 laps in 30240
    predictor.Predict(&third, &third);
    EXPECT_EQ(third.GetPredictedPosition(), 2);

    DriverRaceData unknown = Car(0, 5, 14000);
    predictor.Predict(&unknown, &unknown);
    EXPECT_EQ(unknown.GetPredictedPosition(), -1) << "a transponder booked to nobody has no position";
}

TEST_F(RaceResultPredictorTest, EarlierResultAndPositionOfABookedCar)
{
    BookRace(3);
    GiveResult(1, 10, 30500);
    GiveResult(2, 10, 30100);
    predictor.Initialise(Seconds(300), 0);
    DriverRaceData::SetRaceParameters(Seconds(300), 1, 30, 0, 3, eStartRolling, eQualifyingRound, false, nullptr);
    // Built after Initialise, so the ranking is there to read: 30500 is second to member 2's
    // 30100, index 1, shown as P2.
    DriverRaceData car(1, 0, 0);
    EXPECT_EQ(car.GetEarlierResult().GetTime(), 30500u);
    EXPECT_EQ(car.GetEarlierPosition(), 1);
    char text[10];
    car.GetEarlierPositionText(text, sizeof(text));
    EXPECT_STREQ(text, "P2");
    DriverRaceData nobody(3, 2, 2);
    EXPECT_TRUE(nobody.GetEarlierResult().IsZero());
}

TEST_F(RaceResultPredictorTest, FinalsWithoutQualifyingHaveEmptyListsSoEveryCarIsFirst)
{
    BookRace(3, true, 1);
    // This result stays in round 0, yet with no qualifying rounds it must not be listed for any
    // class.
    GiveResult(1, 10, 30500);
    meeting.SetQualifyingRounds(0);
    meeting.SetFinalRounds(1);
    meeting.SetCurrentRoundTypeOnly(eFinalRound);
    predictor.Initialise(Seconds(300), 0);
    for (uint8_t c = 0; c < RaceResultPredictor::cClassCount; ++c)
        EXPECT_TRUE(predictor.GetPreviousResults(c).empty());
    // Even a single lap of 500 s in a 300 s race is first when there is no entry to lose to.
    DriverRaceData car = Car(2, 1, 50000);
    predictor.Predict(&car, &car);
    EXPECT_EQ(car.GetPredictedPosition(), 0);
}

TEST_F(RaceResultPredictorTest, ClassOutOfRangeIsRefusedAndAMemberMissingFromTheArchiveHasNoPosition)
{
    EXPECT_EQ(RaisedBy([&] { predictor.LoadClass(20); }).text.find("class") != std::string::npos, true);
    // Member 77 is in neither the archive nor the meeting, so the prediction ends without a
    // position instead of raising an error.
    DriverRaceData car = Car(77, 1, 3000);
    predictor.Predict(&car, &car);
    EXPECT_EQ(car.GetPredictedPosition(), -1);
}

// The archive belongs to the GUI thread while the race runs: a car keeps the class it was entered
// with, whatever the Archive screen does to the member meanwhile.
TEST_F(RaceResultPredictorTest, ACarIsPlacedInTheClassItWasEnteredWith)
{
    BookRace(3);
    for (int m = 1; m <= 3; ++m)
        GiveResult(m, 10, 30000 + 100 * m);
    predictor.Initialise(Seconds(300), 0);
    DriverRaceData slow = Car(1, 5, 20000);
    // Changed after the car was built but before Predict, so a class looked up only now would be
    // 5. The car's 8 laps lose to all three results, and being ranked itself it gets index 2, not
    // 3.
    GetArchive().GetMember(1).SetClass(5);
    predictor.Predict(&slow, &slow);
    EXPECT_EQ(slow.GetPredictedPosition(), 2) << "last of class 0's three, not first of the empty class 5";
}
} // namespace
