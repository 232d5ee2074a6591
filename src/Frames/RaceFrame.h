#pragma once
// The Race screen: starts, moves and stops the countdown, stops a race, picks the next race or
// round, assigns an unknown transponder during a race, counts laps by hand from the keyboard, and
// shows the race live: the details panel with the clocks and the start lamps, the cars in
// standings order and a column beside them with the marshals, the predictions or the gaps. The
// race timer and the lap counter own the race; the screen only calls them and redraws.
//
// Threads: the display manager's worker calls the five race requests (through the screen's sink);
// they store their arguments under "RaceScrMutex" and post the redraw to the GUI thread, which
// reads the latest stored set. Everything else is the GUI thread's.
#include "Frames/KVTBaseScr.h"
#include "Frames/RaceScreenRules.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class DisplayManager;
class DriverRaceData;
class LapCounter;
class Meeting;
class RaceTimer;
class Settings;
class TKVTStringGrid;
class TToolListButton;

// The race's details: class, race, round, lengths, start order, the clocks and the start lamps.
class TRaceDetailsScr : public QWidget
{
    Q_OBJECT

public:
    explicit TRaceDetailsScr(QWidget* owner);

    // GUI thread.
    void Fill(Meeting& meeting, uint8_t race, uint8_t round, const uint8_t* startOrder);
    void Reset();
    void ShowClock(uint8_t displayState, uint32_t seconds);

    // Lamp i (0..9, two a row from the top) as it is painted now.
    int32_t LampColour(int lamp) const;
    std::string Text(const char* labelName) const;

private:
    QLabel* AddValue(class QGridLayout* grid, int row, int col, const char* title, const char* name);

    QLabel* m_classLabel;
    QLabel* m_raceNoLabel;
    QLabel* m_roundNoLabel;
    QLabel* m_timeLabel;
    QLabel* m_lengthLabel;
    QLabel* m_minLapLabel;
    QLabel* m_lastLapLabel;
    QLabel* m_startOrderLabel;
    QLabel* m_timeLabelBig;
    QLabel* m_raceNameLabel;
    QLabel* m_raceNoLargeLabel;
    std::vector<class RaceLamp*> m_lamps;
    int32_t m_lightColour;
    uint8_t m_litRows = 0;
};

class TRaceScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    // What the screen drives; the program-wide objects unless given.
    struct Dependencies
    {
        RaceTimer* timer = nullptr;
        LapCounter* lapCounter = nullptr;
        DisplayManager* displays = nullptr;
        Meeting* meeting = nullptr;
        Settings* settings = nullptr;
    };

    explicit TRaceScr(QWidget* owner);
    TRaceScr(QWidget* owner, const Dependencies& dependencies);
    ~TRaceScr() override;

    void ActivateScreen() override;
    void DeactivateScreen() override;

    // The display manager's race requests 1 to 5; any thread: they store and post only.
    void LiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* startOrder);
    void LiveRaceStateOrTimeChanged(uint8_t displayState, uint32_t seconds);
    void LiveResultsChanged(uint8_t carIndex, uint32_t transponder);
    void RequestRefresh();
    void LiveRaceFinished();

    // GUI thread: what the requests post.
    void ShowNewRace();
    void ShowClockState();
    void RefreshCars();
    void ShowRaceAfterFinish();
    // The meeting was made or loaded: the race timer reloads the race.
    void MeetingChanged();

    // Handlers, named as the controls they serve.
    void StartBtnClick();
    void StopBtnClick();
    void UserCountdownTimeBtnClick();
    void StartOrderBtnClick();
    void StartBeepsBtnClick();
    void MarshalsBtnClick();
    void PredictionsBtnClick();
    void GapsBtnClick();
    void SetRaceBtnClick();
    void SaveAllBtnClick();
    void AssignTransponderBtnClick();
    void ManualLapsEditKeyPress(char key);
    void TopDriversClick();
    void BottomDrivers1Click();
    void FrameResize();

    void SelectAuxMode(AuxColumnMode mode, bool reapply = false);
    AuxColumnMode AuxMode() const { return m_auxMode; }
    TKVTStringGrid* CarsGrid() const { return m_carsGrid; }
    TKVTStringGrid* AuxGrid() const { return m_auxGrid; }
    TRaceDetailsScr* DetailsScr() const { return m_details; }
    int InitialCarsGridHeight() const { return m_carsGridHeight; }

    // The stored request arguments and the screen the posted redraws reach; shared with the sink.
    struct Link;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildToolBar();
    void BuildGrids();
    void ApplyButtonStates(uint8_t displayState);
    void ClearCarRow(int row);
    void ResetCarsGrid();
    void EnsureCarRows(int dataRows);
    void Fit();
    void FillCarRow(int row, const DriverRaceData& car);
    void FillMarshals();
    void FillPredictions(const std::vector<DriverRaceData>& standings);
    void FillGaps(const std::vector<DriverRaceData>& standings);
    void EmptyAuxCells();
    void ShowNextRacePanel();
    void ResetScreen();
    void SetStatus(const std::string& text);
    void AssignTransponder();

    RaceTimer& Timer() const;
    LapCounter& Counter() const;
    Meeting& GetMeetingInUse() const;
    Settings& GetSettings() const;

    Dependencies m_deps;
    std::shared_ptr<Link> m_link;
    AuxColumnMode m_auxMode = eAuxNone;
    int m_carsGridHeight = 0;

    QWidget* m_toolBar = nullptr;
    QToolButton* m_saveAllBtn = nullptr;
    QToolButton* m_stopBtn = nullptr;
    QToolButton* m_startBtn = nullptr;
    QToolButton* m_userCountdownTimeBtn = nullptr;
    QToolButton* m_startOrderBtn = nullptr;
    QToolButton* m_startBeepsBtn = nullptr;
    QToolButton* m_marshalsBtn = nullptr;
    QToolButton* m_predictionsBtn = nullptr;
    QToolButton* m_gapsBtn = nullptr;
    TToolListButton* m_setRaceBtn = nullptr;
    QToolButton* m_assignTransponderBtn = nullptr;
    TRaceDetailsScr* m_details = nullptr;
    QWidget* m_gridArea = nullptr;
    TKVTStringGrid* m_carsGrid = nullptr;
    TKVTStringGrid* m_auxGrid = nullptr;
    QFrame* m_marshalsFromPanel = nullptr;
    QLabel* m_marshalsFromRaceNoLabel = nullptr;
    QLabel* m_marshalsFromRaceNameLabel = nullptr;
    QFrame* m_nextRacePanel = nullptr;
    QLabel* m_nextRaceNoLabel = nullptr;
    QLabel* m_nextRaceNameLabel = nullptr;
    QPlainTextEdit* m_manualLapsEdit = nullptr;
};

extern TRaceScr* RaceScr;
