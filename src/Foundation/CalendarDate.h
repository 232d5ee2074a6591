#pragma once
// A calendar day as stored in the archive, the championship and the broadcast settings:
// day, month and year, all 0 when unset. A plain value, copied freely.
#include <cstdint>
#include <ctime>
#include <string>

// A signed number of whole days between two dates.
class DateDifference
{
public:
    explicit DateDifference(int32_t days = 0) : m_days(days) {}
    int32_t GetDays() const { return m_days; }

private:
    int32_t m_days;
};

struct CalendarDate
{
    uint8_t day = 0;   // 1-31
    uint8_t month = 0; // 1-12
    uint16_t year = 0; // four digits

    CalendarDate() = default;
    CalendarDate(uint8_t day, uint8_t month, uint16_t year) : day(day), month(month), year(year) {}
    // The local date of a calendar time; unset when the conversion fails.
    explicit CalendarDate(std::time_t calendarTime);

    void Today();
    // "dd/mm/yyyy"; empty when unset.
    std::string GetText() const;

    bool IsEmpty() const { return day == 0 && month == 0 && year == 0; }
    void Clear() { *this = CalendarDate(); }
    void Assign(const CalendarDate& other) { *this = other; }
    bool Equals(const CalendarDate& other) const
    {
        return day == other.day && month == other.month && year == other.year;
    }
    bool IsBefore(const CalendarDate& other) const;
    bool IsAfter(const CalendarDate& other) const { return !IsBefore(other) && !Equals(other); }

    // Local midnight taken as standard time, so that whole days stay 86400 seconds apart
    // across a daylight-saving change.
    std::time_t ToTimeT() const;
    // Whole days from the other date to this one.
    DateDifference DaysBetween(const CalendarDate& other) const;
};
