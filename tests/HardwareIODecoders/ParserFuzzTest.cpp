// A short fuzz pass over every parser: random garbage and damaged copies of good messages never
// crash, are refused with a reason, and never produce a passing; through the controller's
// framing, good messages separated by garbage all arrive, in order, however the bytes are cut.
#include <gtest/gtest.h>

#include <random>

#include "DecoderProtocols.h"
#include "DecoderTestSupport.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/AMB20Interface.h"
#include "HardwareIO/AMBrcInterface.h"
#include "HardwareIO/AMBrcMessage.h"
#include "HardwareIO/AmbRc3Interface.h"
#include "HardwareIO/VostokInterface.h"
#include "TcpDecoderSimulator.h"
#include "support/ControllerRig.h"

namespace {
constexpr int cRounds = 4000;

Bytes RandomBytes(std::mt19937& random, size_t count)
{
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Flips, cuts or repeats a few bytes of a good message.
Bytes Damage(std::mt19937& random, Bytes bytes)
{
    int changes = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < changes && !bytes.empty(); ++i) {
        size_t at = random() % bytes.size();
        switch (random() % 4) {
        case 0:
            bytes[at] = static_cast<uint8_t>(random());
            break;
        case 1:
            bytes[at] ^= static_cast<uint8_t>(1u << (random() % 8));
            break;
        case 2:
            bytes.resize(at);
            break;
        default:
            bytes.insert(bytes.begin() + static_cast<long>(at), bytes[at]);
            break;
        }
    }
    return bytes;
}

// Feeds one message as the framing would and checks the result's invariants.
void Feed(TimerInterface& decoder, const Bytes& bytes, HitLog& log, bool garbage)
{
    size_t before = log.Count();
    char error[cTimerErrorTextSize] = {};
    int16_t length = static_cast<int16_t>(bytes.size());
    bool ok = decoder.HandleMessage(bytes.empty() ? nullptr : bytes.data(), length, log.Callback(), error);
    size_t added = log.Count() - before;
    if (!ok) {
        EXPECT_NE('\0', error[0]) << ToHex(bytes);
        EXPECT_EQ(0u, added) << ToHex(bytes);
    }
    EXPECT_LE(added, 1u);
    if (garbage) {
        EXPECT_EQ(0u, added) << ToHex(bytes);
    }
}

// Garbage framed by the decoder's own markers, as the controller would hand it over.
Bytes FramedGarbage(std::mt19937& random, const TimerInterface& decoder)
{
    std::string start = decoder.GetStartString();
    std::string end = decoder.GetEndString();
    size_t inner = random() % (decoder.GetMaxMessageLength() - start.size() - end.size() + 1);
    Bytes bytes = ToBytes(start);
    Bytes middle = RandomBytes(random, inner);
    bytes.insert(bytes.end(), middle.begin(), middle.end());
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

void FuzzDecoder(TimerInterface& decoder, const std::vector<Bytes>& goodMessages, unsigned seed,
                 const std::function<void()>& beforeGoodMessages = nullptr)
{
    std::mt19937 random(seed);
    HitLog log;
    for (int round = 0; round < cRounds; ++round) {
        Feed(decoder, FramedGarbage(random, decoder), log, true);
        Bytes damaged = Damage(random, goodMessages[random() % goodMessages.size()]);
        // The framing never hands over an empty message or one beyond the limit.
        if (!damaged.empty() && damaged.size() <= decoder.GetMaxMessageLength())
            Feed(decoder, damaged, log, false);
    }
    // The good messages still parse after all that.
    if (beforeGoodMessages)
        beforeGoodMessages();
    size_t before = log.Count();
    for (const Bytes& message : goodMessages)
        Feed(decoder, message, log, false);
    EXPECT_EQ(goodMessages.size(), log.Count() - before);
}

std::vector<Bytes> AmbRcPassings()
{
    return {decsim::EncodeAmbRcPassing(2, 9999999, 0.29, 0, 0), decsim::EncodeAmbRcPassing(1, 1234567, 123.45, 150, 3),
            decsim::EncodeAmbRcPassing(254, 1000000, 172800, 255, 15)};
}

// Hands the stream to the controller in random cuts of 1 to maxChunk bytes, as a port would,
// and returns the transponders of the passings that came out.
std::vector<int32_t> DeliverInRandomCuts(ControllerRig& rig, HitLog& hits, const Bytes& stream, std::mt19937& random,
                                         size_t maxChunk)
{
    for (size_t at = 0; at < stream.size();) {
        size_t chunk = std::min<size_t>(1 + random() % maxChunk, stream.size() - at);
        rig.Deliver(Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + chunk)));
        at += chunk;
    }
    std::vector<int32_t> received;
    for (const Hit& hit : hits.Hits())
        received.push_back(hit.transponder);
    return received;
}

// Pure garbage, markers and all, in random cuts: no passing, no crash.
void ExpectGarbageMakesNoPassing(ControllerRig& rig, HitLog& hits, std::mt19937& random, size_t maxChunk)
{
    size_t before = hits.Count();
    for (int i = 0; i < 2000; ++i)
        rig.Deliver(RandomBytes(random, 1 + random() % maxChunk));
    EXPECT_EQ(before, hits.Count());
}
} // namespace

TEST(ParserFuzz, Amb20)
{
    AMB20Interface decoder(nullptr);
    FuzzDecoder(decoder, {decsim::EncodeAmb20Passing(7, 90234, 42), decsim::EncodeAmb20Passing(20, 8639999, 99)}, 1);
}

TEST(ParserFuzz, AmbRcAndItsMessage)
{
    FakePort port;
    AMBrcInterface decoder(&port);
    port.onWrite = [&](const Bytes&) {
        HitLog ignored;
        Bytes reply = decsim::EncodeAmbRcReply(1, 11);
        char error[cTimerErrorTextSize] = {};
        decoder.HandleMessage(reply.data(), static_cast<int16_t>(reply.size()), ignored.Callback(), error);
    };
    ASSERT_TRUE(decoder.Connect());
    FuzzDecoder(decoder, AmbRcPassings(), 2);

    std::mt19937 random(3);
    for (int round = 0; round < cRounds; ++round) {
        Bytes bytes = RandomBytes(random, random() % 80);
        if (!bytes.empty() && random() % 2)
            bytes[0] = 0x01;
        AMBrcMessage message;
        try {
            message.Parse(bytes.data(), static_cast<int32_t>(bytes.size()));
            EXPECT_LE(message.GetFieldCount(), AMBrcMessage::cMaxFields);
        } catch (KVTException& e) {
            EXPECT_EQ(35, e.GetTypeCode());
        }
    }
}

TEST(ParserFuzz, Vostok)
{
    FakePort port;
    VostokInterface decoder(&port);
    ASSERT_TRUE(decoder.Connect());
    // A new link: the offset fixed by some damaged passing must not refuse the good ones.
    FuzzDecoder(decoder, AmbRcPassings(), 4, [&] {
        decoder.Disconnect();
        decoder.Connect();
    });
}

TEST(ParserFuzz, AmbRc3AndItsRecords)
{
    FakePort port;
    CAmbRc3Interface decoder(&port);
    port.onWrite = [&](const Bytes&) {
        HitLog ignored;
        Bytes reply = decsim::EncodeAmbRc3GetTimeReply(1000);
        char error[cTimerErrorTextSize] = {};
        decoder.HandleMessage(reply.data(), static_cast<int16_t>(reply.size()), ignored.Callback(), error);
    };
    ASSERT_TRUE(decoder.Connect());
    std::vector<Bytes> good = {decsim::EncodeAmbRc3Passing(1234567, 1000 + 123456789, 100),
                               decsim::EncodeAmbRc3Passing(0x8E8F8D, 0x8D8E8F8D8E, 0x8E8F),
                               decsim::EncodeAmbRc3Passing(1, 1000, 0)};
    FuzzDecoder(decoder, good, 5);

    // Records with a valid checksum but random contents: refused or read, never a crash.
    std::mt19937 random(6);
    HitLog log;
    for (int round = 0; round < cRounds; ++round) {
        std::vector<decsim::AmbRc3Field> fields;
        int count = static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i)
            fields.push_back({static_cast<uint8_t>(random() % 8), RandomBytes(random, random() % 12)});
        uint16_t type = (random() % 2) ? 1 : static_cast<uint16_t>(random());
        Bytes record = decsim::EncodeAmbRc3(type, fields, random() % 4 == 0);
        if (record.size() <= 512)
            Feed(decoder, record, log, false);
    }
}

TEST(ParserFuzz, FramingDeliversEveryGoodMessageAmidGarbage)
{
    ControllerRig rig(decsim::SerialProtocol::Vostok);
    rig.controller->SelectHardware(eDecoderVostok, 1);
    HitLog hits;
    rig.controller->Connect(TimingHardwareControllerClient_Race, hits.Callback());
    rig.controller->Start(TimingHardwareControllerClient_Race);
    std::mt19937 random(7);
    std::vector<int32_t> sent;
    Bytes stream;
    for (int i = 0; i < 300; ++i) {
        // Garbage without the start marker, then a good passing.
        Bytes garbage = RandomBytes(random, random() % 90);
        for (uint8_t& b : garbage)
            if (b == 0x01)
                b = 0x02;
        stream.insert(stream.end(), garbage.begin(), garbage.end());
        int32_t transponder = 1000000 + static_cast<int32_t>(random() % 9000000);
        Bytes passing = decsim::EncodeAmbRcPassing(1, transponder, 1.0 + i, 50, 1);
        stream.insert(stream.end(), passing.begin(), passing.end());
        sent.push_back(transponder);
    }
    EXPECT_EQ(sent, DeliverInRandomCuts(rig, hits, stream, random, 511));
    ExpectGarbageMakesNoPassing(rig, hits, random, 511);
    rig.controller->Stop(TimingHardwareControllerClient_Race);
    rig.controller->Disconnect(TimingHardwareControllerClient_Race);
}

TEST(ParserFuzz, FramingOfAmbRc3RecordsSurvivesTruncationAndGarbage)
{
    // A loopback address of its own: the decoder port is fixed, and tests run in parallel.
    decsim::TcpDecoderSimulator decoder("127.0.53.1", CAmbRc3Interface::cDecoderTcpPort, 5000);
    ASSERT_TRUE(decoder.IsListening());
    ControllerRig rig(decsim::SerialProtocol::Vostok);
    rig.settings.SetLapCounterIpAddress("127.0.53.1");
    rig.controller->SelectHardware(eDecoderAmbRc3, cPortCodeTcpIp);
    HitLog hits;
    rig.controller->Connect(TimingHardwareControllerClient_Race, hits.Callback());
    rig.controller->Start(TimingHardwareControllerClient_Race);
    std::mt19937 random(8);
    std::vector<int32_t> sent;
    Bytes stream;
    for (int i = 0; i < 300; ++i) {
        Bytes garbage = RandomBytes(random, random() % 40);
        for (uint8_t& b : garbage)
            if (b == 0x8E)
                b = 0x8F;
        stream.insert(stream.end(), garbage.begin(), garbage.end());
        int32_t transponder = static_cast<int32_t>(random() % 0x7FFFFFFF);
        Bytes record = decsim::EncodeAmbRc3Passing(static_cast<uint32_t>(transponder), 5000 + i * 10000ULL, 100);
        if (random() % 4 == 0) {
            // A record cut short: the next good record follows straight on.
            stream.insert(stream.end(), record.begin(),
                          record.begin() + static_cast<long>(random() % (record.size() - 1)));
        }
        stream.insert(stream.end(), record.begin(), record.end());
        sent.push_back(transponder);
    }
    EXPECT_EQ(sent, DeliverInRandomCuts(rig, hits, stream, random, 512));
    ExpectGarbageMakesNoPassing(rig, hits, random, 512);
    rig.controller->Stop(TimingHardwareControllerClient_Race);
    rig.controller->Disconnect(TimingHardwareControllerClient_Race);
}
