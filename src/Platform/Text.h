#pragma once
// Bounded copies into fixed character arrays and printf-style texts: the few text helpers that
// every layer needs, the diagnostics included, so they live below them.
#include <cstddef>
#include <string>

// Copies at most size - 1 characters and always terminates; nothing when a pointer is null.
void SafeStringCopy(char* destination, const char* source, size_t size);
// Appends into the room left; nothing when the destination is full or a pointer is null.
void SafeStringAppend(char* destination, const char* source, size_t size);

// printf-style text of at most 1024 characters.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
