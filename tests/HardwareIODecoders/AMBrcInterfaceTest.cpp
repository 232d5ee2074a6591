/*
 * Checks the message format on its own and then the command exchange of AMBrcInterface built on
 * it. Commands are queued and written by the interface's send thread; the fake port's onWrite hook
 * sees each one and can answer by passing a reply to HandleMessage. A reply with result 37
 * completes the waiting command, 0 causes one resend, and silence runs into the reply wait.
 * Because writing happens on another thread, tests wait until the interface is idle, or until a
 * promise is set, before they look at what was sent.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "DecoderTestSupport.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/AMBrcInterface.h"
#include "HardwareIO/AMBrcMessage.h"

namespace {
bool Parse(AMBrcInterface& decoder, const Bytes& bytes, HitLog& log, std::string* error = nullptr)
{
    char text[cTimerErrorTextSize] = {};
    bool ok = decoder.HandleMessage(bytes.data(), static_cast<int16_t>(bytes.size()), log.Callback(), text);
    if (error)
        *error = text;
    return ok;
}

// A decoder that answers each command at once with the given results, in turn (then success).
struct AnsweringDecoder
{
    // The hook answers from inside the write, so the reply arrives on the writing thread before
    // the write has returned. It keeps this object's address and a reference to the decoder, so
    // the object must stay where it was built. The decoder is made first without a port and gets
    // this one through SetPort, since each needs the other.
    explicit AnsweringDecoder(AMBrcInterface& decoder, std::vector<int> results = {}) : results(std::move(results))
    {
        port.onWrite = [this, &decoder](const Bytes&) {
            // this-> is needed: the bare name is the constructor's parameter, which has already
            // been moved from. Results {0, 0} refuse two commands; after them comes 37.
            int result = next < this->results.size() ? this->results[next++] : 37;
            HitLog ignored;
            Parse(decoder, ToBytes("\x01$,1,0," + std::to_string(result) + ",\r\n"), ignored);
        };
    }
    FakePort port;
    std::vector<int> results;
    size_t next = 0;
};

// Commands are written by the send thread: once it is idle, these are all it ever sends.
std::vector<Bytes> SentCommands(AMBrcInterface& decoder, FakePort& port)
{
    // A timeout is noted as a failure but the writes are still returned, so the caller can show
    // what was sent.
    EXPECT_TRUE(decoder.WaitUntilIdle(5000));
    return port.Writes();
}
} // namespace

TEST(AMBrcMessage, CommandsAreFormattedByteExact)
{
    AMBrcMessage initialise;
    // Init supplies the decoder id and the command number, AddInt the argument after them: 1, 0,
    // 37 and 0, with a separator after the last field too.
    initialise.Init(AMBrcMessage::eKindInitialise, 1, 0, nullptr);
    initialise.AddInt(0);
    uint8_t buffer[64];
    int count = initialise.Format(buffer, sizeof(buffer));
    EXPECT_EQ("01 3F 2C 31 2C 30 2C 33 37 2C 30 2C 0D 0A", ToHex(Bytes(buffer, buffer + count)));
    EXPECT_EQ(14, count);

    AMBrcMessage open;
    open.Init(AMBrcMessage::eKindOpenLink, 12, 0, nullptr);
    count = open.Format(buffer, sizeof(buffer));
    EXPECT_EQ(ToBytes("\x01?,12,0,11,\r\n"), Bytes(buffer, buffer + count));
    EXPECT_THROW(open.AddInt(5), KVTException); // the open-link command has 3 fields

    AMBrcMessage clock;
    clock.Init(AMBrcMessage::eKindSetClock, 1, 0, nullptr);
    clock.AddInt(125);
    count = clock.Format(buffer, sizeof(buffer));
    EXPECT_EQ(ToBytes("\x01?,1,0,9,125,\r\n"), Bytes(buffer, buffer + count));
}

TEST(AMBrcMessage, FieldsReadWithAnySeparatorAndAutomaticBase)
{
    // The last text writes the same values in other bases: 0x12D687 is 1234567, and 0226 with its
    // leading zero is octal for 150.
    for (const char* text :
         {"\x01@,1,0,1234567,123.45,0,150,3,\r\n", "\x01@;1;0;1234567;123.45;0;150;3;\r\n",
          "\x01@\t1\t0\t1234567\t123.45\t0\t150\t3\t\r\n", "\x01@,1,0,0x12D687,123.45,0,0226,3,\r\n"}) {
        AMBrcMessage message;
        Bytes bytes = ToBytes(text);
        ASSERT_NO_THROW(message.Parse(bytes.data(), static_cast<int32_t>(bytes.size()))) << text;
        EXPECT_EQ(AMBrcMessage::eKindPassing, message.GetKind());
        EXPECT_EQ(7, message.GetFieldCount());
        // Fields count from 0 behind the type character, and the upper limit comes before the
        // lower one. Index 2 is the transponder, 3 the time and 5 the strength.
        EXPECT_EQ(1234567, message.GetInt(2, 9999999, 1000000));
        EXPECT_DOUBLE_EQ(123.45, message.GetReal(3, 172800));
        EXPECT_EQ(150, message.GetInt(5, 255, 0));
    }
}

TEST(AMBrcMessage, BadMessagesAreRefused)
{
    // These fail in Parse itself, before a field is read with its limits. Values that are well
    // formed but out of range are refused later, by the interface.
    const char* refused[] = {
        "\x01@,1,0,1234567,,0,150,3,\r\n",                 // empty field
        "\x01@,1,0,1234567,123.450000000000,0,150,3,\r\n", // 16 characters
        "\x01@,1,0,1234567,123.45,0,150,3,4,\r\n",         // eighth field
        "\x01X,1,0,\r\n",                                  // unknown type
        "\x02@,1,0,\r\n",                                  // wrong start
        "\x01?,1,0,99,\r\n",                               // no such command
        "\x01?,1,0,\r\n",                                  // command without its number
        "\x01@,\r",                                        // too short
        "\x01@,1,0,1234567,123.45,0,150,3\r\n,",           // separator as last byte
        "\x01$,1,0,99999999999,\r\n",                      // beyond 32 bits
    };
    for (const char* text : refused) {
        AMBrcMessage message;
        Bytes bytes = ToBytes(text);
        EXPECT_THROW(message.Parse(bytes.data(), static_cast<int32_t>(bytes.size())), KVTException) << text;
    }
    AMBrcMessage message;
    EXPECT_THROW(message.Parse(nullptr, 10), KVTException);
}

TEST(AMBrcInterface, PassingWhileConnectedGivesTransponderTimeStrengthAndFlags)
{
    AMBrcInterface decoder(nullptr);
    AnsweringDecoder answering(decoder);
    decoder.SetPort(&answering.port);
    ASSERT_TRUE(decoder.Connect());
    EXPECT_EQ(1, answering.port.connectCount);
    HitLog log;
    // 123.45 s becomes 12345 hundredths. The low byte of the last value is the strength, 150
    // giving 100 percent; the high byte is 1 for a final field of 3, and 0 for the 2 sent in the
    // loop below.
    ASSERT_TRUE(Parse(decoder, ToBytes("\x01@,1,0,1234567,123.45,0,150,3,\r\n"), log));
    ASSERT_EQ(1u, log.Count());
    EXPECT_EQ((Hit{2, 1234567, 12345, 1 * 256 + 100}), log.Hits()[0]);
    EXPECT_EQ(1, decoder.GetDecoderId());

    // A strength of 150 is full scale: 149 * 100 / 150 is 99.3 and is cut to 99, while 255 is
    // capped at 100.
    const std::pair<int, int> strengths[] = {{0, 0}, {75, 50}, {149, 99}, {150, 100}, {255, 100}};
    for (auto [value, percent] : strengths) {
        HitLog one;
        ASSERT_TRUE(Parse(decoder, ToBytes("\x01@,3,0,1234567,1,0," + std::to_string(value) + ",2,\r\n"), one));
        EXPECT_EQ(percent, one.Hits().at(0).strengthAndFlags & 0xFF) << value;
        EXPECT_EQ(0, one.Hits().at(0).strengthAndFlags >> 8);
    }
    // The id follows the last message heard, from 1 to 3, and commands made later will carry it.
    EXPECT_EQ(3, decoder.GetDecoderId());
}

TEST(AMBrcInterface, BadPassingsGiveTheMessageErrorAndNoHit)
{
    AMBrcInterface decoder(nullptr);
    AnsweringDecoder answering(decoder);
    decoder.SetPort(&answering.port);
    // Connected first, because a passing before the link opens is reported to nobody and an empty
    // log would prove nothing.
    ASSERT_TRUE(decoder.Connect());
    const char* refused[] = {
        "\x01@,1,0,123456,1.0,0,150,3,\r\n",        // six-digit transponder
        "\x01@,1,0,1234567,172800.01,0,150,3,\r\n", // time above 48 hours
        "\x01@,1,0,1234567,nan,0,150,3,\r\n",       // no number
        "\x01@,1,0,1234567,-5.0,0,150,3,\r\n",      // before the clock started
        "\x01@,1,0,1234567,1.0,0,256,3,\r\n",       // strength out of range
        "\x01@,1,0,1234567,1.0,0,150,16,\r\n",      // hits out of range
        "\x01@,1,0,1234567,1.0,0,150,3\r\n",        // missing end separator
        "\x01@,255,0,1234567,1.0,0,150,3,\r\n",     // decoder id out of range
    };
    for (const char* text : refused) {
        HitLog log;
        std::string error;
        EXPECT_FALSE(Parse(decoder, ToBytes(text), log, &error)) << text;
        // The same text for every cause, whether the format or a range is at fault.
        EXPECT_EQ("Invalid AMB Message.", error);
        EXPECT_EQ(0u, log.Count());
    }
}

TEST(AMBrcInterface, InitialiseAndConnectSendTheirCommands)
{
    AMBrcInterface decoder(nullptr);
    AnsweringDecoder answering(decoder);
    decoder.SetPort(&answering.port);
    HitLog log;
    // Passings before the link opens are accepted and reported to nobody.
    EXPECT_TRUE(Parse(decoder, ToBytes("\x01@,1,0,1234567,1.0,0,150,3,\r\n"), log));
    EXPECT_EQ(0u, log.Count());
    ASSERT_TRUE(decoder.Initialise());
    EXPECT_TRUE(decoder.IsInitialised());
    // Initialise exchanges its command without connecting the port; that is left to Connect.
    EXPECT_EQ(0, answering.port.connectCount);
    ASSERT_TRUE(decoder.Connect());
    EXPECT_FALSE(answering.port.lastRaiseRts);
    decoder.SetClock(125);
    // SetClock does not wait for its reply, so the list is complete only after the send thread has
    // become idle.
    std::vector<Bytes> writes = SentCommands(decoder, answering.port);
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(ToBytes("\x01?,1,0,37,0,\r\n"), writes[0]);
    EXPECT_EQ(ToBytes("\x01?,1,0,11,\r\n"), writes[1]);
    EXPECT_EQ(ToBytes("\x01?,1,0,9,125,\r\n"), writes[2]);
    decoder.Disconnect();
    EXPECT_FALSE(decoder.IsConnected());
    EXPECT_FALSE(decoder.IsInitialised());
    EXPECT_EQ(1, answering.port.disconnectCount);
}

TEST(AMBrcInterface, RefusedCommandIsSentOnceMoreAheadOfTheQueue)
{
    FakePort port;
    AMBrcInterface decoder(&port);
    std::atomic<int> writeCount{0};
    // The replies name decoder 7; the resent command carries the id last heard.
    port.onWrite = [&](const Bytes&) {
        // Runs on the send thread while Initialise waits in the test's thread. SetClock is called
        // before the reply is given, so its command is already in the queue when the refusal calls
        // for a resend.
        int number = ++writeCount;
        if (number == 1)
            decoder.SetClock(2); // queued while the initialise command waits for its reply
        HitLog ignored;
        Parse(decoder, ToBytes(number == 1 ? "\x01$,7,0,0,\r\n" : "\x01$,7,0,37,\r\n"), ignored);
    };
    ASSERT_TRUE(decoder.Initialise());
    std::vector<Bytes> writes = SentCommands(decoder, port);
    ASSERT_EQ(3u, writes.size());
    EXPECT_EQ(ToBytes("\x01?,1,0,37,0,\r\n"), writes[0]);
    EXPECT_EQ(ToBytes("\x01?,7,0,37,0,\r\n"), writes[1]);
    // Still id 1: the clock command got its id when it was queued, before a reply had named
    // decoder 7. The resend in front of it was formatted afterwards and carries 7.
    EXPECT_EQ(ToBytes("\x01?,1,0,9,2,\r\n"), writes[2]);
}

TEST(AMBrcInterface, SecondRefusalFailsTheCommand)
{
    AMBrcInterface decoder(nullptr);
    // Both the first sending and the resend are refused. Two writes and an empty queue show that
    // there is no third try.
    AnsweringDecoder answering(decoder, {0, 0});
    decoder.SetPort(&answering.port);
    EXPECT_FALSE(decoder.Initialise());
    EXPECT_EQ(2u, SentCommands(decoder, answering.port).size());
    EXPECT_EQ(0, decoder.GetQueuedCount());
}

TEST(AMBrcInterface, ReplyWithoutAWaitingCommandIsIgnored)
{
    FakePort port;
    AMBrcInterface decoder(&port);
    HitLog log;
    // Result 0 would cause a resend if a command were waiting; here nothing may be written.
    EXPECT_TRUE(Parse(decoder, ToBytes("\x01$,1,0,0,\r\n"), log));
    EXPECT_TRUE(port.Writes().empty());
    EXPECT_FALSE(decoder.IsConnected());
}

TEST(AMBrcInterface, UnansweredCommandFailsAfterTheReplyWait)
{
    FakePort port;
    AMBrcInterface decoder(&port);
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(decoder.Initialise());
    auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the full reply wait was used. The upper one shows that the
    // command's own timeout ended Initialise, not the longer handshake wait around it.
    EXPECT_GE(waited, std::chrono::milliseconds(AMBrcInterface::cReplyWaitMs));
    EXPECT_LT(waited, std::chrono::milliseconds(AMBrcInterface::cHandshakeWaitMs));
}

TEST(AMBrcInterface, NotIdleWhileACommandAwaitsItsReply)
{
    FakePort port;
    std::promise<void> written;
    // set_value throws when called a second time, so this hook relies on an unanswered command
    // being written once, as the count at the end confirms.
    port.onWrite = [&](const Bytes&) { written.set_value(); };
    AMBrcInterface decoder(&port);
    EXPECT_TRUE(decoder.WaitUntilIdle(0));
    std::thread controller([&] { EXPECT_FALSE(decoder.Initialise()); }); // nobody answers
    EXPECT_EQ(written.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Nothing is queued, yet the command still waits for its reply.
    EXPECT_EQ(0, decoder.GetQueuedCount());
    // Too short for the reply wait to run out, so the answer must be no; the next call is long
    // enough for the command to fail and leave the interface idle.
    EXPECT_FALSE(decoder.WaitUntilIdle(20));
    EXPECT_TRUE(decoder.WaitUntilIdle(AMBrcInterface::cReplyWaitMs + 3000));
    controller.join();
    EXPECT_EQ(1u, port.Writes().size());
}

// The send thread ends on the stop itself, not on its next look at a flag: whether it waits for a
// command or for the reply to one.
TEST(AMBrcInterface, ADecoderGoesAwayAtOnceIdleOrAwaitingAReply)
{
    std::chrono::steady_clock::duration stopping{};
    for (int round = 0; round < 5; ++round) {
        FakePort port;
        std::promise<void> written;
        port.onWrite = [&](const Bytes&) { written.set_value(); };
        // Held by pointer so that reset runs the destructor, which has to end the send thread, at
        // a moment that can be timed.
        auto idle = std::make_unique<AMBrcInterface>(&port);
        auto started = std::chrono::steady_clock::now();
        idle.reset();
        stopping += std::chrono::steady_clock::now() - started;

        auto waiting = std::make_unique<AMBrcInterface>(&port);
        waiting->SetClock(125); // nobody answers
        // Without this wait the command might still be queued, and the stop would not meet the
        // thread waiting for a reply.
        ASSERT_EQ(written.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_FALSE(waiting->WaitUntilIdle(0));
        // Started afresh, so the time spent waiting for the write is not counted as stopping.
        started = std::chrono::steady_clock::now();
        waiting.reset();
        stopping += std::chrono::steady_clock::now() - started;
    }
    // The send thread's bounded waits are a second or more: ten stops together stay below even one
    // of them, with room for a loaded machine under ThreadSanitizer.
    EXPECT_LT(stopping, std::chrono::milliseconds(800)) << "a stop waited out a bounded wait";
}

TEST(AMBrcInterface, DecimalTimesDoNotLoseAHundredth)
{
    AMBrcInterface decoder(nullptr);
    AnsweringDecoder answering(decoder);
    decoder.SetPort(&answering.port);
    ASSERT_TRUE(decoder.Connect());
    // 0.29 is held as 0.28999..., which truncated would read as 28 hundredths.
    const std::pair<const char*, uint32_t> cases[] = {{"0.29", 29},        {"1.299", 129},       {"0.57", 57},
                                                      {"1234.56", 123456}, {"172800", 17280000}, {"0", 0}};
    // Digits beyond the hundredths are dropped and not rounded: 1.299 gives 129, not 130. Yet 0.29
    // must give 29, so a plain truncation of the product is not enough. 172800 is the upper limit
    // and still accepted.
    for (auto [seconds, hundredths] : cases) {
        HitLog log;
        ASSERT_TRUE(Parse(decoder, ToBytes(std::string("\x01@,1,0,1234567,") + seconds + ",0,1,0,\r\n"), log));
        EXPECT_EQ(hundredths, log.Hits().at(0).time) << seconds;
    }
}
