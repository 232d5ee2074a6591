#pragma once
// Points diagnostic reports and the debug trace at a fresh folder and reads them back.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "support/TempFolder.h"

class ReportFolder
{
public:
    ReportFolder() : m_previous(ApplicationInfo::Get().GetDirectory())
    {
        ApplicationInfo::Get().SetDirectory(m_folder.Path().c_str());
        ResetAssertionReportCountForTesting();
    }
    // The folder before, not none: later tests of the program would write into the working folder.
    ~ReportFolder() { ApplicationInfo::Get().SetDirectory(m_previous.c_str()); }

    std::vector<std::string> Reports() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (entry.path().extension() == ".dmp")
                names.push_back(entry.path().string());
        return names;
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // All reports joined, for "does any report mention ..." checks.
    std::string AllReports() const
    {
        std::string all;
        for (const auto& name : Reports())
            all += Read(name);
        return all;
    }

    const TempFolder& Folder() const { return m_folder; }

private:
    TempFolder m_folder;
    std::string m_previous;
};
