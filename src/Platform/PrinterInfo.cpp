/*
 * Answers printer queries from the installed service, or with no printers when there is none. The
 * lock is held during the call into the service, so once an install returns no query still uses
 * the old one; a service must not call back into these functions, or it would deadlock.
 */
#include "Platform/PrinterInfo.h"

#include <mutex>

namespace {
std::mutex g_serviceMutex;
IPrinterInfoService* g_service = nullptr;
} // namespace

void InstallPrinterInfoService(IPrinterInfoService* service)
{
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    g_service = service;
}

std::vector<std::string> GetSystemPrinterNames()
{
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    return g_service ? g_service->GetPrinterNames() : std::vector<std::string>{};
}

std::string GetSystemDefaultPrinterName()
{
    std::lock_guard<std::mutex> lock(g_serviceMutex);
    return g_service ? g_service->GetDefaultPrinterName() : std::string();
}

std::string ChoosePrinter(const std::string& chosen)
{
    // A chosen name is returned unchecked against the system's list.
    return chosen.empty() ? GetSystemDefaultPrinterName() : chosen;
}
