/*
 * Routes each dialog request to the one installed service through an atomic pointer, loaded once
 * per call so the null test and the call see the same object. With none installed the answer is
 * nullopt, the same as a cancel.
 */
#include "Platform/FileDialogService.h"

#include <atomic>

namespace {
std::atomic<IFileDialogService*> g_service{nullptr};
}

void InstallFileDialogService(IFileDialogService* service)
{
    g_service = service;
}

std::optional<std::string> ShowOpenFileDialog(const FileDialogRequest& request)
{
    if (IFileDialogService* service = g_service.load())
        return service->Open(request);
    return std::nullopt;
}

std::optional<std::string> ShowSaveFileDialog(const FileDialogRequest& request)
{
    if (IFileDialogService* service = g_service.load())
        return service->Save(request);
    return std::nullopt;
}
