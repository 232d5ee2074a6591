#include "ResultsOutput/CSVOutput.h"

#include "Foundation/KVTException.h"
#include "Platform/AtomicFile.h"

#include <string>

CSVOutput::CSVOutput() = default;
CSVOutput::~CSVOutput() = default;

bool CSVOutput::StartJob(const HeadingLines&, const std::vector<const char*>*, const char* fileName, uint16_t, uint8_t)
{
    // A job left open is dropped with its temporary file; its file stays as it was.
    m_file.reset();
    const char* name = fileName ? fileName : "";
    if (!*name)
        throw FileSaveException(name, eResultsTextFile);
    auto file = std::make_unique<AtomicFileWriter>(name);
    if (!file->IsOpen())
        throw FileSaveException(name, eResultsTextFile);
    m_file = std::move(file);
    return true;
}

bool CSVOutput::EndJob()
{
    if (!m_file)
        return false;
    const bool committed = m_file->Commit();
    m_file.reset();
    return committed;
}

bool CSVOutput::WriteCell(uint8_t, const char* text, bool, bool, bool)
{
    if (!m_file || !text)
        return false;
    std::string field = "\"";
    for (const char* p = text; *p; ++p) {
        if (*p == '"')
            field += '"';
        field += *p;
    }
    field += "\",";
    return std::fwrite(field.data(), 1, field.size(), m_file->GetFile()) == field.size();
}

void CSVOutput::EndLine()
{
    if (m_file)
        std::fputc('\n', m_file->GetFile());
}
