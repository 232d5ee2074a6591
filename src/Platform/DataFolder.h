#pragma once
#include <string>

// The per-user folder that holds what the program writes for itself (settings, debug trace,
// diagnostic reports): $XDG_DATA_HOME/Zorvel, by default ~/.local/share/Zorvel.
// Ends with a '/'. Created on demand by EnsureUserDataFolder, never during static start-up.
std::string GetUserDataFolder();
bool EnsureUserDataFolder();

// The user's home folder, ending with '/'; the place of defaults that Windows put on C:\.
std::string GetHomeFolder();
