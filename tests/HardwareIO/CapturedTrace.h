/*
 * Sends the debug trace to a scratch folder by changing the application directory before the log
 * is reset and opened, and puts the old directory back at the end.
 */
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "Debugging/DebugLog.h"
#include "Debugging/DiagnosticInfo.h"
#include "support/PortTestSupport.h"

// The debug trace in a scratch folder for the test's lifetime.
class CapturedTrace
{
public:
    CapturedTrace() : m_previous(ApplicationInfo::Get().GetDirectory())
    {
        ApplicationInfo::Get().SetDirectory((m_folder.Path() + "/").c_str());
        ResetDebugLogForTesting();
        OpenDebugLog();
    }
    ~CapturedTrace()
    {
        CloseDebugLog();
        ResetDebugLogForTesting();
        ApplicationInfo::Get().SetDirectory(m_previous.c_str());
    }
    std::string Text()
    {
        // The log is closed before its file is read, so the destructor closes it again.
        CloseDebugLog();
        std::ifstream file(GetDebugLogPath());
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    ScratchFolder m_folder;
    std::string m_previous;
};
