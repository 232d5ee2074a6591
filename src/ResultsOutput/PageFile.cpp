#include "ResultsOutput/PageFile.h"

#include <cstdio>

PageFile::PageFile(const std::string& path) : m_file(path), m_buffer(new char[cBufferSize])
{
    // The buffer here is the only one: each piece goes to the file in one write, not through
    // the stream's small buffer in two.
    if (m_file.IsOpen())
        std::setvbuf(m_file.GetFile(), nullptr, _IONBF, 0);
}

void PageFile::Flush()
{
    WriteThrough(m_buffer.get(), m_used);
    m_used = 0;
}

void PageFile::WriteThrough(const char* text, size_t length)
{
    if (length == 0 || m_failed)
        return;
    if (!m_file.IsOpen() || std::fwrite(text, 1, length, m_file.GetFile()) != length)
        m_failed = true;
}

bool PageFile::Commit()
{
    Flush();
    return !m_failed && m_file.Commit();
}
