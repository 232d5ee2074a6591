// The printer on Qt's print support, printing into PDF files (no print service is needed): the
// job's steps in the "Printer" log, refused jobs, and a whole printed job read back with poppler.
#include "Components/Printer.h"

#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Model/Settings.h"
#include "ResultsOutput/PrinterFactory.h"
#include "support/CommandOutput.h"
#include "support/FakePrinterInfo.h"
#include "support/ManualClock.h"
#include "support/Raised.h"
#include "support/RecordingFileDialogs.h"
#include "support/RecordingSurface.h"
#include "support/TempFolder.h"

#include <QPageSize>
#include <QPrinter>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

namespace {
// These ids choose the column in WriteCell and the heading text from GetPrintFieldName, so the
// header row and the data rows must use the same set.
constexpr uint8_t cFieldPos = 1;
constexpr uint8_t cFieldCar = 2;
constexpr uint8_t cFieldName = 3;
constexpr uint8_t cFieldLaps = 4;
// Must stay large enough for row 80 to fall after the first page break: ExpectPrintedJob looks for
// "Driver 80" by name and expects it past that break.
constexpr int cTableRows = 80;

// The -layout option keeps the cells of a row together on one line, and "-" sends the text to
// standard output. Error output is merged in, so when the tool fails its message turns up in the
// text that a failed check prints.
std::string PdfText(const std::string& pdf)
{
    return CommandOutput("pdftotext -layout '" + pdf + "' - 2>&1");
}

// Finds the "Pages:" line of pdfinfo and converts what follows; stoi skips the padding, so "Pages:
// 2" gives 2. Without such a line, as for a file that does not exist, the result is -1, which
// matches no real page count.
int PdfPages(const std::string& pdf)
{
    std::istringstream info(CommandOutput("pdfinfo '" + pdf + "' 2>&1"));
    std::string line;
    while (std::getline(info, line))
        if (line.rfind("Pages:", 0) == 0)
            return std::stoi(line.substr(6));
    return -1;
}

// Copies the whole event log out at its full capacity and keeps the entries that have text, in the
// order CopyOut gives them. Slots without text are skipped, so tests can compare the result with
// an exact list. If the copy fails the result is empty.
std::vector<std::string> LogTexts(Printer& printer)
{
    auto& log = printer.GetLog().GetLog();
    std::vector<StringEventLogEntry> entries(log.GetCapacity());
    std::vector<std::string> texts;
    if (log.CopyOut(entries.data(), log.GetCapacity()))
        for (const auto& entry : entries)
            if (entry.text[0])
                texts.push_back(entry.text);
    return texts;
}

// Compares whole entries, so "NewPage" does not match "NewPage. Returning 1".
bool Contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Collects Qt's warnings while it lives.
class QtWarnings
{
public:
    // Qt takes a plain function as its handler, so the messages have to be static and are shared
    // by all instances. Clearing them first keeps an earlier test's warnings out; it also means
    // that two instances should not be alive together.
    QtWarnings()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&Handler);
    }
    // Puts back the handler that was active before, so messages after this scope go where they
    // went before.
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    std::vector<std::string> Messages()
    {
        // The lock is needed because Qt calls the handler on whichever thread raises the message,
        // and some tests print on a worker. The caller gets a copy, which later messages do not
        // change.
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_messages;
    }

private:
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Debug and info output is dropped; warnings and anything more serious are kept, so an
        // empty list means the job ran without complaint from Qt.
        if (type == QtDebugMsg || type == QtInfoMsg)
            return;
        std::lock_guard<std::mutex> lock(s_mutex);
        s_messages.push_back(message.toStdString());
    }
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Wraps the lines in a struct so that MakeHeadings can return them by value.
struct Headings
{
    HeadingLines lines;
};

Headings MakeHeadings(const std::vector<std::string>& lines)
{
    // Zeroing the lines first does two jobs: lines that are not given stay empty, and the last
    // byte of each line, which the strncpy below never reaches, remains its terminator. Text that
    // is too long is cut, and lines beyond cHeadingLineCount are ignored.
    Headings headings = {};
    for (size_t i = 0; i < lines.size() && i < cHeadingLineCount; ++i)
        std::strncpy(headings.lines[i], lines[i].c_str(), cHeadingLineSize - 1);
    return headings;
}

// The job every back-end is given: four heading lines, a results table longer than a page, a
// greyed cell, notes, a lap chart of three cars and the footer.
bool PrintScriptedJob(DCOutput& output)
{
    // The second line doubles as the job's name: this job is saved by the worker as "Race Results
    // ...pdf".
    Headings headings =
        MakeHeadings({"Riverside RC Club Meeting", "Race Results", "Heat 3 Round 2", "1/10 Touring Car"});
    // A job that does not start must not be drawn or ended; the caller just gets false.
    if (!output.StartJob(headings.lines, nullptr, "", 1, 1))
        return false;

    output.StartTable(cTableRows, "Heat 3", "Round 2");
    output.StartHeaderRow();
    // The header cells are written in the same field order as the cells of each row below.
    for (uint8_t field : {cFieldPos, cFieldCar, cFieldName, cFieldLaps})
        output.WriteCell(field, GetPrintFieldName(field), true, false, true);
    output.EndHeaderRow(1);
    // The values are computed from the row so that they vary but repeat from run to run: row 7 has
    // car 8 and row 10 has car 1, and the laps run from 26 (row 4) to 30 (row 5).
    for (int row = 1; row <= cTableRows; ++row) {
        output.StartRow(0);
        std::string pos = std::to_string(row);
        std::string name = "Driver " + std::to_string(row);
        output.WriteCell(cFieldPos, pos.c_str(), false, false, false);
        output.WriteCell(cFieldCar, std::to_string(row % 10 + 1).c_str(), false, false, false);
        output.WriteCell(cFieldName, name.c_str(), false, false, false);
        // One dropped result, printed grey.
        output.WriteCell(cFieldLaps, row == 7 ? "Dropped 12" : std::to_string(30 - row % 5).c_str(), false, row == 7,
                         false);
        output.EndRow(0);
    }
    output.EndTable();

    ResultOutputNote note;
    note.SetTitle("Race Notes");
    // The line break splits the text into two printed lines, which ExpectPrintedJob looks for
    // separately.
    note.SetText("Track cut at the chicane.\r\nMarshals: heat 4.");
    output.WriteNotes({note});

    Graph graph(eGraphPositions);
    // One row per car and one column per lap. Each column holds 1, 2 and 3 once, as positions
    // must: on lap 2 the order is car 1, car 3, car 2, and car 2 leads on laps 3 and 4.
    const uint32_t ranks[3][6] = {{1, 1, 2, 2, 1, 1}, {2, 3, 1, 1, 2, 2}, {3, 2, 3, 3, 3, 3}};
    for (int car = 0; car < 3; ++car)
        for (uint32_t lap = 1; lap <= 6; ++lap)
            graph.AddPoint(static_cast<int16_t>(car + 1), ("Car " + std::to_string(car + 1)).c_str(), lap,
                           ranks[car][lap - 1]);
    // The axis ranges come from the graph, so all the points must be added before this call. If
    // the chart cannot start, its lines and EndGraph are skipped, but the job is still ended
    // below.
    if (output.StartGraph(graph.GetXMin(), graph.GetXMax(), graph.GetYMin(), graph.GetYMax(),
                          static_cast<uint16_t>(graph.GetLineCount()), 1, graph.GetYLabelFormat(),
                          graph.GetXAxisTitle(), graph.GetYAxisTitle())) {
        for (size_t i = 0; i < graph.GetLineCount(); ++i)
            output.DrawGraphLine(graph.GetLine(i));
        output.EndGraph();
    }
    return output.EndJob();
}

// DumpExceptionLog writes to a FILE, so the text goes through a temporary file and is read back
// after the rewind. Reading into an int keeps EOF distinct from every byte value.
std::string ExceptionLogText()
{
    std::FILE* file = std::tmpfile();
    DumpExceptionLog(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

class PrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts the count at zero, so the check in TearDown covers this test alone.
        ResetAssertionReportCountForTesting();
        // The settings are shared by the whole process, so the printer's name is saved here and
        // put back in TearDown.
        m_savedPrinter = Settings::Get().GetPrinterName();
        Settings::Get().SetPrinterName("PDF");
        // The footer's date is checked as English text, "01 May 2025, 2:05 PM", so the time locale
        // is fixed.
        std::setlocale(LC_TIME, "C");
        // This moment shows up twice in the expected results: as 2:05 PM in the footer and as
        // "2025-05-01 140500" in the name of a file saved by a worker.
        clock.SetLocalNow(2025, 5, 1, 14, 5);
    }
    void TearDown() override
    {
        Settings::Get().SetPrinterName(m_savedPrinter.c_str());
        SetPrinterFactory(nullptr);
        // An assertion reported anywhere during a test fails it. A test that forces a report has
        // to reset the count before it ends.
        EXPECT_EQ(GetAssertionReportCount(), 0);
    }

    ManualClock clock;
    TempFolder folder;

private:
    std::string m_savedPrinter;
};

TEST_F(PrinterTest, EveryJobLogsItsCopiesAndNameAndNoCopiesPrintsNothing)
{
    std::string pdf = folder.File("none.pdf");
    Printer printer(pdf);
    Headings headings = MakeHeadings({"Meeting", "Heat Listing"});
    // Zero copies is refused, but only after the request is logged: one entry, no "Returning" line
    // and no file.
    EXPECT_FALSE(printer.StartJob(headings.lines, nullptr, "", 0, 1));
    std::vector<std::string> expected = {"StartJob. NoCopies 0. JobName 'Heat Listing'"};
    EXPECT_EQ(LogTexts(printer), expected);
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrinterTest, ThePrinterIsTheChosenOneElseTheSystemDefaultElseNoneIsSaid)
{
    struct Case
    {
        const char* chosen;
        const char* systemDefault;
        Raised raised;
        const char* logged;
    };
    // Each expected exception is a pair of code and message, and both must match.
    const Raised noPrinter{3, cNoPrinterText};
    const Raised unsuccessful{47, "Printing was unsuccessful."};
    // The first case has no name at all. The second names a missing printer in the settings and
    // the third names one as the system default; both get as far as opening it and fail there.
    for (const Case& c : {Case{"", "", noPrinter, "StartJob. Can't print; no printer chosen and no system default"},
                          Case{"Zorvel No Such Printer", "", unsuccessful, "StartJob. OpenPrinter failed"},
                          Case{"", "Zorvel No Such Default", unsuccessful, "StartJob. OpenPrinter failed"}}) {
        SCOPED_TRACE(std::string(c.chosen) + "|" + c.systemDefault);
        // The list of installed printers is empty, so neither made-up name can be found.
        FakePrinterInfo printers({}, c.systemDefault);
        Settings::Get().SetPrinterName(c.chosen);
        // Built without a file path, so it has to look for a printer by name.
        Printer printer;
        Headings headings = MakeHeadings({"Meeting", "Results"});
        EXPECT_EQ(RaisedBy([&] { printer.StartJob(headings.lines, nullptr, "", 2, 1); }), c.raised);
        std::vector<std::string> expected = {"StartJob. NoCopies 2. JobName 'Results'", c.logged};
        EXPECT_EQ(LogTexts(printer), expected);
        // Nothing open: the rest of the job draws nothing and fails quietly.
        EXPECT_FALSE(printer.WriteCell(3, "x", false, false, false));
        EXPECT_FALSE(printer.NewPage());
        EXPECT_FALSE(printer.EndJob());
    }
}

TEST_F(PrinterTest, AFolderThatCannotTakeTheFileFailsTheStartOfTheDocument)
{
    Printer printer(folder.File("no-such-folder/job.pdf"));
    // Takes whatever Qt prints about the missing folder, so it stays out of the test's output. The
    // messages are not checked here.
    QtWarnings warnings;
    EXPECT_EQ(CodeOf([&] { printer.StartJob(MakeHeadings({"Meeting", "Results"}).lines, nullptr, "", 1, 1); }), 47);
    EXPECT_TRUE(Contains(LogTexts(printer), "StartJob. StartDoc failed"));
}

TEST_F(PrinterTest, TheLogIsTheReportsPrinterSection)
{
    // A folder of its own for the report: every file in it is read below, so the PDF is written
    // elsewhere.
    TempFolder reports;
    const std::string previous = ApplicationInfo::Get().GetDirectory();
    ApplicationInfo::Get().SetDirectory(reports.Path().c_str());
    std::string pdf = folder.File("report.pdf");
    Printer printer(pdf);
    ASSERT_TRUE(printer.StartJob(MakeHeadings({"Meeting", "Practice Listing"}).lines, nullptr, "", 1, 0));
    ASSERT_TRUE(printer.NewPage());
    ASSERT_TRUE(printer.EndJob());
    // The forced report counts as an assertion, which is why the count is reset two lines further
    // on; otherwise TearDown would fail the test.
    WriteAssertionReport("PrinterTest.cpp", 1, "", "Forced Dump", false);
    ApplicationInfo::Get().SetDirectory(previous.c_str());
    ResetAssertionReportCountForTesting();

    std::string text;
    // The report's file name is not needed, since the contents of all files in the folder are
    // joined.
    for (const auto& entry : std::filesystem::directory_iterator(reports.Path())) {
        std::ifstream in(entry.path());
        std::stringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    size_t section = text.find("\n---- Printer Event Log ----\n");
    ASSERT_NE(section, std::string::npos) << text;
    std::vector<std::string> steps = {"StartJob. NoCopies 1. JobName 'Practice Listing'",
                                      "StartJob. Returning 1",
                                      "NewPage",
                                      "NewPage. Returning 1",
                                      "EndJob.",
                                      "EndJob. Returning 1"};
    // Each search starts where the previous step was found, so the steps must appear in this order
    // and after the section's heading. The exact list, with nothing extra, is checked against the
    // log itself below.
    size_t at = section;
    for (const std::string& step : steps) {
        at = text.find(step, at);
        ASSERT_NE(at, std::string::npos) << step;
    }
    EXPECT_EQ(LogTexts(printer), steps);
    // Starting the job opens the first page and NewPage adds the second.
    EXPECT_EQ(PdfPages(pdf), 2);
}

// The recording surface, given the PDF page's size and resolution, lays the job out as the
// printer does; the page count it predicts is the file's.
int PredictedPages()
{
    // Nothing is painted on this printer; it only supplies the page size and resolution that the
    // recording surface copies.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    RecordingSurface surface;
    surface.logPixels = printer.logicalDpiY();
    surface.horzRes = printer.width();
    surface.vertRes = printer.height();
    DCOutput output;
    output.SetSurface(&surface);
    // The margins affect where the pages break, so they are taken from the settings rather than
    // fixed here.
    output.SetMargins(Settings::Get().GetPrintTopMargin(), Settings::Get().GetPrintLeftMargin());
    PrintScriptedJob(output);
    output.SetSurface(nullptr);
    return surface.pages;
}

void ExpectPrintedJob(const std::string& pdf)
{
    // An unreadable file gives -1, which fails the checks that follow.
    int pages = PdfPages(pdf);
    EXPECT_EQ(pages, PredictedPages());
    EXPECT_GE(pages, 2);
    std::string text = PdfText(pdf);
    // The space in "Driver 1 " matters: without it, "Driver 10" and its neighbours would match
    // too.
    for (const char* expected :
         {"Riverside RC Club Meeting", "Race Results", "Heat 3 Round 2", "1/10 Touring Car", "Pos", "Name", "Driver 1 ",
          "Driver 80", "Dropped 12", "Race Notes", "Track cut at the chicane.", "Marshals: heat 4.", "Lap", "Car 3",
          "Produced by Zorvel 2025 on 01 May 2025, 2:05 PM."})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("http"), std::string::npos);
    // The table runs on to the second page: page breaks are form feeds in the text.
    size_t secondPage = text.find('\f');
    ASSERT_NE(secondPage, std::string::npos);
    // A missing text would also compare greater, because npos is the largest value; the loop above
    // has already shown that the row is there.
    EXPECT_GT(text.find("Driver 80"), secondPage);
    EXPECT_LT(text.find("Driver 1 "), secondPage);
}

TEST_F(PrinterTest, AScriptedJobPrintsHeadingsCellsChartAndFooterOnThePredictedPages)
{
    std::string pdf = folder.File("job.pdf");
    Printer printer(pdf);
    // Created after the printer, so it collects what Qt says during the job and not while the
    // printer is constructed.
    QtWarnings warnings;
    ASSERT_TRUE(PrintScriptedJob(printer));
    EXPECT_TRUE(printer.IsColour());
    ExpectPrintedJob(pdf);
    EXPECT_TRUE(Contains(LogTexts(printer), "EndJob. Returning 1"));
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(warnings.Messages().empty()) << warnings.Messages().front();
    // Setting this variable to a path keeps a copy of the PDF, since the temporary folder is not
    // meant to outlast the test.
    if (const char* keep = std::getenv("ZORVEL_KEEP_PDF"))
        std::filesystem::copy_file(pdf, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(PrinterTest, PrintToPdfAsksForTheFileOnTheScreensAndNamesItItselfOnAWorker)
{
    // Taken as the system's default: nothing chosen in the settings.
    FakePrinterInfo printers({"Office"}, cPrintToPdfName);
    // An empty name makes the printer fall back on the system's default, here the print-to-PDF
    // one.
    Settings::Get().SetPrinterName("");
    RecordingFileDialogs files;
    files.SetNextCancel();
    {
        // A cancel is traced as one, not as a failed print, in the trace and the report's log.
        const std::string traceFolderBefore = ApplicationInfo::Get().GetDirectory();
        ApplicationInfo::Get().SetDirectory(folder.Path().c_str());
        // The trace is reset after the folder changes and before it is opened, so that it starts
        // afresh in the temporary folder.
        ResetDebugLogForTesting();
        OpenDebugLog();
        // The exception log may already hold entries from earlier tests, so it is compared before
        // and after instead of being expected to be empty.
        const std::string exceptionsBefore = ExceptionLogText();
        Printer printer;
        EXPECT_THROW(printer.StartJob(MakeHeadings({"Meeting", "Results"}).lines, nullptr, "", 1, 1),
                     PrintCancelledException);
        EXPECT_TRUE(Contains(LogTexts(printer), "StartJob. Print to PDF cancelled"));
        // Closed before it is read, so that everything written is in the file.
        CloseDebugLog();
        std::ifstream traceFile(GetDebugLogPath());
        const std::string trace((std::istreambuf_iterator<char>(traceFile)), std::istreambuf_iterator<char>());
        ResetDebugLogForTesting();
        ApplicationInfo::Get().SetDirectory(traceFolderBefore.c_str());
        EXPECT_NE(trace.find("Print to PDF cancelled by the user"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("EXCEPTION"), std::string::npos) << trace;
        EXPECT_EQ(ExceptionLogText(), exceptionsBefore);
    }
    ASSERT_EQ(files.AllShown().size(), 1u);
    const FileDialogRequest asked = files.AllShown()[0].request;
    EXPECT_TRUE(files.AllShown()[0].save);
    EXPECT_EQ(asked.title, "Print to PDF");
    EXPECT_EQ(asked.defaultSuffix, "pdf");
    EXPECT_TRUE(asked.overwritePrompt);
    // The proposed file is the job's name, "Results", in the data folder.
    EXPECT_EQ(asked.fileName, (std::filesystem::path(Settings::Get().GetDataFolder()) / "Results.pdf").string());

    const std::string pdf = folder.File("chosen.pdf");
    files.SetNextPath(pdf);
    {
        Printer printer;
        ASSERT_TRUE(PrintScriptedJob(printer));
    }
    ExpectPrintedJob(pdf);

    // The automatic print after a race has nobody to ask: the data folder, the job's name.
    const std::filesystem::path data = Settings::Get().GetDataFolder();
    std::filesystem::create_directories(data);
    // -1 means the worker never got as far as storing a result, 0 that the job failed and 1 that
    // it printed.
    std::atomic<int> result{-1};
    ThreadHandle worker = CreateNamedThread("AutoPrintThread", [&] {
        Printer printer;
        result = PrintScriptedJob(printer) ? 1 : 0;
    });
    ASSERT_TRUE(worker);
    // The worker uses locals by reference, and its result is final only after the join.
    worker->Join();
    EXPECT_EQ(result, 1);
    // The two dialogs are the cancelled one and the accepted one; the worker added none.
    EXPECT_EQ(files.AllShown().size(), 2u);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(data))
        if (entry.path().extension() == ".pdf") {
            written.push_back(entry.path().filename().string());
            // Removed so that the data folder does not keep this test's PDF.
            std::filesystem::remove(entry.path());
        }
    ASSERT_EQ(written.size(), 1u);
    // The time is the program's clock's (the test's manual one).
    EXPECT_EQ(written[0], "Race Results 2025-05-01 140500.pdf");
}

TEST_F(PrinterTest, TheSameJobOnAWorkerThreadPrintsTheSameWithoutQtWarnings)
{
    std::string pdf = folder.File("worker.pdf");
    // The path is captured by value, so the factory holds its own copy when the worker calls it.
    SetPrinterFactory([pdf] { return std::make_unique<Printer>(pdf); });
    QtWarnings warnings;
    std::atomic<int> result{-1};
    ThreadHandle worker = CreateNamedThread("AutoPrintThread", [&] {
        // The printer is created, used and destroyed on the worker, as the factory runs on the
        // thread that calls CreatePrinter.
        std::unique_ptr<DCOutput> printer = CreatePrinter();
        result = PrintScriptedJob(*printer) ? 1 : 0;
    });
    ASSERT_TRUE(worker);
    worker->Join();
    EXPECT_EQ(result, 1);
    ExpectPrintedJob(pdf);
    EXPECT_TRUE(warnings.Messages().empty()) << warnings.Messages().front();

    std::string onGuiThread = folder.File("gui.pdf");
    Printer printer(onGuiThread);
    ASSERT_TRUE(PrintScriptedJob(printer));
    // The whole texts can be compared because the manual clock gives both footers the same time.
    EXPECT_EQ(PdfText(pdf), PdfText(onGuiThread));
}

TEST_F(PrinterTest, WithoutAnInstalledFactoryThePrinterHasNoDevice)
{
    SetPrinterFactory(nullptr);
    std::unique_ptr<DCOutput> printer = CreatePrinter();
    // Callers still get an object, so the lack of a device shows as a StartJob that returns false
    // and not as a null pointer.
    ASSERT_NE(printer, nullptr);
    EXPECT_FALSE(printer->StartJob(MakeHeadings({"Meeting", "Results"}).lines, nullptr, "", 1, 1));
}

} // namespace
