#pragma once
// One message of the AMBrc wire format, shared by the AMBrc and Vostok decoders:
//   0x01, type character ('@' passing, '#' status, '$' reply, '?' command), a separator, then
//   up to 7 fields of 1 to 15 characters each followed by a separator (comma, semicolon or TAB
//   on receipt, a comma when we write), then CR LF; at most 62 bytes in all.
// The first field is the decoder id. Field 3 of a passing is a real number of seconds; every
// other field is an integer read with automatic base (0x.. hexadecimal, 0.. octal).
#include <cstdint>
#include <functional>

// A passing time in seconds as whole hundredths, truncated. The decimal text "0.29" reads as a
// double just below 0.29; the small allowance keeps such times from losing a hundredth.
uint32_t SecondsToHundredths(double seconds);

class AMBrcMessage
{
public:
    static constexpr int cMaxFields = 7;
    static constexpr int cMaxLength = 62;
    static constexpr int cMaxFieldChars = 15;
    static constexpr uint8_t cStartByte = 0x01;

    enum Kind : uint8_t
    {
        eKindPassing = 0,
        eKindStatus = 1,
        eKindInitialise = 14,
        eKindOpenLink = 8,
        eKindSetClock = 10,
        eKindReply = 16,
        eKindCount = 17
    };
    enum ValueType : uint8_t
    {
        eValueNone = 0,
        eValueInteger = 1,
        eValueReal = 2
    };
    struct KindInfo
    {
        char type;
        int fieldCount;
        int command;
        bool replyExpected;
    };
    // true when the command succeeded.
    using ReplyHandler = std::function<void(bool ok)>;

    static const KindInfo& GetKindInfo(uint8_t kind);

    // Fills the message from received bytes; raises KVTException code 35 for anything else.
    void Parse(const uint8_t* bytes, int32_t length);
    // A command: the kind's type character, then decoder id, second value and command number.
    void Init(uint8_t kind, int32_t decoderId, int32_t secondValue, ReplyHandler handler);
    // Raise code 35 beyond the smaller of 7 and the kind's field count.
    void AddInt(int32_t value);
    void AddReal(double value);
    void SetInt(int field, int32_t value);

    // Raise code 35 for a missing field, the other value type or a value outside the range.
    int32_t GetInt(int field, int32_t maximum, int32_t minimum) const;
    // Also refuses a value that is no finite number or below 0: a time cannot be either.
    double GetReal(int field, double maximum) const;

    // Writes the wire bytes; returns their count, or 0 when they do not fit into size.
    int Format(uint8_t* buffer, int size) const;

    // Calls the reply handler once; later completions do nothing.
    void Complete(bool ok);
    // Marks the message completed and hands out its reply handler, so that the caller can run it
    // outside its own lock; empty when already completed or without a handler.
    ReplyHandler TakeCompletion();
    bool ExpectsReply() const { return GetKindInfo(m_kind).replyExpected; }

    uint8_t GetKind() const { return m_kind; }
    char GetType() const { return m_type; }
    int32_t GetFieldCount() const { return m_fieldCount; }
    bool IsResent() const { return m_resent; }
    void SetResent() { m_resent = true; }
    bool IsCompleted() const { return m_completed; }

private:
    struct Field
    {
        uint8_t valueType = eValueNone;
        int32_t intValue = 0;
        double realValue = 0;
    };
    void AddField(const Field& field);

    bool m_resent = false;
    bool m_completed = false;
    uint8_t m_kind = 0;
    char m_type = 0;
    int32_t m_fieldCount = 0;
    Field m_fields[cMaxFields];
    ReplyHandler m_replyHandler;
};
