#pragma once
#include <cstdio>
#include <string>

// Writes a file so that a crash or a full disk mid-save keeps the previous one: the data
// goes to a temporary file in the same folder, which replaces the target only after a
// complete, flushed and synced write. Every file the program saves goes through here.
//
// The file written is the one a symbolic link points to, so the link stays and what it names
// is updated. A target that exists but is not a regular file, has no write permission for
// anyone, or none for this user, is refused: the rename alone would replace it, since only the
// folder's permission binds a rename. The temporary file is "<target>.tmp", held under an
// exclusive lock while a save uses it, so a crash leaves at most one per target; the next save
// of that target reuses the name and the next load removes it (RemoveStaleTemporaryFile).
class AtomicFileWriter
{
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter(); // removes the temporary file unless committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Null when the target is refused or the temporary file could not be created.
    FILE* GetFile() const { return m_file; }
    bool IsOpen() const { return m_file != nullptr; }
    // Flushes, syncs, renames over the target and syncs the folder; false on any failure. Before
    // the rename the old file stays; a failed folder sync leaves the new one under the name, but
    // not known to be on the disk, so the caller treats it as a failed save and may save again.
    bool Commit();
    const std::string& GetPath() const { return m_path; }
    // The path with the symbolic links of its last step followed.
    const std::string& GetTargetPath() const { return m_targetPath; }

private:
    std::string m_path;
    std::string m_targetPath;
    std::string m_tempPath;
    FILE* m_file = nullptr;
    bool m_committed = false;
};

// Syncs the folder that holds path, so that a rename into it lasts; false when the sync failed.
// A file system that cannot sync a folder at all is no failure.
bool SyncFolderOf(const std::string& path);

// The call that syncs a folder (fsync by default); a test installs one that fails. Returns the
// one before; null restores fsync.
using FolderSyncFunction = int (*)(int fd);
FolderSyncFunction SetFolderSyncFunction(FolderSyncFunction sync);

// Convenience for whole-buffer files; false when the file could not be replaced.
bool WriteFileAtomically(const std::string& path, const void* data, size_t size);

// The file that path names once the symbolic links of its last step are followed (the folders
// on the way may stay links: a rename within them is a rename within their target); path
// itself when it is no link or names nothing; empty when the links loop.
std::string ResolveFileLinks(const std::string& path);

// True when nothing at all is at path: a first start has no settings yet, which is no fault.
bool IsMissingFile(const std::string& path);

// The temporary file that a save of path uses: "<target>.tmp".
std::string GetTemporaryFilePath(const std::string& path);

// Removes the temporary file that a save of path interrupted by a crash left behind; one that
// a running save holds stays.
void RemoveStaleTemporaryFile(const std::string& path);

// Creates a file under a name that holds nothing yet, for writing as text: a name already taken,
// by a symbolic link too, fails with errno EEXIST, so no other file is ever written through it.
// Null on failure, with errno set.
FILE* CreateNewFile(const std::string& path);
// The same after removing what held the name: a file, or a link, which is removed and never
// followed, so no other file is truncated through it. A folder under the name is kept (null).
FILE* CreateFileAfresh(const std::string& path);
