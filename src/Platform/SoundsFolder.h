#pragma once
#include <string>

// The "Sounds" folder that ships with the program, ending with '/': beside the executable (a build
// tree, or a copy run from its own folder), else the installed share folder next to the bin folder
// (<prefix>/bin/Zorvel finds <prefix>/share/zorvel/Sounds). When neither exists the folder beside
// the executable is named, so the sound loader reports the files missing from there.
std::string FindSoundsFolder(const std::string& programFolder);
