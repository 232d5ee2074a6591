/*
 * Writes a diagnostic report file when a check fails, and formats entries for the string event
 * log. A failed AssertCheck goes to WriteAssertionReport, which claims one of a limited number of
 * reports, creates a file under an unused name and lets each information source dump itself into
 * it. Subsystems add their own parts by installing section writers beforehand; a section without a
 * writer leaves nothing in the report. The report count is shared by all threads, while the guard
 * against nested reports is kept per thread.
 */
#include "Debugging/AssertCheck.h"

#include "Debugging/DiagnosticInfo.h"
#include "Debugging/EventLog.h"
#include "Debugging/Mutex.h"
#include "Debugging/PerformanceInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Platform/AtomicFile.h"
#include "Platform/Clock.h"
#include "Platform/PlatformTime.h"
#include "Platform/Text.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>

namespace {
constexpr int cMaxReports = 20;
std::atomic<int> g_reportCount{0};
// A report asked for while one is being written on the same thread (a log lock timing out
// during the dump) is dropped rather than nested.
thread_local bool t_writingReport = false;

// Guards the writers' array. As a local static it is built on first use, so a writer can be
// installed even while other files' globals are still being constructed.
std::mutex& SectionMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference into the shared array, so the caller must hold SectionMutex for as long as
// it uses it. Count only sizes the array and is no valid index.
std::function<void(FILE*)>& SectionWriter(ReportSection section)
{
    static std::function<void(FILE*)> writers[static_cast<int>(ReportSection::Count)];
    return writers[static_cast<int>(section)];
}

void WriteSection(ReportSection section, FILE* file)
{
    std::function<void(FILE*)> writer;
    {
        std::lock_guard<std::mutex> lock(SectionMutex());
        // The writer is copied under the lock and run outside it: a slow writer holds nobody up,
        // and one that calls SetReportSectionWriter does not deadlock. A writer replaced meanwhile
        // may therefore still run once more.
        writer = SectionWriter(section);
    }
    if (writer)
        writer(file);
}

// Numbers beyond this within one second are not tried: the report is dropped.
constexpr int cMaxReportNumber = 999;

std::string ReportPath(const std::string& date, const std::string& time, int n)
{
    // Folder and name are joined without a separator, so the directory has to end with '/'.
    return FormatString("%sdump.%s.%s.%i.dmp", ApplicationInfo::Get().GetDirectory(), date.c_str(), time.c_str(), n);
}

void GetReportTime(std::string& date, std::string& time)
{
    std::tm local{};
    // Date and time come from one reading of the clock, so a report made around midnight cannot
    // pair one day's date with the other day's time.
    Clock::Get().GetLocalNow(local);
    char text[16];
    std::strftime(text, sizeof(text), "%Y%m%d", &local);
    date = text;
    std::strftime(text, sizeof(text), "%H%M%S", &local);
    time = text;
}

// A report never replaces a file, nor writes through a link planted under its name: a taken
// name (an earlier report in the same second, or anything else) moves on to the next number.
FILE* CreateReportFile()
{
    std::string date;
    std::string time;
    GetReportTime(date, time);
    for (int n = 0; n <= cMaxReportNumber; ++n) {
        if (FILE* file = CreateNewFile(ReportPath(date, time, n)))
            return file;
        // Only a taken name is worth another try. Other errors, such as a missing folder or no
        // permission, would most likely meet the next number too.
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}
}

bool AssertCheck(bool condition, const char* expression, const char* sourceFile, int line, const char* message)
{
    if (!condition)
        WriteAssertionReport(sourceFile, line, expression, message, true);
    return condition;
}

void ReportEventLogWaitFailure(const void* log, int result)
{
    // The condition is a plain false, so this reports on each call. The address is cut to its low
    // 32 bits to fit the format.
    AssertCheck(false, "false", __FILE__, __LINE__,
                FormatString("Wait on EventLog Mutex 0x%08X returned %i",
                             static_cast<unsigned>(reinterpret_cast<uintptr_t>(log)), result)
                    .c_str());
}

void FormatStringEventLogEntry(StringEventLogEntry& entry, const char* format, va_list args)
{
    // A text longer than the entry is cut to fit and still ends with a zero.
    std::vsnprintf(entry.text, sizeof(entry.text), format, args);
}

namespace {
// A va_list can only be started inside a variadic function, so this one turns the separate numbers
// into the list that FormatStringEventLogEntry takes.
void FormatStringEventLogVariadic(StringEventLogEntry& entry, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatStringEventLogEntry(entry, format, args);
    va_end(args);
}
} // namespace

void FormatStringEventLogNumbers(StringEventLogEntry& entry, const char* format,
                                 const int32_t (&numbers)[cStringEventLogNumbers])
{
    // Arguments the format does not use are ignored by printf.
    static_assert(cStringEventLogNumbers == 6, "pass every number");
    // The format may use at most these six, each as an int: "%i of %i" prints numbers[0] and
    // numbers[1] and leaves the rest.
    FormatStringEventLogVariadic(entry, format, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
}

void GetAssertionReportPath(char* destination, size_t size)
{
    std::string date;
    std::string time;
    GetReportTime(date, time);
    std::string path;
    for (int n = 0; n <= cMaxReportNumber; ++n) {
        path = ReportPath(date, time, n);
        // This only looks and reserves nothing, so another thread can take the name before the
        // caller uses it. WriteAssertionReport creates its file through CreateReportFile instead.
        if (IsMissingFile(path))
            break;
    }
    SafeStringCopy(destination, path.c_str(), size);
}

void WriteAssertionReport(const char* sourceFile, int line, const char* expression, const char* message,
                          bool withStackTrace)
{
    // Tested before a number is claimed, so a dropped nested report does not count towards the
    // limit.
    if (t_writingReport)
        return;
    // The report's number is taken before it is written: threads failing at once would all pass
    // a count that is raised only after the writing.
    int taken = g_reportCount.load();
    // A failed exchange reloads taken, so the limit is tested again on the fresh count. With 19
    // taken and two threads here, one makes it 20 and the other then sees 20 and returns.
    do {
        if (taken >= cMaxReports)
            return;
    } while (!g_reportCount.compare_exchange_weak(taken, taken + 1));
    t_writingReport = true;
    FILE* file = CreateReportFile();
    if (!file) {
        // Nothing was written, so the number goes back and a folder that is unwritable for a while
        // does not use up the run's reports.
        --g_reportCount;
        t_writingReport = false;
        return;
    }
    std::fprintf(file, "Assertion: %s.\n", expression ? expression : "");
    std::fprintf(file, "File:      %s.\n", sourceFile ? sourceFile : "");
    std::fprintf(file, "Line:      %i.\n", line);
    std::fprintf(file, "String:    %s.\n\n", message ? message : "");
    std::fprintf(file, "Thread ID: 0x%08X.\n", GetCurrentThreadId());
    std::fprintf(file, "Time:      %i.\n", static_cast<int>(GetTickMs()));

    ApplicationInfo::Get().Dump(file);
    SystemInfo::Get().Dump(file);
    WriteSection(ReportSection::Settings, file);
    if (withStackTrace)
        StackTrace::Get().Dump(file);
    // Either database may be absent, in which case its part is left out.
    if (ThreadDatabase* threads = ThreadDatabase::Get())
        threads->Dump(file);
    if (MutexDatabase* mutexes = MutexDatabase::Get())
        mutexes->Dump(file);
    PerformanceInfo::Get().Dump(file);
    WriteSection(ReportSection::RaceTimerHistory, file);
    WriteSection(ReportSection::ExceptionLog, file);
    WriteSection(ReportSection::PrinterLog, file);
    WriteSection(ReportSection::TimingHardwareController, file);
    WriteSection(ReportSection::DriverRaceDataLog, file);
    std::fclose(file);
    t_writingReport = false;
}

void SetReportSectionWriter(ReportSection section, std::function<void(FILE*)> writer)
{
    std::lock_guard<std::mutex> lock(SectionMutex());
    SectionWriter(section) = std::move(writer);
}

int GetAssertionReportCount()
{
    return g_reportCount.load();
}

void ResetAssertionReportCountForTesting()
{
    g_reportCount = 0;
}
