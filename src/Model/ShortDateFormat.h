#pragma once
// The program-wide short date format: "dd/mm/yyyy", or "mm/dd/yyyy" in the USA & Canada
// region. It follows the region of the settings, so the meeting's date and the screens' date
// boxes always agree.
#include <cstddef>

// The picture: "dd" the day, "mm" the month (never minutes), "yyyy" the year.
const char* GetShortDateFormat();
// Writes the date in the short format; each part is held to its width, so the text always
// fits 11 characters.
void FormatShortDate(char* text, size_t size, int day, int month, int year);
// Today's local date in the short format; an empty text when the local time is unknown.
void FormatToday(char* text, size_t size);
