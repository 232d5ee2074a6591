#pragma once
// The Archive screen: creates, loads, merges, saves and exports the member archive, adds,
// copies, edits and deletes members, clears chosen fields of every member, prints member lists
// and edits the archive's car makes, member types, class names and class running order. It
// keeps nothing of its own: every action goes to the one Archive and re-reads it. The member
// editor sits on the left, the member list on the right with the archive's details below it.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ArchiveMember;
class QAction;
class QMenu;
class QToolButton;
class TArchiveDetailsScr;
class TArchiveSubScr;
class TDriversSubScr;
class TToolListButton;
struct FileDialogRequest;

class TArchiveScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TArchiveScr(QWidget* owner);
    ~TArchiveScr() override;

    void ActivateScreen() override;
    void DeactivateScreen() override;
    void MemberDetailsChanged() override;
    void Refresh();
    void EnableArchiveControls();
    void DisableArchiveControls();

    // File commands
    void NewArchive();
    void ChooseAndLoadArchive();
    // Loads an archive file; a failure is shown after the screen shows what the archive now holds.
    void LoadArchive(const char* fileName);
    void ChooseAndMergeArchive();
    void MergeArchive(const char* fileName);
    void ClearMemberFields();
    // True when the archive has no unsaved changes afterwards.
    bool SaveArchive();
    void SaveArchiveAs();
    void SaveArchiveAsCsv();
    void PrintMemberListBtnClick();
    void SaveAllBtnClick();

    // Members
    void OnMemberChosen(uint16_t archiveNumber);
    void NewMember();
    void AddMember();
    void DeleteMember();
    void Cancel1Click();
    void GetMembers(int kind, std::vector<ArchiveMember*>& members);

    // The archive's callbacks: the state may come from any thread and only posts.
    static void ArchiveStateChanged(bool saved);
    // "Save the current Archive?"; false when Yes was answered and the save not done.
    bool AskSaveArchive();
    void ShowArchiveSaved();
    void ShowArchiveModified();

    TArchiveSubScr* Editor() const { return m_editor; }
    TDriversSubScr* MemberList() const { return m_list; }
    TArchiveDetailsScr* Details() const { return m_details; }

private:
    void BuildToolBar(class QVBoxLayout* layout);
    void FocusScreen();
    void PrepareFileDialogs(FileDialogRequest& request);
    void ApplyMemberButtons(const struct MemberButtonStates& states);

    QWidget* m_toolBar = nullptr;
    QToolButton* m_saveAllBtn = nullptr;
    QToolButton* m_newArchiveBtn = nullptr;
    QToolButton* m_loadArchiveBtn = nullptr;
    QToolButton* m_mergeArchiveBtn = nullptr;
    QToolButton* m_resetMemberFieldsBtn = nullptr;
    TToolListButton* m_saveArchiveBtn = nullptr;
    QToolButton* m_newMemberBtn = nullptr;
    QToolButton* m_copyMemberBtn = nullptr;
    QToolButton* m_addMemberBtn = nullptr;
    QToolButton* m_deleteMemberBtn = nullptr;
    TToolListButton* m_printMemberListBtn = nullptr;
    QMenu* m_savePopupMenu = nullptr;
    QAction* m_saveMenuItem = nullptr;
    QAction* m_saveAsMenuItem = nullptr;
    QAction* m_saveAsCsvMenuItem = nullptr;

    TArchiveSubScr* m_editor = nullptr;
    TDriversSubScr* m_list = nullptr;
    TArchiveDetailsScr* m_details = nullptr;
    // The CSV dialog keeps its own file between uses.
    std::string m_csvFileName;
};

extern TArchiveScr* ArchiveScr;
