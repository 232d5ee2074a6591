#pragma once
#include <string>
#include <vector>

// The per-user folders of what the program writes for itself, by the XDG base-directory rules
// (a variable that is unset, empty or not an absolute path falls back to the default):
// - configuration: the settings and Platform.ini, $XDG_CONFIG_HOME/Zorvel (~/.config/Zorvel);
// - state: the debug trace, the diagnostic reports and the lock, $XDG_STATE_HOME/Zorvel
//   (~/.local/state/Zorvel).
// Each ends with a '/'. Created on demand by MakeUserFolders, never during static start-up.
std::string GetConfigFolder();
std::string GetStateFolder();
// Makes both folders (and those above them), private to this user. Empty when both are there,
// else the message for the first that failed: the folder, its own reason and the way out.
std::string MakeUserFolders();
bool EnsureUserFolders(); // MakeUserFolders without the message

// Files in these folders are opened by name, so a folder another user may change would let that
// user plant a link there and have the program write over a file of this user, at any time the
// program runs. A path is fit only when every folder and link on it, from the root down as the
// system resolves it, belongs to this user or root, and a folder others may write into has the
// sticky bit; the folder itself must be this user's and nobody else's to write into. Empty when
// the folder is fit, else the message that names the folder at fault and the way out; `variable`
// is the one that chooses the folder. `user` is the one the check is for (the effective user by
// default).
std::string CheckPrivateFolder(const std::string& folder, const char* variable);
std::string CheckPrivateFolder(const std::string& folder, const char* variable, unsigned user);
// Both folders checked, after MakeUserFolders: the first problem, or empty.
std::string CheckUserFolders();

// The folder that held all of them before, $XDG_DATA_HOME/Zorvel (~/.local/share/Zorvel); only
// read, to move its files once.
std::string GetUserDataFolder();

// Moves the files of the old folder to where they belong now: the settings files to the
// configuration folder, the trace and the reports to the state folder. The old trace becomes
// "Zorvel_debug.old.txt", since the start that moves it begins "Zorvel_debug.txt" afresh.
// A move cut short (by a kill or a power cut) is finished by the next run: a name that already
// holds the same file, or the same bytes, takes it, and a stale "<name>.moving" copy is removed.
// A file whose name is taken by other bytes stays where it is, and a file that cannot be moved
// stays whole in the old folder; each such case is one line of the result. Only regular files
// of this user are taken.
struct FolderMoveResult
{
    std::vector<std::string> moved;    // file names
    std::vector<std::string> problems; // one line each, naming the file
};
FolderMoveResult MoveOldDataFiles(const std::string& oldFolder, const std::string& configFolder,
                                  const std::string& stateFolder);

// The user's home folder, ending with '/'; the place of default folders stored as "C:\...".
std::string GetHomeFolder();

// The folder of the running program (from /proc/self/exe), ending with '/'; what ships with the
// program (the Sounds folder) is found there. Empty when it cannot be read.
std::string GetProgramFolder();
