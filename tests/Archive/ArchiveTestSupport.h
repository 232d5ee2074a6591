#pragma once
// Small helpers for the archive tests: file bytes in and out, little-endian reads, and an
// archive whose screen callbacks record what they are told.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Archive/Archive.h"

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

inline uint16_t U16At(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Installs recording screen callbacks for the life of a test and removes them afterwards.
class RecordingArchiveScreen
{
public:
    RecordingArchiveScreen()
    {
        Archive::SetStateCallback([this](bool saved) { states.push_back(saved); });
        Archive::SetSaveQueryCallback([this] {
            ++saveQueries;
            if (onSaveQuery)
                onSaveQuery();
        });
    }
    ~RecordingArchiveScreen()
    {
        Archive::SetStateCallback(nullptr);
        Archive::SetSaveQueryCallback(nullptr);
    }
    RecordingArchiveScreen(const RecordingArchiveScreen&) = delete;
    RecordingArchiveScreen& operator=(const RecordingArchiveScreen&) = delete;

    std::vector<bool> states;
    int saveQueries = 0;
    std::function<void()> onSaveQuery;
};

// A member of the given class with a name and optional transponder and association number.
inline ArchiveMember MakeMember(uint16_t number, const char* name, uint8_t classIndex = 255,
                                uint32_t transponder1 = 0, uint32_t transponder2 = 0, uint64_t association = 0)
{
    return ArchiveMember(number, name, classIndex, 255, 0, 255, 255, transponder1, transponder2, association);
}
