#include "ResultsOutput/CSVOutput.h"

#include "Foundation/KVTException.h"
#include "ResultsOutput/PageFile.h"

#include <cstring>

CSVOutput::CSVOutput() = default;
CSVOutput::~CSVOutput() = default;

bool CSVOutput::StartJob(const HeadingLines&, const std::vector<const char*>*, const char* fileName, uint16_t, uint8_t)
{
    // A job left open is dropped with its temporary file; its file stays as it was.
    m_file.reset();
    const char* name = fileName ? fileName : "";
    if (!*name)
        throw FileSaveException(name, eResultsTextFile);
    auto file = std::make_unique<PageFile>(name);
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
    m_file->Append('"');
    // Quoted in place, in pieces (a short text in one): each character may be a quote, which is
    // doubled.
    constexpr size_t cPiece = 64;
    for (const char* p = text; *p;) {
        char* out = m_file->Reserve(2 * cPiece);
        for (size_t n = 0; n < cPiece && *p; ++n, ++p) {
            if (*p == '"')
                *out++ = '"';
            *out++ = *p;
        }
        m_file->Used(out);
    }
    m_file->AppendLiteral("\",");
    return true;
}

bool CSVOutput::WriteFigureCell(uint8_t, const CellText& text)
{
    if (!m_file)
        return false;
    // The whole text buffer copied, only its length kept: a move of a known size.
    char* out = m_file->Reserve(CellText::cCapacity + 3);
    *out++ = '"';
    std::memcpy(out, text.c_str(), CellText::cCapacity);
    out += text.size();
    *out++ = '"';
    *out++ = ',';
    m_file->Used(out);
    return true;
}

bool CSVOutput::WriteNumberCell(uint8_t, unsigned value)
{
    if (!m_file)
        return false;
    char* out = m_file->Reserve(CellText::cCapacity + 3);
    *out++ = '"';
    out = AppendDecimal(out, static_cast<unsigned long long>(value));
    *out++ = '"';
    *out++ = ',';
    m_file->Used(out);
    return true;
}

void CSVOutput::WriteNumberCells(uint8_t, const uint16_t* values, size_t count)
{
    if (!m_file)
        return;
    // At most five digits and three marks a cell; room is asked for a piece of cells at a time.
    constexpr size_t cCellSize = 8;
    constexpr size_t cPiece = 256;
    while (count > 0) {
        const size_t piece = count < cPiece ? count : cPiece;
        char* out = m_file->Reserve(piece * cCellSize);
        for (size_t i = 0; i < piece; ++i) {
            *out++ = '"';
            out = AppendDecimal(out, static_cast<unsigned long long>(values[i]));
            *out++ = '"';
            *out++ = ',';
        }
        m_file->Used(out);
        values += piece;
        count -= piece;
    }
}

void CSVOutput::EndLine()
{
    if (m_file)
        m_file->Append('\n');
}
