/*
 * Holds the installed window in one atomic pointer.
 */
#include "Frames/MainWindowServices.h"

#include <atomic>

namespace {
std::atomic<MainWindowServices*> g_services{nullptr};
}

MainWindowServices* GetMainWindowServices()
{
    return g_services.load();
}

void SetMainWindowServices(MainWindowServices* services)
{
    g_services = services;
}

void ClearMainWindowServices(MainWindowServices* services)
{
    // A failed exchange changes only the local parameter, so another installed window stays.
    g_services.compare_exchange_strong(services, nullptr);
}
