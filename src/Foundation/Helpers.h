#pragma once
// General helpers shared by every subsystem: bounded copies into fixed character arrays,
// trimming and formatting, paths, time and duration texts, fixed-point numbers.
#include <cstdint>
#include <cstdio>
#include <list>
#include <string>

#include "Platform/Text.h"

// Only the blank character counts.
void TrimRight(char* text);
void TrimLeft(char* text);
void Trim(char* text);

void FormatInt(char* destination, int value, int width);         // "%*i"
void FormatUInt64(char* destination, uint64_t value, int width); // "%*llu"
int ReplaceChar(std::string& text, char oldChar, char newChar);
std::string CapitaliseWords(const std::string& text);
// Each byte as "0x%02X " for as many bytes as leave room for the terminator.
void HexDump(const uint8_t* bytes, size_t count, char* destination, size_t size);

// Paths: stored paths may use '\' (Windows files) or '/' (ours); both count as separators.
const char* GetFileExtension(const char* path);
// Result lives in one shared buffer that the next call overwrites; null for a null path.
const char* RemoveFileExtension(const char* path);
void GetFolderPart(const char* path, char* destination, size_t size);
void GetFileNamePart(const char* path, char* destination, size_t size);
void GetRelativePath(const char* target, const char* base, bool targetIsFolder, bool baseIsFolder, char* destination,
                     size_t size);
void GetAbsolutePath(const char* path, const char* base, bool baseIsFolder, char* destination, size_t size);

// Reads one line; false when the line did not fit (the buffer then holds size - 1 characters).
bool ReadTextLine(FILE* file, char* destination, size_t size);
long GetFileLength(FILE* file);
// Moves forward count bytes; false when that would pass the end of the file.
bool SkipFileBytes(uint32_t count, FILE* file);
bool ListMatchingFiles(const char* wildcardPath, std::list<std::string>& names);

// Raises InvalidValueException (kind "number") for a character that is not a digit.
int ParseDigits(const char* characters, int count);
void FormatFixedPoint(char* destination, int value, int scale, int decimals);
int ParseFixedPoint(const char* text, int decimals);
int ScaleToInt(double number, int decimals);
int64_t HmsToUnits(int hours, int minutes, int seconds, int fraction, int unitsPerSecond);
void SecondsToText(char* destination, int seconds, int width, bool withUnits);
std::string SecondsToString(int seconds, int width, bool withUnits);
int ParseDuration(const char* text, int minutesLimit, int hoursLimit);
int RoundToInt(double number);
void GetLocalTimeText(char* destination, size_t size);
void GetLocalDateText(char* destination, size_t size);
