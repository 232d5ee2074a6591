/*
 * Converts between time_t and a day, month and year, and orders and subtracts such dates.
 * Conversions pass through std::tm, which counts months from 0 and years from 1900, hence the
 * shifts by 1 and 1900.
 */
#include "Foundation/CalendarDate.h"

#include "Foundation/Helpers.h"
#include "Platform/Clock.h"

CalendarDate::CalendarDate(std::time_t calendarTime)
{
    std::tm local{};
    // On failure the members keep their zero defaults, which is the unset date.
    if (localtime_r(&calendarTime, &local)) {
        day = static_cast<uint8_t>(local.tm_mday);
        month = static_cast<uint8_t>(local.tm_mon + 1);
        year = static_cast<uint16_t>(local.tm_year + 1900);
    }
}

void CalendarDate::Today()
{
    std::tm local{};
    if (!Clock::Get().GetLocalNow(local)) {
        Clear();
        return;
    }
    *this = CalendarDate(static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_mon + 1),
                         static_cast<uint16_t>(local.tm_year + 1900));
}

std::string CalendarDate::GetText() const
{
    if (IsEmpty())
        return std::string();
    return FormatString("%02i/%02i/%04i", day, month, year);
}

bool CalendarDate::IsBefore(const CalendarDate& other) const
{
    if (year != other.year)
        return year < other.year;
    if (month != other.month)
        return month < other.month;
    return day < other.day;
}

std::time_t CalendarDate::ToTimeT() const
{
    std::tm local{};
    local.tm_mday = day;
    local.tm_mon = month - 1;
    local.tm_year = year - 1900;
    local.tm_isdst = 0;
    return std::mktime(&local);
}

DateDifference CalendarDate::DaysBetween(const CalendarDate& other) const
{
    long long seconds = static_cast<long long>(ToTimeT()) - static_cast<long long>(other.ToTimeT());
    // Negative when this date is the earlier one. From 27 February to 1 March 2023 is 172800
    // seconds, giving 2.
    return DateDifference(static_cast<int32_t>(seconds / 86400));
}
