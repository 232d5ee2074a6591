/*
 * Keeps one replaceable maker of printers behind a mutex.
 */
#include "ResultsOutput/PrinterFactory.h"

#include <mutex>

namespace {
std::mutex g_factoryMutex;
PrinterFactory g_factory;
} // namespace

void SetPrinterFactory(PrinterFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::unique_ptr<DCOutput> CreatePrinter()
{
    PrinterFactory factory;
    {
        // Only the copy is made under the lock: a factory that called back here would otherwise
        // deadlock.
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    std::unique_ptr<DCOutput> printer = factory ? factory() : nullptr;
    return printer ? std::move(printer) : std::make_unique<DCOutput>();
}
