#pragma once
// The meeting's plan of the day: start time, gaps between rounds, breaks between the
// practice, qualifying and final sections, and drivers per final. All values are whole
// seconds. Only the editable values are stored.
#include <cstdint>
#include <functional>
#include <list>
#include <string>

class BinaryReader;
class BinaryWriter;
class ITimetableMeetingQueries;

// A length of time, or "use the meeting's default" (seconds then -1).
class TimetableDuration
{
public:
    TimetableDuration() = default;
    // -1 means the default.
    explicit TimetableDuration(int32_t seconds) { SetSeconds(seconds); }

    void SetDefault();
    void SetSeconds(int32_t seconds);
    bool IsDefault() const { return m_useDefault != 0; }
    bool IsZero() const { return !IsDefault() && m_seconds == 0; }
    // Checked: a default duration has no seconds.
    int32_t GetSeconds() const;
    // Empty for a default duration, else "%im" or "%ih%02im".
    std::string ToString() const;

    // Arithmetic needs two durations that are not default; a default one is reported and left
    // unchanged.
    TimetableDuration& operator+=(const TimetableDuration& addDuration);
    TimetableDuration& operator-=(const TimetableDuration& rOther);
    TimetableDuration& operator*=(int32_t factor);
    TimetableDuration& AddSeconds(int32_t seconds);
    bool operator==(const TimetableDuration& other) const = default;

    // Block: u32 size 9 (counting itself), use-default flag, i32 seconds.
    static uint32_t GetSaveSize() { return 9; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    uint8_t m_useDefault = 0;
    int32_t m_seconds = 0;
};

// Seconds since midnight of the meeting's first day; may run into the following days.
class TimetableTime
{
public:
    explicit TimetableTime(int32_t seconds = 0) : m_seconds(seconds) {}

    int32_t GetSeconds() const { return m_seconds; }
    // "%i:%02i", and " +%i" with "day" or "days" past the first day.
    std::string ToString() const;
    // Checked: a default duration cannot be added.
    TimetableTime operator+(const TimetableDuration& addDuration) const;
    bool operator==(const TimetableTime& other) const = default;

    // Block: u32 size 8 (counting itself), i32 seconds.
    static uint32_t GetSaveSize() { return 8; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    int32_t m_seconds = 0;
};

class Timetable
{
public:
    static constexpr int32_t cDefaultStartTime = 32400;
    static constexpr int32_t cDefaultPracticeBreak = 300;
    static constexpr int32_t cDefaultQualifyingBreak = 600;
    static constexpr uint8_t cDefaultDriversPerFinal = 255;
    // 0 = changed, 1 = written to or read from a file.
    using ChangeCallback = std::function<void(uint8_t what)>;

    Timetable();

    void SetChangeCallback(ChangeCallback callback) { m_callback = std::move(callback); }
    void SetDefaults();

    // Setters check the value (CustomException naming it), then store a changed value and
    // notify.
    void SetStartTime(const TimetableTime& time);           // 0..86399
    void SetPracticeRoundGap(const TimetableDuration& gap); // default or 0..3600
    void SetQualifyingRoundGap(const TimetableDuration& gap);
    void SetFinalsRoundGap(const TimetableDuration& gap);
    void SetPracticeBreak(const TimetableDuration& breakLength); // 0..86400
    void SetQualifyingBreak(const TimetableDuration& breakLength);
    void SetDriversPerFinal(uint8_t drivers);
    // The editable values through the setters.
    void Assign(const Timetable& other);

    TimetableTime GetStartTime() const { return m_startTime; }
    TimetableDuration GetPracticeRoundGap() const { return m_practiceRoundGap; }
    TimetableDuration GetQualifyingRoundGap() const { return m_qualifyingRoundGap; }
    TimetableDuration GetFinalsRoundGap() const { return m_finalsRoundGap; }
    TimetableDuration GetPracticeBreak() const { return m_practiceBreak; }
    TimetableDuration GetQualifyingBreak() const { return m_qualifyingBreak; }
    uint8_t GetDriversPerFinal() const { return m_driversPerFinal; }

    // Works out the round lengths and section times from the meeting; NoMeetingException
    // without a meeting, code 9 without races, CustomException for a race timed by laps. A
    // failure leaves the computed values as they were.
    void Recalculate(const ITimetableMeetingQueries& meeting);
    // Appends the summary of the last calculation.
    void GetSummaryLines(const ITimetableMeetingQueries& meeting, std::list<std::string>& lines) const;

    // Start of one round to the start of the next: round length + effective gap - race gap.
    TimetableDuration GetPracticeRoundLength() const;
    TimetableDuration GetQualifyingRoundLength() const;
    TimetableDuration GetFinalsRoundLength() const;
    TimetableTime GetPracticeEnd() const { return m_practiceEnd; }
    TimetableTime GetQualifyingStart() const { return m_qualifyingStart; }
    TimetableTime GetQualifyingEnd() const { return m_qualifyingEnd; }
    TimetableTime GetFinalsStart() const { return m_finalsStart; }
    TimetableTime GetFinalsEnd() const { return m_finalsEnd; }
    // The time the racing finishes, after the last section the meeting has.
    TimetableTime GetFinishTime() const { return m_finishTime; }

    // "%i rounds", with ", <gap> round gap" for more than one round: a default gap shows the
    // meeting's inter-round gap in minutes when asked to and not 0, another gap its text
    // when not zero.
    static std::string GetRoundsText(uint8_t rounds, const TimetableDuration& gap, bool showDefault,
                                     int meetingInterRoundGapMinutes);

    // Block: u32 size 58 (counting itself), the start-time block, the practice, qualifying and
    // finals round gap blocks, the practice and qualifying break blocks, drivers per final.
    // Values are loaded as stored, without the setters' checks.
    static uint32_t GetSaveSize() { return 58; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    void Notify(uint8_t what) const;
    void SetRoundGap(TimetableDuration& target, const TimetableDuration& gap);
    void SetBreak(TimetableDuration& target, const TimetableDuration& breakLength);

    struct Section
    {
        TimetableDuration roundLength;
        TimetableDuration gap;
        int32_t raceGap = 0;
    };
    static TimetableDuration GetRoundLength(const Section& section);

    TimetableTime m_startTime;
    TimetableDuration m_practiceRoundGap;
    TimetableDuration m_qualifyingRoundGap;
    TimetableDuration m_finalsRoundGap;
    TimetableDuration m_practiceBreak;
    TimetableDuration m_qualifyingBreak;
    uint8_t m_driversPerFinal = 0;
    ChangeCallback m_callback;

    // Computed; not stored.
    Section m_practice;
    Section m_qualifying;
    Section m_finals;
    TimetableTime m_practiceEnd;
    TimetableTime m_qualifyingStart;
    TimetableTime m_qualifyingEnd;
    TimetableTime m_finalsStart;
    TimetableTime m_finalsEnd;
    TimetableTime m_finishTime;
};
