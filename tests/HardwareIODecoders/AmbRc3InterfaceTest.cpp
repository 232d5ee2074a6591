/*
 * These tests pin the AMBrc3 link from its lowest layer up: the checksum, then the message with
 * its byte stuffing and typed fields, then the interface that turns passing records into hits.
 * Records from the simulator's encoder, or written out by hand, go through the real decoder, and
 * results are compared with exact bytes, values or error texts. The interface tests run without a
 * device: a fake port answers the time request from inside the write call, and the clock in that
 * answer becomes the zero point for later passing times. Connecting therefore has to come before
 * any passing that is expected to be reported.
 */
#include <gtest/gtest.h>

#include <random>

#include "DecoderProtocols.h"
#include "DecoderTestSupport.h"
#include "HardwareIO/AmbRc3Checksum.h"
#include "HardwareIO/AmbRc3Interface.h"
#include "HardwareIO/AmbRc3Message.h"

namespace {
// Outcome of one decode. The message is kept even after a refusal, while the text is copied out of
// the decoder's character buffer so that it outlives the call.
struct Decoded
{
    bool ok;
    std::string error;
    CAmbRc3Message message;
};

// Decodes into a fresh message, so no field can carry over from an earlier record. The buffer
// starts zeroed, which makes the error an empty string when the decoder writes nothing.
Decoded Decode(const Bytes& bytes)
{
    Decoded decoded{false, "", CAmbRc3Message()};
    char error[cTimerErrorTextSize] = {};
    decoded.ok = decoded.message.Decode(bytes.data(), static_cast<int32_t>(bytes.size()), error);
    decoded.error = error;
    return decoded;
}

// Feeds one complete record as the receive path would. The length is narrowed to 16 bits, so a
// record must stay below 32768 bytes, and hits go to the given log.
bool Handle(CAmbRc3Interface& decoder, const Bytes& bytes, HitLog& log, std::string* error = nullptr)
{
    char text[cTimerErrorTextSize] = {};
    bool ok = decoder.HandleMessage(bytes.data(), static_cast<int16_t>(bytes.size()), log.Callback(), text);
    if (error)
        *error = text;
    return ok;
}

// A decoder whose clock reads `clock` when asked at the link's opening.
struct AnsweringDecoder
{
    // The hook keeps a reference to the decoder and the decoder gets the address of this object's
    // port, so both must stay in place while the link is in use.
    AnsweringDecoder(CAmbRc3Interface& decoder, uint64_t clock)
    {
        // The reply arrives on the same thread, before the write returns, so the connecting code
        // finds its answer without another thread.
        port.onWrite = [&decoder, clock](const Bytes&) {
            HitLog ignored;
            Handle(decoder, decsim::EncodeAmbRc3GetTimeReply(clock), ignored);
        };
        decoder.SetPort(&port);
    }
    FakePort port;
};
} // namespace

TEST(AmbRc3Checksum, RegisterRuleGivesItsOwnCheckValue)
{
    const Bytes digits = ToBytes("123456789");
    EXPECT_EQ(0xA69D, AmbRc3Checksum(digits.data(), digits.size()));
    // Not CRC-16/CCITT-FALSE (0x29B1) nor XMODEM (0x31C3): the bytes enter at the low end.
    EXPECT_EQ(0xFFFF, AmbRc3Checksum(nullptr, 0));
    EXPECT_EQ(decsim::AmbRc3Crc(digits.data(), digits.size()), AmbRc3Checksum(digits.data(), digits.size()));
}

TEST(AmbRc3Checksum, EveryLengthAndContentMatchesTheRegisterRuleByteByByte)
{
    // The rule as documented, one byte at a time.
    auto byRule = [](const Bytes& bytes) {
        // The register starts at all ones, which is also the result for empty input.
        unsigned value = 0xFFFF;
        for (uint8_t byte : bytes) {
            // Only the high byte goes through the eight polynomial steps. Bits that grow beyond 16
            // are harmless, because each step tests bit 15 alone and the mask below drops the
            // rest.
            unsigned shifted = value >> 8 << 8;
            for (int bit = 0; bit < 8; ++bit)
                shifted = (shifted & 0x8000) ? ((shifted << 1) ^ 0x1021) : (shifted << 1);
            // The old low byte moves up and the new byte enters at the bottom. For the first byte
            // 0x31, the register 0xFFFF gives 0x1EF0 from the steps, then 0x1EF0 ^ 0xFF00 ^ 0x31 =
            // 0xE1C1.
            value = (shifted & 0xFFFF) ^ ((value << 8) & 0xFFFF) ^ byte;
        }
        return static_cast<uint16_t>(value);
    };
    // The fixed seed repeats the same inputs in each execution, so a reported run number can be
    // reproduced.
    std::mt19937 random(31);
    for (int run = 0; run < 3000; ++run) {
        // Lengths go from 0 to 69, so empty input is covered too. Every third run uses just 0x00
        // and 0xFF bytes, the others use any value.
        Bytes bytes(random() % 70);
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(run % 3 == 0 ? 0xFF * (random() % 2) : random());
        ASSERT_EQ(byRule(bytes), AmbRc3Checksum(bytes.data(), bytes.size())) << "run " << run;
    }
}

TEST(AmbRc3Message, GetTimeRequestIsByteExact)
{
    CAmbRc3Message request(EAmbRc3MessageType_GetTime);
    CAmbRc3MessageField field(1);
    // This value does not show up in the expected bytes: encoded as a request, field 1 shrinks to
    // its number and a zero length, 01 00.
    field.SetQWord(0);
    request.AddField(1, field);
    uint8_t buffer[512];
    int32_t count = request.Encode(true, sizeof(buffer), buffer);
    // Bytes 4 and 5 hold the checksum, low byte first, so FE 66 is 0x66FE. The message type
    // follows two bytes later in the same order.
    EXPECT_EQ("8E 02 00 00 FE 66 00 00 24 00 01 00 8F", ToHex(Bytes(buffer, buffer + count)));
}

TEST(AmbRc3Message, StuffingHidesMarkersAndDecodesBack)
{
    // Field data holding all three special bytes travels escaped and comes back whole.
    Bytes record = decsim::EncodeAmbRc3(
        1, {{3, {0x8E, 0x8F, 0x8D, 0x01}}, {4, decsim::LittleEndian(0x8E8F8D, 8)}, {5, {0x8E, 0x00}}});
    // The first and last bytes are the real markers and are left out. 0x8D may appear in between,
    // since it introduces an escaped byte.
    for (size_t i = 1; i + 1 < record.size(); ++i)
        EXPECT_TRUE(record[i] != 0x8E && record[i] != 0x8F) << i;
    // An escaped byte is sent as 0x8D followed by its value plus 0x20: 0x8E becomes 8D AE, 0x8F
    // becomes 8D AF and 0x8D becomes 8D AD.
    EXPECT_NE(std::string::npos, ToHex(record).find("8D AE 8D AF 8D AD 01"));
    Decoded decoded = Decode(record);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    uint32_t transponder = 0;
    uint64_t clock = 0;
    uint16_t strength = 0;
    EXPECT_TRUE(decoded.message.GetDWord(3, transponder));
    EXPECT_EQ(0x018D8F8Eu, transponder);
    EXPECT_TRUE(decoded.message.GetQWord(4, clock));
    EXPECT_EQ(0x8E8F8Du, clock);
    EXPECT_TRUE(decoded.message.GetWord(5, strength));
    EXPECT_EQ(0x008E, strength);
}

TEST(AmbRc3Message, ChecksumBytesAreStuffedToo)
{
    // Find passings whose checksum holds a special byte, in either half.
    int found = 0;
    // The checksum can't be chosen directly, so transponder numbers are tried until four records
    // qualify. The count checked after the loop keeps the test from passing without having tried
    // one.
    for (uint32_t transponder = 1000; transponder < 200000 && found < 4; ++transponder) {
        Bytes record = decsim::EncodeAmbRc3Passing(transponder, 123456789, 100);
        // Index 4 is where the checksum's low byte starts. A 0x8D there is an escape prefix,
        // because that value is not sent bare.
        if (record[4] != 0x8D)
            continue;
        ++found;
        Decoded decoded = Decode(record);
        ASSERT_TRUE(decoded.ok) << decoded.error << " " << ToHex(record);
        uint32_t value = 0;
        EXPECT_TRUE(decoded.message.GetDWord(3, value));
        EXPECT_EQ(transponder, value);
        // Our encoder stuffs the checksum as the decoder does (data form, written by hand here).
        CAmbRc3Message message(EAmbRc3MessageType_Passing);
        CAmbRc3MessageField field3(3), field4(4), field5(5);
        // Lowest byte first: 1000 is 0x3E8 and gives E8 03 00 00.
        uint8_t t[4] = {uint8_t(transponder), uint8_t(transponder >> 8), uint8_t(transponder >> 16),
                        uint8_t(transponder >> 24)};
        field3.SetData(EAmbRc3MessageFieldDataType_DWord, t, 4);
        field4.SetQWord(123456789);
        uint8_t s[2] = {100, 0};
        field5.SetData(EAmbRc3MessageFieldDataType_Word, s, 2);
        message.AddField(3, field3);
        message.AddField(4, field4);
        message.AddField(5, field5);
        uint8_t buffer[512];
        // With false the fields carry their data, unlike the request form above. Matching the
        // simulator's record byte for byte also fixes the field order 3, 4, 5.
        int32_t count = message.Encode(false, sizeof(buffer), buffer);
        EXPECT_EQ(ToHex(record), ToHex(Bytes(buffer, buffer + count)));
    }
    EXPECT_EQ(4, found);
}

TEST(AmbRc3Message, DamagedRecordsAreRefusedWithTheirReason)
{
    EXPECT_EQ("AMBrc3 message is too small", Decode({0x8E, 2, 0, 0, 0, 0, 0, 0, 1, 0}).error);
    Bytes good = decsim::EncodeAmbRc3Passing(1234567, 5000000, 100);
    Bytes wrongCrc = good;
    // One flipped bit behind the header leaves the stored checksum as it was, so stored and
    // calculated values differ.
    wrongCrc[10] ^= 0x01;
    Decoded decoded = Decode(wrongCrc);
    EXPECT_FALSE(decoded.ok);
    uint16_t received = static_cast<uint16_t>(good[4] | (good[5] << 8));
    Bytes unstuffed = wrongCrc;
    // The checksum is calculated over the whole record, markers included, with its own two bytes
    // taken as zero.
    unstuffed[4] = unstuffed[5] = 0;
    char expected[100];
    std::snprintf(expected, sizeof(expected), "Incorrect CRC. Received %hu. Calculated %hu", received,
                  AmbRc3Checksum(unstuffed.data(), unstuffed.size()));
    // Indexes 4 and 5 are the plain checksum halves only if neither was escaped; otherwise the
    // expected text above would be built from the wrong bytes.
    ASSERT_NE(0x8D, good[4]);
    ASSERT_NE(0x8D, good[5]);
    EXPECT_EQ(expected, decoded.error);

    // 0x10 is no valid partner for the escape byte. The checksum is left at zero, yet the escape
    // is what gets reported, so unstuffing comes before the checksum comparison.
    Bytes badEscape = {0x8E, 0x02, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x8D, 0x10, 0x8F};
    EXPECT_EQ("Invalid escaped character \x10", Decode(badEscape).error);
    Bytes danglingEscape = {0x8E, 0x02, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x8D, 0x8F};
    EXPECT_FALSE(Decode(danglingEscape).ok);
}

TEST(AmbRc3Message, FieldsOfTheWrongSizeSpoilTheRecord)
{
    // Field 3 must hold four bytes. Two bytes refuse the whole record, not just the field.
    Decoded decoded = Decode(decsim::EncodeAmbRc3(1, {{3, {0x01, 0x02}}}));
    EXPECT_FALSE(decoded.ok);
    EXPECT_EQ("Invalid AMBrc3 field. Message Type 1. Field UID 3. Data Type 4. Data Size 2", decoded.error);
    // A length running past the end marker.
    Bytes overrun = {0x8E, 0x02, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x05, 0x05, 0x01, 0x02, 0x8F};
    // The checksum is taken while its bytes are still zero and then stored low byte first. Without
    // a valid one the record would be refused before its fields are looked at.
    uint16_t crc = decsim::AmbRc3Crc(overrun.data(), overrun.size());
    overrun[4] = static_cast<uint8_t>(crc);
    overrun[5] = static_cast<uint8_t>(crc >> 8);
    // This record is written without stuffing, so the low checksum byte must not be one of the
    // special values.
    ASSERT_LT(overrun[4], 0x8D);
    EXPECT_EQ("Invalid AMBrc3 field. Message Type 1. Field UID 5. Data Type 3. Data Size 5", Decode(overrun).error);
    Bytes longLength = decsim::EncodeAmbRc3(1, {{5, {0x01, 0x02}}}, true);
    uint16_t word = 0;
    Decoded four = Decode(longLength);
    ASSERT_TRUE(four.ok) << four.error;
    EXPECT_TRUE(four.message.GetWord(5, word));
    EXPECT_EQ(0x0201, word);
    // Fields the table does not know are skipped; a repeated field keeps its first value.
    Decoded skipped = Decode(decsim::EncodeAmbRc3(1, {{9, {1, 2, 3}}, {5, {7, 0}}, {5, {8, 0}}}));
    ASSERT_TRUE(skipped.ok) << skipped.error;
    EXPECT_TRUE(skipped.message.GetWord(5, word));
    EXPECT_EQ(7, word);
    // Three fields were sent but one is counted: the unknown field 9 and the second field 5 add
    // nothing.
    EXPECT_EQ(1u, skipped.message.GetFieldCount());
}

TEST(AmbRc3Interface, ConnectSendsGetTimeAndPassingsCountFromItsAnswer)
{
    CAmbRc3Interface decoder(nullptr);
    AnsweringDecoder answering(decoder, 7000000000ULL);
    HitLog log;
    // A passing before the link opened is accepted and not reported.
    EXPECT_TRUE(Handle(decoder, decsim::EncodeAmbRc3Passing(1234567, 7000000000ULL, 100), log));
    ASSERT_TRUE(decoder.Connect());
    EXPECT_EQ(7000000000ULL, decoder.GetClockBase());
    EXPECT_EQ(0u, decoder.GetWaitingCount());
    ASSERT_EQ(1u, answering.port.Writes().size());
    EXPECT_EQ("8E 02 00 00 FE 66 00 00 24 00 01 00 8F", ToHex(answering.port.Writes()[0]));
    EXPECT_FALSE(answering.port.lastRaiseRts);

    // Raw strength and expected percentage. 151 and 152 sit on either side of the point where the
    // result reaches 100, and larger values stay there.
    const std::pair<uint16_t, int> strengths[] = {{100, 66}, {151, 99}, {152, 100}, {65535, 100}, {0, 0}};
    for (auto [value, percent] : strengths)
        ASSERT_TRUE(Handle(decoder, decsim::EncodeAmbRc3Passing(2000001, 7000000000ULL + 1234567890ULL, value), log));
    ASSERT_EQ(5u, log.Count());
    for (size_t i = 0; i < 5; ++i) {
        // The time is the distance from the clock base divided by 10000 and cut off: 1234567890
        // gives 123456. The last value has 255 in its high byte and the percentage in its low
        // byte, so 66 percent is 65280 + 66 = 65346.
        EXPECT_EQ((Hit{2, 2000001, 123456, static_cast<uint16_t>(255 * 256 + strengths[i].second)}), log.Hits()[i]);
    }
    decoder.Disconnect();
    EXPECT_FALSE(decoder.IsConnected());
    EXPECT_EQ(1, answering.port.disconnectCount);
}

TEST(AmbRc3Interface, BadPassingsAndErrorRecordsAreRefused)
{
    CAmbRc3Interface decoder(nullptr);
    AnsweringDecoder answering(decoder, 5000000);
    ASSERT_TRUE(decoder.Connect());
    HitLog log;
    std::string error;
    // The record is well formed but has only the transponder; without clock and strength it is no
    // passing.
    EXPECT_FALSE(Handle(decoder, decsim::EncodeAmbRc3(1, {{3, decsim::LittleEndian(5, 4)}}), log, &error));
    EXPECT_EQ("Invalid AMBrc3 Hit Message received", error);
    // A clock before the link's clock base cannot be a passing of this link.
    EXPECT_FALSE(Handle(decoder, decsim::EncodeAmbRc3Passing(5, 4999999, 10), log, &error));
    EXPECT_EQ("Invalid AMBrc3 Hit Message received", error);
    // Nor can one of more than 497 days after it.
    EXPECT_FALSE(Handle(decoder, decsim::EncodeAmbRc3Passing(5, 5000000 + 0xFFFFFFFFULL * 10000, 10), log, &error));
    EXPECT_EQ("Invalid AMBrc3 Hit Message received", error);
    // The decoder's own text, "Overheated", is not passed on; the caller gets a fixed message.
    EXPECT_FALSE(Handle(decoder, decsim::EncodeAmbRc3(0xFFFF, {{1, {3, 0}}, {2, ToBytes("Overheated")}}), log, &error));
    EXPECT_EQ("AMBrc3 sent us an error message", error);
    // A type nobody asked for is accepted and ignored.
    EXPECT_TRUE(Handle(decoder, decsim::EncodeAmbRc3(77, {{1, {1}}}), log, &error));
    EXPECT_EQ(0u, log.Count());
}

// If the time request can't be written, the port that was just opened is closed again and no
// request stays waiting. Without a port, connecting simply fails.
TEST(AmbRc3Interface, FailedWriteOrPortLeavesTheLinkClosed)
{
    FakePort port;
    port.failWrites = true;
    CAmbRc3Interface decoder(&port);
    EXPECT_FALSE(decoder.Connect());
    EXPECT_EQ(0u, decoder.GetWaitingCount());
    EXPECT_EQ(1, port.disconnectCount);
    EXPECT_FALSE(CAmbRc3Interface(nullptr).Connect());
}
