/*
 * Sends a message box to the installed service; without one it prints the text and returns the
 * default button at once, so no caller is left waiting.
 */
#include "Platform/MessageBoxService.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<IMessageBoxService*> g_service{nullptr};
}

void InstallMessageBoxService(IMessageBoxService* service)
{
    g_service = service;
}

int ShowMessageBox(const MessageBoxRequest& request)
{
    // A service replaced after this load is still the one called, so it must outlive calls in
    // progress.
    if (IMessageBoxService* service = g_service.load())
        return service->Show(request);
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return request.defaultButton;
}
