#pragma once
// Helpers for the archive tests: an archive whose screen callbacks record what they are told,
// and members to add.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "support/Bytes.h"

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
            return goOn;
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
    // The answer: false as when Yes was answered and the save not done.
    bool goOn = true;
};

// A member of the given class with a name and optional transponder and association number.
inline ArchiveMember MakeMember(uint16_t number, const char* name, uint8_t classIndex = 255, uint32_t transponder1 = 0,
                                uint32_t transponder2 = 0, uint64_t association = 0)
{
    return ArchiveMember(number, name, classIndex, 255, 0, 255, 255, transponder1, transponder2, association);
}
