#pragma once
// The program's file dialogs: Qt's own (not the desktop's) file dialog, modal on the GUI thread.
#include "Platform/FileDialogService.h"

#include <QString>

class QtFileDialogService : public IFileDialogService
{
public:
    QtFileDialogService(); // installs itself
    ~QtFileDialogService() override;
    std::optional<std::string> Open(const FileDialogRequest& request) override;
    std::optional<std::string> Save(const FileDialogRequest& request) override;
};

// "Meeting Files|*.kmt|All Files|*.*" becomes "Meeting Files (*.kmt);;All Files (*.*)".
QString ToQtNameFilters(const std::string& filters);
// A start folder with a drive letter ("C:\Race Data\Web") becomes the same names under home.
QString ToLocalFolder(const std::string& folder);
