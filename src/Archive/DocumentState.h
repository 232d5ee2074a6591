#pragma once
#include <cstdint>

// The save state shared by the meeting, the archive and the championship; stored as one byte.
enum DocumentState : uint8_t
{
    eDocumentNotLoaded = 0,
    eDocumentModified = 1,
    eDocumentSaved = 2
};
