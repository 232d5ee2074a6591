/*
 * Feeds text lines to AMB20Interface and checks the hits, error texts and link state that result.
 * The helper Parse plays the part of the port's receive thread by passing a line to HandleMessage.
 * Connect succeeds when a status line arrives while it waits, so the fake port's onConnect hook
 * sends one at that moment. Time tests set a manual clock before Connect, because hit times count
 * from the opening of the link.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "DecoderTestSupport.h"
#include "HardwareIO/AMB20Interface.h"
#include "support/ManualClock.h"

namespace {
struct Parsed
{
    bool ok;
    std::string error;
    std::vector<Hit> hits;
};

// The error buffer starts as zeros, so a message that sets no error text gives an empty string.
Parsed Parse(AMB20Interface& decoder, const std::string& text)
{
    HitLog log;
    char error[cTimerErrorTextSize] = {};
    Bytes bytes = ToBytes(text);
    bool ok = decoder.HandleMessage(bytes.data(), static_cast<int16_t>(bytes.size()), log.Callback(), error);
    return {ok, error, log.Hits()};
}

// A passing at a time of day, as the decoder writes it.
std::string Passing(int car, int hours, int minutes, int seconds, int hundredths, int strength)
{
    char text[32];
    // One marker, six fields of two digits and the two end characters make 15. %02d is a minimum
    // width: a value above 99 would lengthen the message and fail for its length.
    std::snprintf(text, sizeof(text), "@%02d%02d%02d%02d%02d%02d\r\n", car, hours, minutes, seconds, hundredths,
                  strength);
    return text;
}
} // namespace

TEST(AMB20Interface, MarkersAndLengthFrameItsMessages)
{
    AMB20Interface decoder(nullptr);
    EXPECT_STREQ("@", decoder.GetStartString());
    EXPECT_STREQ("\r\n", decoder.GetEndString());
    EXPECT_EQ(15, decoder.GetMaxMessageLength());
}

TEST(AMB20Interface, PassingGivesCarTimeOfDayAndStrengthBeforeAnyLinkOpened)
{
    AMB20Interface decoder(nullptr);
    // Read in pairs: car 07, 00:15:02.34, strength 42. The time is (15 * 60 + 2) * 100 + 34 =
    // 90234 hundredths, here counted from midnight as no link has opened; the strength is 42 * 2 =
    // 84.
    Parsed parsed = Parse(decoder, "@070015023442\r\n");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    ASSERT_EQ(1u, parsed.hits.size());
    EXPECT_EQ((Hit{2, 7, 90234, 255 * 256 + 84}), parsed.hits[0]);
}

TEST(AMB20Interface, StrengthFieldScalesToPercent)
{
    AMB20Interface decoder(nullptr);
    // The field is doubled and capped at 100: 49 gives 98, 50 gives 100, and 99 stays at 100.
    const std::pair<int, int> cases[] = {{0, 0}, {25, 50}, {49, 98}, {50, 100}, {99, 100}};
    for (auto [field, percent] : cases) {
        Parsed parsed = Parse(decoder, Passing(1, 0, 0, 1, 0, field));
        ASSERT_EQ(1u, parsed.hits.size());
        EXPECT_EQ(percent, parsed.hits[0].strengthAndFlags & 0xFF) << "field " << field;
    }
}

TEST(AMB20Interface, BadPassingsAreRefusedWithTheirReason)
{
    AMB20Interface decoder(nullptr);
    const std::pair<std::string, std::string> cases[] = {
        {Passing(0, 0, 15, 2, 34, 42), "Invalid AMB20 message data"},
        {Passing(21, 0, 15, 2, 34, 42), "Invalid AMB20 message data"},
        {Passing(7, 0, 60, 2, 34, 42), "Invalid AMB20 message data"},
        {Passing(7, 0, 15, 60, 34, 42), "Invalid AMB20 message data"},
        {"@0700150234\r\n", "Invalid AMB20 message length"},
        {"@07001502344\r\n", "Invalid AMB20 message length"},
        {"@070015023\r\n", "Invalid AMB20 message length"},
    };
    for (const auto& [text, reason] : cases) {
        Parsed parsed = Parse(decoder, text);
        EXPECT_FALSE(parsed.ok) << text;
        EXPECT_EQ(reason, parsed.error) << text;
        EXPECT_TRUE(parsed.hits.empty());
    }
    // A letter in any digit field: the number error's own text.
    for (int position = 1; position <= 12; ++position) {
        // Built anew in each round so that one letter at a time is wrong. Position 0 is the
        // marker; 1 to 12 are the digits.
        std::string text = "@070015023442\r\n";
        text[position] = 'x';
        Parsed parsed = Parse(decoder, text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_NE(std::string::npos, parsed.error.find("number")) << parsed.error;
        EXPECT_TRUE(parsed.hits.empty());
    }
}

TEST(AMB20Interface, ConnectRaisesRtsAndWaitsForAStatusLine)
{
    FakePort port;
    AMB20Interface decoder(&port);
    port.onConnect = [&] { Parse(decoder, "@S0000000\r\n"); };
    EXPECT_TRUE(decoder.Connect());
    EXPECT_TRUE(port.lastRaiseRts);
    EXPECT_TRUE(decoder.IsConnected());
    decoder.Disconnect();
    EXPECT_TRUE(port.lastDropRts);
    EXPECT_FALSE(decoder.IsConnected());
    EXPECT_FALSE(AMB20Interface(nullptr).Connect());
}

TEST(AMB20Interface, StatusLineBeforeConnectDoesNotConfirmALaterLink)
{
    FakePort port;
    AMB20Interface decoder(&port);
    EXPECT_TRUE(Parse(decoder, "@S0000000\r\n").ok);
    EXPECT_FALSE(decoder.Connect()); // waits the full 2 s: no status line after the link opened
    // The failed Connect has to undo what it began: the port is disconnected and RTS dropped.
    EXPECT_EQ(1, port.disconnectCount);
    EXPECT_TRUE(port.lastDropRts);
}

TEST(AMB20Interface, TimesCountFromTheOpeningOfTheLinkAcrossMidnight)
{
    FakePort port;
    AMB20Interface decoder(&port);
    ManualClock clock(100000);
    port.onConnect = [&] { Parse(decoder, "@S0000000\r\n"); };
    ASSERT_TRUE(decoder.Connect());
    // The first passing 30 s after the link opened fixes the offset...
    clock.Advance(30000);
    // The manual clock makes this passing 3000 hundredths, whatever the decoder's time of day. The
    // next is 15.25 s later: its time of day falls from 8639000 to 525, and adding a day of
    // 8640000 gives the difference of 1525.
    Parsed first = Parse(decoder, Passing(3, 23, 59, 50, 0, 10));
    ASSERT_EQ(1u, first.hits.size());
    EXPECT_EQ(3000u, first.hits[0].time);
    // ...and the next lap, after the decoder's midnight, keeps counting up.
    Parsed second = Parse(decoder, Passing(3, 0, 0, 5, 25, 10));
    ASSERT_EQ(1u, second.hits.size());
    EXPECT_EQ(3000u + 1525u, second.hits[0].time);

    // A new link fixes a new offset.
    decoder.Disconnect();
    // Only the 500 ms after the second Connect may count, hence 50; neither this pause nor the
    // first link's offset may show.
    clock.Advance(70000);
    ASSERT_TRUE(decoder.Connect());
    clock.Advance(500);
    EXPECT_EQ(50u, Parse(decoder, Passing(3, 10, 0, 0, 0, 10)).hits.at(0).time);
}

// The port's receive thread goes on converting passings while the link is opened again.
TEST(AMB20Interface, RestartsWhilePassingsArriveKeepOneTimeBase)
{
    FakePort port;
    AMB20Interface decoder(&port);
    ManualClock clock; // time stands still: every passing fixes or meets an offset of its own time
    port.onConnect = [&] { Parse(decoder, "@S0000000\r\n"); };
    ASSERT_TRUE(decoder.Connect());
    std::atomic<bool> stop{false};
    std::atomic<int> converted{0};
    std::atomic<int> wrong{0};
    std::thread receiver([&] {
        Bytes bytes = ToBytes(Passing(3, 10, 0, 0, 0, 10));
        auto callback = [&](uint8_t, int32_t, uint32_t time, uint16_t) {
            ++converted;
            // With the clock standing still, any time other than 0 comes from an offset that
            // belongs to another link.
            wrong += time != 0 ? 1 : 0;
        };
        char error[cTimerErrorTextSize];
        while (!stop)
            decoder.HandleMessage(bytes.data(), static_cast<int16_t>(bytes.size()), callback, error);
    });
    // At least 100 restarts, then more until 100 passings were converted, so that a slow receiver
    // still overlaps them; 100000 ends the wait.
    for (int n = 0; n < 100 || (converted < 100 && n < 100000); ++n) {
        decoder.Disconnect();
        if (!decoder.Connect()) {
            // Leaves the loop but not the test: the receiver must still be stopped and joined, as
            // destroying a running std::thread ends the program.
            ADD_FAILURE() << "restart " << n;
            break;
        }
    }
    stop = true;
    receiver.join();
    EXPECT_GE(converted.load(), 100);
    EXPECT_EQ(0, wrong.load());
}
