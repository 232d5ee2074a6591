#pragma once
// Between the model's Windows-1252 texts and Qt's strings, through the core's one table (so the
// unassigned bytes round-trip and a character without a byte becomes '?' here as everywhere).
// File names are not model text: they go through QFile::decodeName and encodeName.
#include <QString>
#include <string>

QString FromWindows1252(const char* text);
QString FromWindows1252(const std::string& text);
// Adds one to *replaced (when given) for each character that became '?'.
std::string ToWindows1252(const QString& text, size_t* replaced = nullptr);
