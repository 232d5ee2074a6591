#pragma once
#include <string>

// The per-user folder that holds what the program writes for itself (settings, debug trace,
// diagnostic reports): $XDG_DATA_HOME/Zorvel, by default ~/.local/share/Zorvel.
// Ends with a '/'. Created on demand by EnsureUserDataFolder, never during static start-up.
std::string GetUserDataFolder();
bool EnsureUserDataFolder();

// The user's home folder, ending with '/'; the place of defaults that Windows put on C:\.
std::string GetHomeFolder();

// The folder of the running program (from /proc/self/exe), ending with '/'; what ships with the
// program (the Sounds folder) is found there. Empty when it cannot be read.
std::string GetProgramFolder();
