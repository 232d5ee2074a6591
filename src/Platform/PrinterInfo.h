#pragma once
// The system's printers, as its print service knows them. The GUI installs a service over Qt's
// printer list; tests install a fake; without one the system has no printers.
//
// Which printer a job goes to is one rule for every print path: the one chosen in the settings,
// else the system's default printer; with neither there is nothing to print on.
//
// Threads: install at start-up (or in a test's set-up); the queries may run on any thread.
#include <cstdint>
#include <string>
#include <vector>

// The entry of the printer list that writes the printout into a PDF file.
constexpr const char* cPrintToPdfName = "Print to PDF";
constexpr const char* cNoPrinterText = "No printer is set up: choose one in Settings, Printing.";
// The exception code of "Please install a printer.", raised with the text above.
constexpr uint8_t cNoPrinterCode = 3;

class IPrinterInfoService
{
public:
    virtual ~IPrinterInfoService() = default;
    // Names as stored texts (Windows-1252), in the print service's order.
    virtual std::vector<std::string> GetPrinterNames() = 0;
    // Empty when the system has no default printer.
    virtual std::string GetDefaultPrinterName() = 0;
};

// nullptr removes the service.
void InstallPrinterInfoService(IPrinterInfoService* service);
std::vector<std::string> GetSystemPrinterNames();
std::string GetSystemDefaultPrinterName();
// The chosen printer, else the system's default; empty when there is neither.
std::string ChoosePrinter(const std::string& chosen);
