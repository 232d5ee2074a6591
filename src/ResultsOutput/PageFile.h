#pragma once
// A page or export file being written: its text is gathered in a buffer of its own and reaches
// the file in large pieces, so a page of a million cells costs a few hundred writes rather than
// one per cell. Saved atomically: Commit writes the rest, syncs once and only then replaces the
// old file, so a crash or a failed write at any point keeps the previous page.
#include "Platform/AtomicFile.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

class PageFile
{
public:
    explicit PageFile(const std::string& path);
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }

    void Append(const char* text, size_t length)
    {
        if (length > cBufferSize - m_used) {
            Flush();
            if (length >= cBufferSize) {
                WriteThrough(text, length);
                return;
            }
        }
        std::memcpy(m_buffer.get() + m_used, text, length);
        m_used += length;
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    template <size_t N> void AppendLiteral(const char (&text)[N]) { Append(text, N - 1); }

    // Room for length bytes (at most the buffer's size), written in place and then closed with
    // Used and the end of what was written there.
    char* Reserve(size_t length)
    {
        if (length > cBufferSize - m_used)
            Flush();
        return m_buffer.get() + m_used;
    }
    void Used(const char* end) { m_used = static_cast<size_t>(end - m_buffer.get()); }
    void Append(char c)
    {
        if (m_used == cBufferSize)
            Flush();
        m_buffer[m_used++] = c;
    }

    // False when any write failed: the previous file then stays.
    bool Commit();

    static constexpr size_t cBufferSize = 64 * 1024;

private:
    void Flush();
    void WriteThrough(const char* text, size_t length);

    AtomicFileWriter m_file;
    std::unique_ptr<char[]> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};
