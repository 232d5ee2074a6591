/*
 * Keeps one process-wide copy of the library's function table, copied in and out under a mutex,
 * and fills answers for failed calls.
 */
#include "ResultsOutput/VantorLibrary.h"

#include "Platform/Text.h"

#include <mutex>

namespace {
std::mutex g_libraryMutex;
VantorLibrary g_library;
} // namespace

void InstallVantorLibrary(const VantorLibrary& library)
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    g_library = library;
}

VantorLibrary GetVantorLibrary()
{
    std::lock_guard<std::mutex> lock(g_libraryMutex);
    return g_library;
}

void SetVantorCallFailed(VantorDll::Response& response, const char* message)
{
    // Both texts get the same message, each cut to its own buffer.
    response.Code = VantorDll::Error;
    SafeStringCopy(response.Message, message, sizeof(response.Message));
    SafeStringCopy(response.Detail, message, sizeof(response.Detail));
}
