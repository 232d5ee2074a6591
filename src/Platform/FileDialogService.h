#pragma once
// Open and save file dialogs as one service: the GUI installs one built on Qt's file dialog,
// tests install a recording one that answers from a script.
#include <optional>
#include <string>

struct FileDialogRequest
{
    std::string title;
    // Filters as the screens write them: "Meeting Files|*.kmt|All Files|*.*".
    std::string filters;
    int filterIndex = 1; // counted from 1, as the screens give it
    std::string initialDir;
    std::string fileName;
    std::string defaultSuffix; // without the dot
    bool mustExist = false;
    bool overwritePrompt = false;
};

class IFileDialogService
{
public:
    virtual ~IFileDialogService() = default;
    // The chosen path, or nothing when the official cancels.
    virtual std::optional<std::string> Open(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> Save(const FileDialogRequest& request) = 0;
};

// Passing nullptr restores the fallback, which cancels every dialog.
void InstallFileDialogService(IFileDialogService* service);
std::optional<std::string> ShowOpenFileDialog(const FileDialogRequest& request);
std::optional<std::string> ShowSaveFileDialog(const FileDialogRequest& request);
