#pragma once
// The printed output on the system's print service (CUPS through Qt): each job opens the
// printer chosen in the settings, else the system's default (ChoosePrinter), with the copies
// asked, prints its pages and ends the document. "Print to PDF" writes a PDF file the official
// names. Every step and failure goes to the "Printer" event log, which the diagnostic report
// prints. A job that cannot start raises, so that no print path ends in silence: no printer at
// all gives "No printer is set up: ..." (code 3), a printer that cannot be opened code 47
// ("Printing was unsuccessful."); no copies answer false. Once started, a failure answers false.
// A cancelled PDF file name raises PrintCancelledException, which shows nothing: the official's
// cancel is not a failure, and it ends the whole print (no later document asks again).
//
// The document's name (the PDF's title, the proposed file name, the print queue's job) is the
// file name the output passes, else heading line 1, else the first heading.
//
// Differences from a print spooler that Qt does not let us see: the copy count is handed to the
// print service as asked (the printer's own limit is not known here); there is no abort
// procedure and no separate start of the first page.
//
// Threads: a job may run on any thread (the end-of-race print runs on a worker), one job at a
// time per printer.
#include "Debugging/EventLog.h"
#include "Foundation/KVTException.h"
#include "ResultsOutput/DCOutput.h"

#include <memory>
#include <string>

class QPainter;
class QPrinter;
class QtPaintSurface;

class PrintCancelledException : public CustomException
{
public:
    PrintCancelledException();
    // Shows nothing; answers IDCANCEL.
    int Show() override;
};

class Printer : public DCOutput
{
public:
    // Prints on the printer the settings name, else on the system's default.
    Printer();
    // Prints into that PDF file in place of a printer, whatever the settings name.
    explicit Printer(std::string pdfFileName);
    ~Printer() override;

    bool StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles, const char* fileName,
                  uint16_t copies, uint8_t footer) override;
    bool EndJob() override;
    bool NewPage() override;
    bool IsColour() override { return m_colour; }

    StringEventLog<50>& GetLog() { return m_log; }

    // Makes the results output print through this class and the system's printers known to
    // the core (the printer list, the default printer).
    static void InstallFactory();

private:
    void ReleaseDevice();

    std::string m_pdfFileName;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<QtPaintSurface> m_surface;
    bool m_colour = true;
    StringEventLog<50> m_log{"Printer"};
};
