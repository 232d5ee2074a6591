/*
 * Feeds hand-built messages to the Vostok decoder interface and checks the reported hits, their
 * times and the refusals. The interface turns the decoder's own time into hundredths of a second
 * since Connect: the first passing fixes an offset, which is subtracted from later ones. A manual
 * clock makes the elapsed time exact. Connect must come first, because passings on a closed link
 * are accepted but not reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DecoderTestSupport.h"
#include "HardwareIO/VostokInterface.h"
#include "support/ManualClock.h"

namespace {
Bytes VostokPassing(const std::string& transponder, const std::string& seconds, int strength, int hits)
{
    return ToBytes("\x01@,1,0," + transponder + "," + seconds + ",0," + std::to_string(strength) + "," +
                   std::to_string(hits) + ",\r\n");
}

bool Parse(VostokInterface& decoder, const Bytes& bytes, HitLog& log, std::string* error = nullptr)
{
    // Zeroed, so the caller gets an empty string if the decoder writes no error.
    char text[cTimerErrorTextSize] = {};
    bool ok = decoder.HandleMessage(bytes.data(), static_cast<int16_t>(bytes.size()), log.Callback(), text);
    if (error)
        *error = text;
    return ok;
}
} // namespace

TEST(VostokInterface, FirstPassingFixesTheOffsetToTheLinkOpening)
{
    FakePort port;
    VostokInterface decoder(&port);
    ManualClock clock(100000);
    ASSERT_TRUE(decoder.Connect());
    EXPECT_FALSE(port.lastRaiseRts);
    HitLog log;
    clock.Advance(30000);
    // 30000 ms since Connect are 3000 hundredths, so 500.00 s fixes the offset at 50000 - 3000 =
    // 47000. The next passing gives 53125 - 47000 = 6125 although the clock has not moved: only
    // the first one depends on it.
    ASSERT_TRUE(Parse(decoder, VostokPassing("1234567", "500.00", 25, 3), log));
    ASSERT_TRUE(Parse(decoder, VostokPassing("1234567", "531.25", 49, 2), log));
    std::vector<Hit> hits = log.Hits();
    ASSERT_EQ(2u, hits.size());
    EXPECT_EQ((Hit{2, 1234567, 3000, 1 * 256 + 50}), hits[0]);
    EXPECT_EQ((Hit{2, 1234567, 6125, 0 * 256 + 98}), hits[1]);
}

TEST(VostokInterface, DecoderTimeBelowElapsedIsPassedOnUnchanged)
{
    FakePort port;
    VostokInterface decoder(&port);
    ManualClock clock(0);
    ASSERT_TRUE(decoder.Connect());
    clock.Advance(60000);
    HitLog log;
    // 6000 hundredths have passed but the decoder says 1234, so an offset would have to be
    // negative; the time is reported as it stands.
    ASSERT_TRUE(Parse(decoder, VostokPassing("2000000", "12.34", 50, 0), log));
    ASSERT_TRUE(Parse(decoder, VostokPassing("2000000", "25.00", 255, 0), log));
    ASSERT_EQ(2u, log.Count());
    EXPECT_EQ(1234u, log.Hits()[0].time);
    EXPECT_EQ(2500u, log.Hits()[1].time);
    // Strength is doubled into the low byte but stops at 100: 255 does not become 510.
    EXPECT_EQ(100, log.Hits()[1].strengthAndFlags & 0xFF);
}

TEST(VostokInterface, TimeBeforeTheOffsetIsRefusedNotWrapped)
{
    FakePort port;
    VostokInterface decoder(&port);
    ManualClock clock(0);
    ASSERT_TRUE(decoder.Connect());
    HitLog log;
    clock.Advance(1000);
    ASSERT_TRUE(Parse(decoder, VostokPassing("2000000", "500.00", 50, 0), log)); // offset 49900
    std::string error;
    // 10000 - 49900 in 32 unsigned bits would wrap to 4294927396, a passing more than a year
    // ahead.
    EXPECT_FALSE(Parse(decoder, VostokPassing("2000000", "100.00", 50, 0), log, &error));
    EXPECT_EQ("Invalid AMB Message.", error);
    EXPECT_EQ(1u, log.Count());
}

TEST(VostokInterface, OtherKindsAndPassingsWhileClosedChangeNothing)
{
    FakePort port;
    VostokInterface decoder(&port);
    HitLog log;
    // On a closed link a well-formed passing still returns true; it just yields no hit.
    EXPECT_TRUE(Parse(decoder, VostokPassing("1234567", "5.00", 25, 1), log));
    EXPECT_TRUE(Parse(decoder, ToBytes("\x01#,1,0,0,\r\n"), log));
    EXPECT_TRUE(Parse(decoder, ToBytes("\x01$,1,0,5,\r\n"), log));
    EXPECT_TRUE(Parse(decoder, ToBytes("\x01?,1,0,11,\r\n"), log));
    EXPECT_EQ(0u, log.Count());
    EXPECT_TRUE(port.Writes().empty());
    ASSERT_TRUE(decoder.Connect());
    std::string error;
    EXPECT_FALSE(Parse(decoder, ToBytes("\x01@,1,0,123,5.0,0,1,1,\r\n"), log, &error));
    EXPECT_EQ("Invalid AMB Message.", error);
}

TEST(VostokInterface, ConnectWithoutAPortFails)
{
    VostokInterface decoder(nullptr);
    EXPECT_FALSE(decoder.Connect());
    EXPECT_FALSE(decoder.IsConnected());
}

// The port's receive thread goes on converting passings while the link is opened again.
TEST(VostokInterface, RestartsWhilePassingsArriveKeepOneTimeBase)
{
    FakePort port;
    VostokInterface decoder(&port);
    ManualClock clock; // time stands still: every passing fixes or meets an offset of its own time
    ASSERT_TRUE(decoder.Connect());
    std::atomic<bool> stop{false};
    std::atomic<int> converted{0};
    std::atomic<int> wrong{0};
    std::thread receiver([&] {
        Bytes bytes = VostokPassing("1234567", "500.00", 25, 3);
        auto callback = [&](uint8_t, int32_t, uint32_t time, uint16_t) {
            ++converted;
            // 500.00 s at an elapsed time of 0 fixes the offset at 50000 and reports 0. Another
            // value would mean that the passing mixed the time bases of two openings.
            wrong += time != 0 ? 1 : 0;
        };
        char error[cTimerErrorTextSize];
        while (!stop)
            decoder.HandleMessage(bytes.data(), static_cast<int16_t>(bytes.size()), callback, error);
    });
    // Passings that meet a closed link are not counted, so 100 restarts may convert too few. The
    // upper bound ends the loop even if none get through.
    for (int n = 0; n < 100 || (converted < 100 && n < 100000); ++n) {
        decoder.Disconnect();
        if (!decoder.Connect()) {
            // Not a fatal assertion: returning here would destroy a thread that is still joinable,
            // which terminates the program.
            ADD_FAILURE() << "restart " << n;
            break;
        }
    }
    stop = true;
    receiver.join();
    EXPECT_GE(converted.load(), 100);
    EXPECT_EQ(0, wrong.load());
}
