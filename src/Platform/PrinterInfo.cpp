#include "Platform/PrinterInfo.h"

#include <atomic>

namespace {
// No lock around the queries: the print service may take its time to answer.
std::atomic<IPrinterInfoService*> g_service{nullptr};
} // namespace

void InstallPrinterInfoService(IPrinterInfoService* service)
{
    g_service = service;
}

std::vector<std::string> GetSystemPrinterNames()
{
    IPrinterInfoService* service = g_service.load();
    return service ? service->GetPrinterNames() : std::vector<std::string>{};
}

std::string GetSystemDefaultPrinterName()
{
    IPrinterInfoService* service = g_service.load();
    return service ? service->GetDefaultPrinterName() : std::string();
}

std::string ChoosePrinter(const std::string& chosen)
{
    return chosen.empty() ? GetSystemDefaultPrinterName() : chosen;
}
