#pragma once
// The system's printers through Qt's print support (CUPS on Debian).
#include "Platform/PrinterInfo.h"

class QtPrinterInfoService : public IPrinterInfoService
{
public:
    std::vector<std::string> GetPrinterNames() override;
    std::string GetDefaultPrinterName() override;
};
