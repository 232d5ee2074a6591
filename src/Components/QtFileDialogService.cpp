/*
 * Turns a file dialog request into a configured Qt dialog, and the user's choice into a path in
 * the file system's encoding. Constructing the service registers it and destroying it clears the
 * registration. Open and Save share one route and differ only in the save flag. The request's
 * filters are rewritten first, and the default suffix is then read back from the rewritten text,
 * so both helpers depend on the bracketed patterns at its end.
 */
#include "Components/QtFileDialogService.h"

#include "Components/TextCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>

// Pairs up descriptions and patterns: "Text|*.txt;*.log" becomes "Text (*.txt *.log)". Pairs are
// joined with ";;", and a last part without a partner is dropped.
QString ToQtNameFilters(const std::string& filters)
{
    QStringList parts = FromWindows1252(filters).split('|');
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = QString(parts[i + 1]).replace(';', ' ').simplified();
        QString description = parts[i].trimmed();
        // A description that already shows its patterns ("Zorvel Archive (*.kar)") keeps its
        // text; the patterns are written the way Qt reads them, separated by blanks.
        const qsizetype open = description.lastIndexOf('(');
        if (open >= 0 && description.endsWith(')')) {
            const QString shown = description.mid(open + 1, description.size() - open - 2);
            if (QString(shown).replace(';', ' ').simplified() == patterns)
                description = description.left(open).trimmed();
        }
        result << description + " (" + patterns + ")";
    }
    return result.join(";;");
}

// A drive path is mapped below the home folder: "C:\Data\Out" becomes "Data/Out" there. Other
// paths only have their backslashes turned.
QString ToLocalFolder(const std::string& folder)
{
    QString path = QFile::decodeName(folder.c_str());
    if (path.size() >= 2 && path[1] == ':') {
        path = path.mid(2).replace('\\', '/');
        // QDir::filePath returns an absolute path unchanged, so a slash left in front would escape
        // the home folder.
        while (path.startsWith('/'))
            path.remove(0, 1);
        return QDir::home().filePath(path);
    }
    return path.replace('\\', '/');
}

// Only the first pattern counts: "Packed (*.tar.gz *.zip)" gives "tar.gz". A wildcard suffix, as
// in "(*.*)", or a filter without brackets gives the fallback.
QString SuffixOfNameFilter(const QString& filter, const QString& fallback)
{
    const qsizetype open = filter.lastIndexOf('(');
    const qsizetype close = filter.lastIndexOf(')');
    if (open < 0 || close < open)
        return fallback;
    const QString first = filter.mid(open + 1, close - open - 1).simplified().section(' ', 0, 0);
    if (!first.startsWith("*."))
        return fallback;
    const QString suffix = first.mid(2);
    const bool concrete = !suffix.isEmpty() && !suffix.contains('*') && !suffix.contains('?');
    return concrete ? suffix : fallback;
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, bool save)
{
    dialog.setWindowTitle(FromWindows1252(request.title));
    dialog.setDirectory(ToLocalFolder(request.initialDir));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile
                            : (request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    QStringList filters = ToQtNameFilters(request.filters).split(";;", Qt::SkipEmptyParts);
    dialog.setNameFilters(filters);
    // A name typed without an extension takes the chosen filter's ("ktp" on the template filter),
    // the request's own only under a filter of all files.
    const QString fallback = FromWindows1252(request.defaultSuffix);
    // The fallback is captured by value because the handler runs after this function has returned.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, fallback](const QString& filter) {
        dialog.setDefaultSuffix(SuffixOfNameFilter(filter, fallback));
    });
    // The index counts from 1; 0 or a number past the list leaves the dialog's own initial filter.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    // Sets the suffix for the starting filter, since the handler above covers only later choices
    // by the user.
    dialog.setDefaultSuffix(SuffixOfNameFilter(dialog.selectedNameFilter(), fallback));
    if (!request.fileName.empty())
        dialog.selectFile(QFile::decodeName(request.fileName.c_str()));
}

namespace {
std::optional<std::string> RunDialog(const FileDialogRequest& request, bool save)
{
    QFileDialog dialog(QApplication::activeWindow());
    ConfigureFileDialog(dialog, request, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    // Paths are the file system's bytes, not model texts.
    return std::string(QFile::encodeName(dialog.selectedFiles().first()).constData());
}
} // namespace

QtFileDialogService::QtFileDialogService()
{
    InstallFileDialogService(this);
}

QtFileDialogService::~QtFileDialogService()
{
    InstallFileDialogService(nullptr);
}

std::optional<std::string> QtFileDialogService::Open(const FileDialogRequest& request)
{
    return RunDialog(request, false);
}

std::optional<std::string> QtFileDialogService::Save(const FileDialogRequest& request)
{
    return RunDialog(request, true);
}
