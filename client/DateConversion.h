#pragma once

#include <ctime>

namespace VantorDll {
// Day/month/year text ("%d/%m/%Y") to the time value the service receives as the meeting date: midnight of that
// date taken as local time, shifted once more by the zone's offset (midnight UTC when the zone is UTC).
// 0 for any text that gives no date from 1970 on.
time_t DateStringToDateTime(const char* text);
} // namespace VantorDll
