#pragma once
// Choosing and loading the archive and the championship through the file dialog, shared by
// the Meeting screen's "Change" buttons and the archive and championship screens. The refresh
// runs after the load, and before the error is shown when the load fails.
#include <functional>
#include <optional>
#include <string>

// Nothing happens when the dialog is cancelled.
void ChooseAndLoadArchive(const std::function<void()>& refresh);
void ChooseAndLoadChampionship(const std::function<void()>& refresh);
void LoadArchiveFile(const char* fileName, const std::function<void()>& refresh);
void LoadChampionshipFile(const char* fileName, const std::function<void()>& refresh);

constexpr const char* cWebPageFilters = "Web Page (*.htm; *.html)|*.htm;*.html";
// The Save dialog of an output file, opening in folder (made when missing) with proposedName and
// the default suffix offered, and asking before it overwrites a file; nothing when cancelled.
std::optional<std::string> AskOutputFile(const char* title, const char* filters, const char* defaultSuffix,
                                         const std::string& folder, const std::string& proposedName = {});
// The folder a document's file lies in, where a dialog about another document opens: the file's
// own name is not proposed (Return would name the championship after the meeting).
std::string FolderOfFile(const char* fileName);
// A document's file name without folder and extension; empty for none.
std::string DocumentBaseName(const char* fileName);
