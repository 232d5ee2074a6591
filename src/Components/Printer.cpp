#include "Components/Printer.h"

#include "Components/QtPaintSurface.h"
#include "Components/QtPrinterInfo.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Foundation/KVTException.h"
#include "Model/Settings.h"
#include "Platform/Clock.h"
#include "Platform/FileDialogService.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PrinterInfo.h"
#include "ResultsOutput/PrinterFactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThread>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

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

constexpr uint8_t cPrintingUnsuccessfulCode = 47;

bool OnGuiThread()
{
    QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

// The document's name: the one the output gave it, else its job name (heading line 1), else its
// first heading (a driver or member list has no line 1).
QString DocumentName(const HeadingLines& headingLines, const char* fileName)
{
    if (fileName && *fileName)
        return FromWindows1252(fileName).trimmed();
    for (int line : {1, 0, 2, 3}) {
        char text[cHeadingLineSize + 1] = {};
        std::memcpy(text, headingLines[line], cHeadingLineSize);
        QString name = FromWindows1252(text).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QString();
}

// The document's name as a file name, one that also opens on a Windows machine: a date's
// separators become dashes, the characters Windows refuses in a name are left out.
std::string PdfBaseName(const QString& documentName)
{
    QString name;
    for (QChar c : documentName) {
        if (c == '/' || c == '\\')
            name += '-';
        else if (c.unicode() >= ' ' && !QString(":*?\"<>|").contains(c))
            name += c;
    }
    name = name.simplified();
    return name.isEmpty() ? std::string("Zorvel") : std::string(QFile::encodeName(name).constData());
}

// The official names the file; a printout made away from the screens (the automatic print after
// a race) goes into the data folder under the document's name and the time, asking nobody.
std::optional<std::string> AskPdfFileName(const QString& documentName)
{
    const std::filesystem::path folder = Settings::Get().GetDataFolder();
    const std::string name = PdfBaseName(documentName);
    if (!OnGuiThread()) {
        std::tm local{};
        char stamp[32] = "0000-00-00 000000";
        if (Clock::Get().GetLocalNow(local))
            std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H%M%S", &local);
        return (folder / (name + " " + stamp + ".pdf")).string();
    }
    FileDialogRequest request;
    request.title = cPrintToPdfName;
    request.filters = "PDF File (*.pdf)|*.pdf";
    request.defaultSuffix = "pdf";
    request.initialDir = folder.string();
    request.fileName = (folder / (name + ".pdf")).string();
    request.overwritePrompt = true;
    return ShowSaveFileDialog(request);
}
} // namespace

PrintCancelledException::PrintCancelledException()
    : CustomException(cPrintingUnsuccessfulCode, "Printing was cancelled.", NoFailure{})
{
    // A cancel is traced as one: "Printing was unsuccessful." would send a reader after a fault.
    DebugLog("Print to PDF cancelled by the user");
}

int PrintCancelledException::Show()
{
    return IDCANCEL;
}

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
    static QtPrinterInfoService printers;
    InstallPrinterInfoService(&printers);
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
    const QString documentName = DocumentName(headingLines, fileName);
    std::string pdfFileName = m_pdfFileName;
    std::string printerName;
    if (pdfFileName.empty()) {
        printerName = ChoosePrinter(Settings::Get().GetPrinterName());
        if (printerName.empty()) {
            m_log.Add("StartJob. Can't print; no printer chosen and no system default");
            throw CustomException(cNoPrinterCode, cNoPrinterText);
        }
        if (printerName == cPrintToPdfName) {
            std::optional<std::string> chosen = AskPdfFileName(documentName);
            if (!chosen) {
                m_log.Add("StartJob. Print to PDF cancelled");
                throw PrintCancelledException();
            }
            pdfFileName = *chosen;
        }
    }

    QPrinterInfo info;
    if (pdfFileName.empty()) {
        info = QPrinterInfo::printerInfo(FromWindows1252(printerName));
        if (info.isNull()) {
            m_log.Add("StartJob. OpenPrinter failed");
            throw KVTException(cPrintingUnsuccessfulCode);
        }
    }

    std::unique_ptr<QPrinter> printer;
    if (pdfFileName.empty()) {
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        m_colour = info.defaultColorMode() == QPrinter::Color;
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QFile::decodeName(pdfFileName.c_str()));
        printer->setPageSize(QPageSize(QPageSize::A4));
        m_colour = true;
    }
    // The print service makes the copies; it alone knows how many the printer can.
    printer->setCopyCount(copies);
    printer->setColorMode(m_colour ? QPrinter::Color : QPrinter::GrayScale);
    // The print queue's job and the PDF's title.
    printer->setDocName(documentName);
    printer->setFullPage(false);
    if (!printer->isValid()) {
        m_log.Add("StartJob. SetPrinter failed");
        throw KVTException(cPrintingUnsuccessfulCode);
    }

    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(printer.get())) {
        m_log.Add("StartJob. StartDoc failed");
        throw KVTException(cPrintingUnsuccessfulCode);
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
