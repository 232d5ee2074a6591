#pragma once
// Internal checks never stop the program: a failed check writes a diagnostic report (at most
// 20 per run) and returns the condition, and the caller decides what to do.
#include <cstdio>
#include <functional>

bool AssertCheck(bool condition, const char* expression, const char* sourceFile, int line, const char* message);

// The usual form: the checked expression becomes the report's expression text.
#define KVT_ASSERT(condition) AssertCheck((condition), #condition, __FILE__, __LINE__, "")
#define KVT_ASSERT_MSG(condition, message) AssertCheck((condition), #condition, __FILE__, __LINE__, (message))

void WriteAssertionReport(const char* sourceFile, int line, const char* expression, const char* message,
                          bool withStackTrace);
// Next free report path "<folder>dump.<yyyyMMdd>.<HHmmss>.<n>.dmp", n counting from 0; a report
// takes the next number rather than replace a file of the same second.
void GetAssertionReportPath(char* destination, size_t size);

// Sections that later subsystems fill in, in the order the report prints them.
enum class ReportSection
{
    Settings,
    RaceTimerHistory,
    ExceptionLog,
    PrinterLog,
    TimingHardwareController,
    DriverRaceDataLog,
    Count
};
// Installs (or, with an empty function, removes) the writer of one section.
void SetReportSectionWriter(ReportSection section, std::function<void(FILE*)> writer);

// Reports written this run, those being written included.
int GetAssertionReportCount();
// Only for tests: forget the reports written so far.
void ResetAssertionReportCountForTesting();
