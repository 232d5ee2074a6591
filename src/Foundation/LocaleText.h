#pragma once
// Texts the C library makes in the user's locale (month names, AM/PM marks) are in the locale's
// multibyte encoding; the model and every drawing surface take Windows-1252.
#include <string>

// Decodes by the current LC_CTYPE; a character Windows-1252 lacks, or a byte that does not
// decode, becomes '?'.
std::string LocaleTextToWindows1252(const char* text);
