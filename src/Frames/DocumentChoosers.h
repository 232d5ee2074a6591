#pragma once
// Choosing and loading the archive and the championship through the file dialog, shared by
// the Meeting screen's "Change" buttons and the archive and championship screens. The refresh
// runs after the load, and before the error is shown when the load fails.
#include <functional>

// Nothing happens when the dialog is cancelled.
void ChooseAndLoadArchive(const std::function<void()>& refresh);
void ChooseAndLoadChampionship(const std::function<void()>& refresh);
void LoadArchiveFile(const char* fileName, const std::function<void()>& refresh);
void LoadChampionshipFile(const char* fileName, const std::function<void()>& refresh);
