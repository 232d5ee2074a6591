#pragma once
// Where the results output gets its printer. The GUI installs a factory that makes printers on
// the system's print service; tests install one that prints into a PDF file. Without a factory
// the printer is a DCOutput without a surface, on which every job fails.
//
// Threads: install before any output is made (start-up, or a test's set-up).
#include "ResultsOutput/DCOutput.h"

#include <functional>
#include <memory>

using PrinterFactory = std::function<std::unique_ptr<DCOutput>()>;

// An empty factory puts the default back.
void SetPrinterFactory(PrinterFactory factory);
std::unique_ptr<DCOutput> CreatePrinter();
