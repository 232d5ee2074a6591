#include "Components/Printer.h"

#include "Components/QtPaintSurface.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Model/Settings.h"
#include "ResultsOutput/PrinterFactory.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cstring>
#include <mutex>

namespace {
// The printer whose log the diagnostic report prints: the one that started the last job.
std::mutex g_reportMutex;
Printer* g_reportPrinter = nullptr;

void DumpPrinterLog(FILE* file)
{
    std::lock_guard<std::mutex> lock(g_reportMutex);
    if (g_reportPrinter)
        g_reportPrinter->GetLog().Dump(file);
}

void MakeReportPrinter(Printer* printer)
{
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_reportPrinter = printer;
}
} // namespace

Printer::Printer() : Printer(std::string())
{
}

Printer::Printer(std::string pdfFileName) : m_pdfFileName(std::move(pdfFileName))
{
    // Outside our lock: the report holds its own while it writes this section.
    SetReportSectionWriter(ReportSection::PrinterLog, DumpPrinterLog);
    MakeReportPrinter(this);
}

Printer::~Printer()
{
    ReleaseDevice();
    std::lock_guard<std::mutex> lock(g_reportMutex);
    if (g_reportPrinter == this)
        g_reportPrinter = nullptr;
}

void Printer::InstallFactory()
{
    SetPrinterFactory([] { return std::make_unique<Printer>(); });
}

void Printer::ReleaseDevice()
{
    SetSurface(nullptr);
    m_surface.reset();
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_printer.reset();
}

bool Printer::StartJob(const HeadingLines& headingLines, const std::vector<const char*>* listTitles,
                       const char* fileName, uint16_t copies, uint8_t footer)
{
    char jobName[cHeadingLineSize + 1] = {};
    std::memcpy(jobName, headingLines[1], cHeadingLineSize);
    MakeReportPrinter(this);
    m_log.Add("StartJob. NoCopies %i. JobName '%s'", copies, jobName);
    // A job left open is abandoned, not continued.
    ReleaseDevice();

    if (copies < 1)
        return false;
    std::string printerName = Settings::Get().GetPrinterName();
    if (printerName.empty()) {
        m_log.Add("StartJob. Can't print; invalid printer name");
        return false;
    }

    QPrinterInfo info;
    if (m_pdfFileName.empty()) {
        info = QPrinterInfo::printerInfo(FromWindows1252(printerName));
        if (info.isNull()) {
            m_log.Add("StartJob. OpenPrinter failed");
            return false;
        }
    }

    std::unique_ptr<QPrinter> printer;
    if (m_pdfFileName.empty()) {
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        m_colour = info.defaultColorMode() == QPrinter::Color;
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(m_pdfFileName));
        printer->setPageSize(QPageSize(QPageSize::A4));
        m_colour = true;
    }
    // The print service makes the copies; it alone knows how many the printer can.
    printer->setCopyCount(copies);
    printer->setColorMode(m_colour ? QPrinter::Color : QPrinter::GrayScale);
    printer->setDocName(FromWindows1252(jobName));
    printer->setFullPage(false);
    if (!printer->isValid()) {
        m_log.Add("StartJob. SetPrinter failed");
        return false;
    }

    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        m_log.Add("StartJob. StartDoc failed");
        return false;
    }
    m_printer = std::move(printer);
    m_painter = std::move(painter);
    m_surface = std::make_unique<QtPaintSurface>(*m_painter, *m_printer, m_printer.get());
    SetSurface(m_surface.get());
    SetMargins(Settings::Get().GetPrintTopMargin(), Settings::Get().GetPrintLeftMargin());

    bool result = DCOutput::StartJob(headingLines, listTitles, fileName, copies, footer);
    if (!result) {
        m_log.Add("StartJob. DCOutput::StartJob failed");
        ReleaseDevice();
    }
    m_log.Add("StartJob. Returning %i", result ? 1 : 0);
    return result;
}

bool Printer::EndJob()
{
    m_log.Add("EndJob.");
    bool result = DCOutput::EndJob();
    if (!result)
        m_log.Add("EndJob. DCOutput::EndJob failed");
    if (!m_painter) {
        // No document was started: nothing was printed, whatever the footer answered.
        m_log.Add("EndJob. EndPage failed");
        m_log.Add("EndJob. EndDoc failed");
        result = false;
    } else if (!m_painter->end()) {
        m_log.Add("EndJob. EndDoc failed");
    } else {
        result = true;
    }
    ReleaseDevice();
    m_log.Add("EndJob. Returning %i", result ? 1 : 0);
    return result;
}

bool Printer::NewPage()
{
    m_log.Add("NewPage");
    bool result = false;
    if (GetSurface()) {
        result = DCOutput::NewPage();
        if (!result)
            m_log.Add("NewPage. EndPage failed");
    }
    m_log.Add("NewPage. Returning %i", result ? 1 : 0);
    return result;
}
