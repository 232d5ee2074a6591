#pragma once
#include <cstdio>
#include <string>

// Writes a file so that a crash or a full disk mid-save keeps the previous one: the data
// goes to a temporary file in the same folder, which replaces the target only after a
// complete, flushed and synced write. Every file the program saves goes through here.
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter(); // removes the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Null when the temporary file could not be created.
    FILE* GetFile() const { return m_file; }
    bool IsOpen() const { return m_file != nullptr; }
    // Flushes, syncs and renames over the target; false on any failure (the old file stays).
    bool Commit();
    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    std::string m_tempPath;
    FILE* m_file = nullptr;
    bool m_committed = false;
};

// Convenience for whole-buffer files; false when the file could not be replaced.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);
