#pragma once
// The one conversion between the model's Windows-1252 texts and Qt's strings. The five bytes
// that Windows-1252 leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control
// characters of the same value, as Windows itself converts them, so every byte round-trips.
// A character with no Windows-1252 byte becomes '?'.
#include <QString>
#include <string>

QString FromWindows1252(const char* text);
QString FromWindows1252(const std::string& text);
std::string ToWindows1252(const QString& text);
