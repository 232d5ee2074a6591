#pragma once
// The Practice screen: starts and stops practice timing, edits the practice rules, shows every
// car's laps and runs, one driver's lap times, docks a best lap, clears, prints and copies lap
// times. The practice timer owns the data; the screen shows sorted copies of it.
//
// Threads: the display manager's worker calls DriverPassed, RequestRefresh and RequestClear
// (through the screen's sink); they only store the passing transponder and post the redraws to
// the GUI thread. The passing transponder is shared with that worker under "PracticeScrMutex";
// everything else is the GUI thread's.
#include "Frames/KVTBaseScr.h"

#include <cstdint>
#include <memory>

class QAction;
class QComboBox;
class QCheckBox;
class QLineEdit;
class QMenu;
class QToolButton;
class DisplayManager;
class PracticeTimer;
class Settings;
class TKVTStringGrid;
enum class PracticeRuleBox;

class TPracticeScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    // What the screen drives; the program-wide objects unless given.
    struct Dependencies
    {
        PracticeTimer* timer = nullptr;
        DisplayManager* displays = nullptr;
        Settings* settings = nullptr;
    };

    explicit TPracticeScr(QWidget* owner);
    TPracticeScr(QWidget* owner, const Dependencies& dependencies);
    ~TPracticeScr() override;

    void ActivateScreen() override;
    void DeactivateScreen() override;

    // The display manager's practice requests 7, 8 and 9; any thread.
    void DriverPassed(uint32_t transponder);
    void RequestRefresh();
    void RequestClear();

    // GUI thread.
    void ShowSettings();
    void RefreshGrid();
    void RefreshSelectedDriver();
    void ShowDriverLaps(uint32_t transponder);
    void ClearGrid();

    // Handlers, named as the controls they serve.
    void StartBtnClick();
    void StopBtnClick();
    void DockDriverFastestLapBtnClick();
    void ClearResultsBtnClick();
    void PrintBtnClick();
    void MinLapBoxExit();
    void BestRunBoxExit();
    void MinRunGapEditExit();
    void SortByComboChange();
    void LapBeepsCheckClick();
    void CarsGridSelectCell(int row);
    void CopyDriverLapsToClipboardClick();
    void FrameResize();

    TKVTStringGrid* CarsGrid() const { return m_carsGrid; }
    TKVTStringGrid* DriverLapsGrid() const { return m_lapsGrid; }
    uint32_t SelectedTransponder() const { return m_selectedTransponder; }
    // Whole data rows the laps grid shows.
    int VisibleLapRows() const;

    // The passing transponder and the screen that posted redraws reach; shared with the sink.
    struct Link;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    void BuildCarsGrid();
    void BuildSettings();
    void BuildLapsGrid();
    void ApplyRule(QLineEdit* box, PracticeRuleBox rule);
    void EmptyLapsGrid(int dataRows);
    // ShowDriverLaps without the GUI-thread check, for the screen's own resizing.
    void ShowLaps(uint32_t transponder);
    PracticeTimer& Timer() const;

    Dependencies m_deps;
    bool m_programDisplays = false;
    std::shared_ptr<Link> m_link;
    uint32_t m_selectedTransponder = 0;

    QWidget* m_toolBar = nullptr;
    QToolButton* m_stopBtn = nullptr;
    QToolButton* m_startBtn = nullptr;
    TKVTStringGrid* m_carsGrid = nullptr;
    QLineEdit* m_minLapBox = nullptr;
    QLineEdit* m_bestRunBox = nullptr;
    QLineEdit* m_minRunGapEdit = nullptr;
    QComboBox* m_sortByCombo = nullptr;
    QCheckBox* m_lapBeepsCheck = nullptr;
    QLineEdit* m_driverDetailsLabel = nullptr;
    TKVTStringGrid* m_lapsGrid = nullptr;
    QMenu* m_lapsGridMenu = nullptr;
};

extern TPracticeScr* PracticeScr;
