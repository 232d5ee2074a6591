/*
 * Each chooser fills a dialog request, lets PrepareFolders pick where it opens and hands a chosen
 * path to its loader, which runs the load through LoadWith. LoadWith keeps the order of load,
 * refresh and message the same for both kinds of document. AskOutputFile only returns a path and
 * leaves the writing to its caller. Nothing is kept here between calls; the documents and settings
 * come from program-wide accessors.
 */
#include "Frames/DocumentChoosers.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Debugging/DebugLog.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Platform/FileDialogService.h"

#include <filesystem>

namespace {
// The document's own file when it has one, else the meeting's file, else the data folder.
void PrepareFolders(FileDialogRequest& request, bool hasFile, const char* fileName)
{
    const Meeting& meeting = GetMeeting();
    if (hasFile)
        request.fileName = fileName;
    else if (meeting.HasFileName())
        request.initialDir = FolderOfFile(meeting.GetFileName());
    else
        request.initialDir = Settings::Get().GetDataFolder();
}

void LoadWith(const std::function<void()>& load, const std::function<void()>& refresh)
{
    // Only a KVTException is handled here: any other exception goes on to the caller, and the
    // refresh is then skipped.
    try {
        load();
    } catch (KVTException& e) {
        // An empty refresh is allowed; calling it untested would throw std::bad_function_call.
        if (refresh)
            refresh();
        e.Show();
        return;
    }
    if (refresh)
        refresh();
}
} // namespace

void LoadArchiveFile(const char* fileName, const std::function<void()>& refresh)
{
    LoadWith([&] { GetArchive().Load(fileName, true); }, refresh);
}

void LoadChampionshipFile(const char* fileName, const std::function<void()>& refresh)
{
    LoadWith([&] { GetChampionship().Load(fileName, true); }, refresh);
}

void ChooseAndLoadArchive(const std::function<void()>& refresh)
{
    FileDialogRequest request;
    request.title = "Load Archive";
    request.filters = "Zorvel Archive (*.kar)|*.kar";
    request.defaultSuffix = "kar";
    request.mustExist = true;
    const Archive& archive = GetArchive();
    PrepareFolders(request, archive.HasFileName(), archive.GetFileName());
    // path lives until the end of the if statement, so the pointer stays valid for the whole load.
    if (auto path = ShowOpenFileDialog(request))
        LoadArchiveFile(path->c_str(), refresh);
}

void ChooseAndLoadChampionship(const std::function<void()>& refresh)
{
    FileDialogRequest request;
    request.title = "Load Championship";
    request.filters = "Zorvel Championship (*.kch)|*.kch";
    request.defaultSuffix = "kch";
    request.mustExist = true;
    const Championship& championship = GetChampionship();
    PrepareFolders(request, championship.HasFileName(), championship.GetFileName());
    if (auto path = ShowOpenFileDialog(request))
        LoadChampionshipFile(path->c_str(), refresh);
}

std::string FolderOfFile(const char* fileName)
{
    char folder[Meeting::cFileNameSize] = {};
    GetFolderPart(fileName, folder, sizeof(folder));
    return folder;
}

std::optional<std::string> AskOutputFile(const char* title, const char* filters, const char* defaultSuffix,
                                         const std::string& folder, const std::string& proposedName)
{
    FileDialogRequest request;
    request.title = title;
    request.filters = filters;
    request.defaultSuffix = defaultSuffix;
    request.initialDir = folder;
    request.overwritePrompt = true;
    // A dialog asked to start in a folder that is not there starts in its parent and offers the
    // folder's name as the file: the output folder is made first.
    if (!folder.empty() && folder.front() == '/') {
        // The overload with an error code does not throw for a folder that cannot be made: the
        // failure is logged and the dialog still opens. A folder that already exists is no error.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            DebugLog("Cannot create the output folder %s: %s", folder.c_str(), error.message().c_str());
        // The suffix is appended as text, so a dot in the name is kept: "Round 1.5" with "csv" in
        // /data/out gives /data/out/Round 1.5.csv.
        if (!proposedName.empty())
            request.fileName = (std::filesystem::path(folder) / (proposedName + "." + defaultSuffix)).string();
    }
    return ShowSaveFileDialog(request);
}

std::string DocumentBaseName(const char* fileName)
{
    // Tested first because a path cannot be built from a null pointer.
    if (!fileName || !*fileName)
        return {};
    // stem drops only the last extension: /data/Club.2.kch gives Club.2.
    return std::filesystem::path(fileName).stem().string();
}
