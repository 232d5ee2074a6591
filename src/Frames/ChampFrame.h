#pragma once
// The Championship screen: creates, loads and saves championship files, scores the loaded
// meeting as a championship round, and shows one of its two frames, the rules (details) or the
// points tables, which it prints, saves as HTML or CSV and broadcasts.
#include "Frames/KVTBaseScr.h"

#include <string>

class QAction;
class QMenu;
class QToolButton;
class TToolListButton;
class TChampDetailsScr;
class TChampPointsScr;
struct FileDialogRequest;

class TChampScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TChampScr(QWidget* owner);
    ~TChampScr() override;

    void ActivateScreen() override;
    void DeactivateScreen() override;
    void Refresh();
    void EnableChampControls();
    void DisableChampControls();

    void NewChampionship();
    void ChooseAndLoadChampionship();
    // A failure is shown after the screen shows what the championship now holds.
    void LoadChampionship(const char* fileName);
    // True when the championship has no unsaved changes afterwards.
    bool SaveChampionship();
    void SaveChampionshipAs();
    void SaveChampionshipAsWeb();
    void SaveChampionshipAsCsv();
    void AddPoints();
    void InsertMember();
    void RemoveMember();
    void DetailsBtnClick();
    void PointsBtnClick();
    void PrintBtnClick();
    void BroadcastBtnClick();
    void SaveAllBtnClick();

    // The championship's callbacks: the state may come from any thread and only posts.
    void ChampionshipStateChanged(bool saved);
    // "Save the current Championship?"; false when Yes was answered and the save not done.
    bool AskSaveChampionship();
    bool AskUpdateAbilities(const std::string& championshipName);
    void ShowChampionshipSaved();
    void ShowChampionshipModified();

    TChampDetailsScr* DetailsFrame() const { return m_details; }
    TChampPointsScr* PointsFrame() const { return m_points; }

private:
    void BuildToolBar(class QVBoxLayout* layout);
    void FocusScreen();
    void PrepareFileDialogs(FileDialogRequest& request);
    bool PointsShown() const;

    QWidget* m_toolBar = nullptr;
    QToolButton* m_saveAllBtn = nullptr;
    QToolButton* m_createChampBtn = nullptr;
    QToolButton* m_loadChampBtn = nullptr;
    TToolListButton* m_saveChampBtn = nullptr;
    QToolButton* m_addPointsBtn = nullptr;
    TToolListButton* m_insertMemberBtn = nullptr;
    QToolButton* m_detailsBtn = nullptr;
    QToolButton* m_pointsBtn = nullptr;
    QToolButton* m_printBtn = nullptr;
    QToolButton* m_broadcastBtn = nullptr;
    QMenu* m_savePopupMenu = nullptr;
    QMenu* m_editTableMenu = nullptr;
    QMenu* m_shortcutMenu = nullptr;
    QAction* m_saveMenuItem = nullptr;
    TChampDetailsScr* m_details = nullptr;
    TChampPointsScr* m_points = nullptr;
    // The web and CSV dialogs each keep the folder last chosen in them.
    // The folders last saved to; empty: the settings' web folder.
    std::string m_webFolder;
    std::string m_csvFolder;
};

extern TChampScr* ChampScr;
