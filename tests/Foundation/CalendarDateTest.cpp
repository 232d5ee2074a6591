/*
 * Checks how a CalendarDate is built, printed, compared and subtracted, with the stress on local
 * time: the day must be the one on the local calendar, not the UTC one. TimeZoneScope switches the
 * zone of the whole process for one test, while ManualClock sets the time that Today sees.
 */
#include "Foundation/CalendarDate.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Runs a test body in another time zone and puts the previous one back.
class TimeZoneScope
{
public:
    // The old value is copied because setenv may invalidate the pointer from getenv. Whether there
    // was one is kept apart from its text, so that an unset TZ is unset again and not left empty.
    explicit TimeZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneScope()
    {
        if (m_hadOld)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

TEST(CalendarDateTest, TextAndEmpty)
{
    CalendarDate unset;
    EXPECT_TRUE(unset.IsEmpty());
    EXPECT_EQ("", unset.GetText());
    CalendarDate date(5, 3, 2024);
    EXPECT_FALSE(date.IsEmpty());
    EXPECT_EQ("05/03/2024", date.GetText());
    date.Clear();
    EXPECT_TRUE(date.IsEmpty());
    date.Assign(CalendarDate(31, 12, 1999));
    EXPECT_TRUE(date.Equals(CalendarDate(31, 12, 1999)));
}

TEST(CalendarDateTest, Ordering)
{
    // The dates are in rising order, so comparing indexes gives the expected answer. The pairs
    // need the year to weigh more than the month and the month more than the day: 31/12/2023 comes
    // before 1/1/2024, and 2/1/2024 before 1/2/2024.
    const CalendarDate dates[] = {{31, 12, 2023}, {1, 1, 2024}, {2, 1, 2024}, {1, 2, 2024}};
    for (size_t i = 0; i < std::size(dates); ++i) {
        for (size_t j = 0; j < std::size(dates); ++j) {
            EXPECT_EQ(i < j, dates[i].IsBefore(dates[j])) << i << " " << j;
            EXPECT_EQ(i > j, dates[i].IsAfter(dates[j])) << i << " " << j;
            EXPECT_EQ(i == j, dates[i].Equals(dates[j])) << i << " " << j;
        }
    }
}

TEST(CalendarDateTest, FromCalendarTimeIsLocal)
{
    TimeZoneScope zone("Pacific/Auckland");
    // 2024-06-30 20:00 UTC is already 1 July in New Zealand.
    CalendarDate date(static_cast<std::time_t>(1719777600));
    EXPECT_EQ("01/07/2024", date.GetText());
}

TEST(CalendarDateTest, TodayMatchesTheLocalClock)
{
    auto localDate = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return CalendarDate(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    };
    CalendarDate before = localDate();
    CalendarDate today;
    today.Today();
    CalendarDate after = localDate(); // midnight may pass in between
    EXPECT_TRUE(today.Equals(before) || today.Equals(after)) << today.GetText();
}

TEST(CalendarDateTest, TodayIsTheClocksLocalDate)
{
    ManualClock clock;
    clock.SetLocalNow(2025, 2, 28, 23, 59, 59);
    CalendarDate today;
    today.Today();
    EXPECT_EQ("28/02/2025", today.GetText());
    // This passes midnight, and as 2025 has no 29 February the month changes as well.
    clock.Advance(1000);
    today.Today();
    EXPECT_EQ("01/03/2025", today.GetText());
}

TEST(CalendarDateTest, DaysBetween)
{
    // The result is this date minus the argument, so an earlier date gives a negative number. 2024
    // is a leap year, which makes this 2 where 2023 gives 1.
    EXPECT_EQ(2, CalendarDate(1, 3, 2024).DaysBetween(CalendarDate(28, 2, 2024)).GetDays());
    EXPECT_EQ(1, CalendarDate(1, 3, 2023).DaysBetween(CalendarDate(28, 2, 2023)).GetDays());
    EXPECT_EQ(0, CalendarDate(1, 3, 2024).DaysBetween(CalendarDate(1, 3, 2024)).GetDays());
    EXPECT_EQ(-366, CalendarDate(1, 1, 2024).DaysBetween(CalendarDate(1, 1, 2025)).GetDays());
}

TEST(CalendarDateTest, DaysBetweenAcrossDaylightSavingChanges)
{
    TimeZoneScope zone("Europe/London");
    // Clocks went forward on 31 March 2024 and back on 27 October 2024.
    EXPECT_EQ(1, CalendarDate(1, 4, 2024).DaysBetween(CalendarDate(31, 3, 2024)).GetDays());
    // These two midnights are only 47 hours apart, so whole days of 24 hours would give 1.
    EXPECT_EQ(2, CalendarDate(1, 4, 2024).DaysBetween(CalendarDate(30, 3, 2024)).GetDays());
    EXPECT_EQ(3, CalendarDate(28, 10, 2024).DaysBetween(CalendarDate(25, 10, 2024)).GetDays());
    EXPECT_EQ(-2, CalendarDate(30, 3, 2024).DaysBetween(CalendarDate(1, 4, 2024)).GetDays());
    // April to October have 30 + 31 + 30 + 31 + 31 + 30 + 31 = 214 days.
    EXPECT_EQ(214, CalendarDate(1, 11, 2024).DaysBetween(CalendarDate(1, 4, 2024)).GetDays());
}

} // namespace
