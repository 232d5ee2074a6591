/*
 * Turns dates into short texts whose order of day and month is looked up in the settings on each
 * call, so a change of region takes effect at once.
 */
#include "Model/ShortDateFormat.h"

#include "Foundation/Region.h"
#include "Model/Settings.h"
#include "Platform/Clock.h"

#include <cstdio>
#include <ctime>
#include <utility>

const char* GetShortDateFormat()
{
    return Settings::Get().GetRegion() == eRegionUsaCanada ? "mm/dd/yyyy" : "dd/mm/yyyy";
}

void FormatShortDate(char* text, size_t size, int day, int month, int year)
{
    if (!text || size == 0)
        return;
    // The parameters are copies, so the swap stays local and one format string serves both orders.
    if (Settings::Get().GetRegion() == eRegionUsaCanada)
        std::swap(day, month);
    std::snprintf(text, size, "%02u/%02u/%04u", static_cast<unsigned>(day) % 100u, static_cast<unsigned>(month) % 100u,
                  static_cast<unsigned>(year) % 10000u);
}

void FormatToday(char* text, size_t size)
{
    if (!text || size == 0)
        return;
    std::tm local{};
    if (!Clock::Get().GetLocalNow(local)) {
        text[0] = '\0';
        return;
    }
    // std::tm counts months from 0 and years from 1900.
    FormatShortDate(text, size, local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}
