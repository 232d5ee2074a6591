#pragma once
// The program's file dialogs: Qt's own (not the desktop's) file dialog, modal on the GUI thread.
#include "Platform/FileDialogService.h"

#include <QString>

class QFileDialog;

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
// The extension a name typed without one takes under a Qt name filter: the filter's first
// pattern's ("Template (*.ktp)" gives "ktp"), else the fallback (a filter of all files).
QString SuffixOfNameFilter(const QString& filter, const QString& fallback);
// Sets up a dialog for the request; the default suffix then follows the filter the official picks.
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save);
