#pragma once
// The Meeting screen: creates, loads, saves and imports meetings, and edits the meeting's
// details and per-class race settings straight into the one Meeting. It keeps no copy of the
// meeting: every refused edit brings the control back to the model's value. The Live Results
// group connects the meeting to the results service.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TKVTStringGrid;
class TToolListButton;

class TMeetingScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TMeetingScr(QWidget* owner);
    ~TMeetingScr() override;

    void ActivateScreen() override;
    void DeactivateScreen() override;
    void UpdateRegionTexts();
    void RefreshAll();
    void EnableControls();
    void DisableControls();
    void RefreshArchiveFile();
    void RefreshChampFile();
    void RefreshPractice();
    void RefreshQualifying();
    void RefreshFinals();
    void ShowFinalTieBreak();
    void RefreshClasses();
    void RefreshClassLengths(int classIndex);
    void RefreshTracks();
    void RefreshRulesTypes();
    void CommitClassCell(int row, int col);
    void CommitFinalLengthCell(int row, int col);

    // File commands.
    void NewMeeting();
    void LoadMeeting();
    void NewFromTemplate();
    // Loads a meeting or template; a failure is shown after the screen shows what the meeting
    // now holds.
    void LoadMeetingFile(const char* fileName);
    // Both save the archive first when the meeting's drivers need it (asking for its name the
    // first time). True when neither has unsaved changes afterwards.
    bool SaveMeeting();
    void SaveMeetingAs();
    // Before a race starts: the archive as above, then the meeting, asking for a file name when
    // it has none, so that the save after each race can write both. True when both are on the
    // disk; false when a save was cancelled or failed (and said so).
    bool SaveBeforeRace();
    void SaveAsTemplate();
    void ImportCsv();
    void SaveAllBtnClick();
    void TimetableBtnClick();
    void SelectArchiveBtnClick();
    void SelectChampBtnClick();

    // The meeting's hooks: the save state may come from any thread and only posts.
    void SaveStateChanged(bool saved);
    // "Save the current Meeting?"; false when Yes was answered and the save not done.
    bool AskSaveMeeting();
    void GreySave();
    void UngreySave();

    void UpdateBroadcastGroup();
    void ConnectMeetingToVantorBtnClick();
    void DisconnectFromVantorBtnClick();
    void ClearVantorMeetingCodeBtnClick();
    uint8_t ChooseClassForCsvDrivers();

private:
    void BuildToolBar(class QVBoxLayout* layout);
    void BuildDetails(class QGridLayout* layout);
    void BuildGrids(class QGridLayout* layout);
    void BuildPractice(class QGridLayout* layout);
    void BuildLiveResults(class QGridLayout* layout);
    void ConnectHandlers();
    std::vector<QWidget*> DetailControls() const;
    // Runs a setter; a refusal is shown and, when the control can be seen and used, the control
    // is set back from the model and takes the focus.
    void Apply(QWidget* control, const std::function<void()>& setter, const std::function<void()>& restore);
    void FocusScreen();
    void ChooseFileAndSave();
    void SetDialogFolders(bool flag, struct FileDialogRequest& request, bool csv = false);
    struct FileDialogRequest MeetingDialog(bool save, int filterIndex);
    void ClassGridKeyDown(TKVTStringGrid* grid);
    bool ClassesGridKeyPress(TKVTStringGrid* grid, class QKeyEvent* event);
    void RestoreClasses(TKVTStringGrid* grid);

    // Tool bar and menus
    QWidget* m_toolBar = nullptr;
    QToolButton* m_saveAllBtn = nullptr;
    QToolButton* m_newBtn = nullptr;
    QToolButton* m_loadBtn = nullptr;
    TToolListButton* m_saveBtn = nullptr;
    QToolButton* m_templateBtn = nullptr;
    QToolButton* m_importCsvBtn = nullptr;
    QToolButton* m_timetableBtn = nullptr;
    QMenu* m_savePopupMenu = nullptr;
    QMenu* m_templatePopupMenu = nullptr;
    QAction* m_saveMenuItem = nullptr;
    QAction* m_saveAsMenuItem = nullptr;

    // Details
    QDateEdit* m_datePicker = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QLabel* m_archiveFileEdit = nullptr;
    QPushButton* m_selectArchiveBtn = nullptr;
    QLabel* m_champFileEdit = nullptr;
    QPushButton* m_selectChampBtn = nullptr;
    QComboBox* m_trackCombo = nullptr;
    QGroupBox* m_qualGroup = nullptr;
    QLineEdit* m_qualRoundsEdit = nullptr;
    QComboBox* m_qualResultsBox = nullptr;
    QLabel* m_qualResultsLabel = nullptr;
    QLineEdit* m_qualCountRoundsEdit = nullptr;
    QLineEdit* m_qualConsecLapsEdit = nullptr;
    QLabel* m_qualData1Label = nullptr;
    QGroupBox* m_finalsGroup = nullptr;
    QLineEdit* m_finalRoundsEdit = nullptr;
    QLineEdit* m_finalCountRoundsEdit = nullptr;
    QLabel* m_finalCountRoundsLabel = nullptr;
    QComboBox* m_finalTieBreakBox = nullptr;
    QLabel* m_finalTieBreakLabel = nullptr;
    QGroupBox* m_miscGroup = nullptr;
    QLineEdit* m_interRoundGapEdit = nullptr;
    QComboBox* m_rulesTypeCombo = nullptr;
    QLabel* m_classesLabel = nullptr;
    TKVTStringGrid* m_classesGrid = nullptr;
    QLabel* m_advancedLabel = nullptr;
    TKVTStringGrid* m_advancedGrid = nullptr;

    // Practice
    QGroupBox* m_practiceGroup = nullptr;
    QLineEdit* m_practiceRoundsEdit = nullptr;
    QComboBox* m_practiceOverallsCombo = nullptr;
    QLabel* m_practiceOverallsLabel = nullptr;
    QLabel* m_practiceBestLabel = nullptr;
    QLabel* m_practiceLapsLabel = nullptr;
    QLineEdit* m_practiceConsecLapsEdit = nullptr;
    QLabel* m_practiceRaceLenLabel = nullptr;
    QLineEdit* m_practiceRaceLenEdit = nullptr;
    QCheckBox* m_practiceRaceLenFromQualiCheck = nullptr;
    QLabel* m_practiceRaceGapLabel = nullptr;
    QLineEdit* m_practiceRaceGapEdit = nullptr;
    QCheckBox* m_practiceRaceGapFromQualiCheck = nullptr;
    QLabel* m_practiceLastLapLabel = nullptr;
    QLineEdit* m_practiceLastLapEdit = nullptr;
    QCheckBox* m_practiceLastLapFromQualiCheck = nullptr;
    QLabel* m_practiceStartTypeLabel = nullptr;
    QComboBox* m_practiceStartTypeCombo = nullptr;
    QCheckBox* m_practiceStartTypeFromQualiCheck = nullptr;

    // Live Results
    QGroupBox* m_liveResultsGroup = nullptr;
    QPushButton* m_connectBtn = nullptr;
    QPushButton* m_disconnectBtn = nullptr;
    QLabel* m_vantorStatusStatic = nullptr;
    QPushButton* m_clearCodeBtn = nullptr;

    std::vector<QLabel*> m_labels;
    QMetaObject::Connection m_focusConnection;
    int m_otherTieBreakIndex = 4;
};

extern TMeetingScr* MeetingScr;

// TMeetingScr::SaveBeforeRace of the Meeting screen; true when there is none.
bool SaveMeetingBeforeRace();
