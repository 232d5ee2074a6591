#pragma once
// What the Race screen's source files share: the link to the display manager's worker and helpers.
#include "Frames/RaceFrame.h"

#include "Archive/Archive.h"
#include "Archive/ArchiveMember.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/StrengthGauge.h"
#include "Components/TextCodec.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Forms/LiveTransponderAssignForm.h"
#include "Forms/RaceControlForms.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/RaceGap.h"
#include "Frames/MainWindowServices.h"
#include "Model/Meeting.h"
#include "Model/RaceTableEntry.h"
#include "Model/Settings.h"
#include "Platform/MessageBoxService.h"
#include "Timing/DisplayManager.h"
#include "Timing/DriverRaceData.h"
#include "Timing/LapCounter.h"
#include "Timing/RaceTimer.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

struct TRaceScr::Link
{
    Mutex mutex{"RaceScrMutex", true};
    uint8_t raceNo = 0;
    uint8_t roundNo = 0;
    uint8_t startOrder[cStartOrderSize];
    uint32_t seconds = 0;
    uint8_t displayState = RaceDisplayState_Stopped;
    uint8_t passedCarIndex = 255;
    uint32_t passedTransponder = 0;
    // A race ended: the next countdown request is the next race's, which comes without a race
    // switch of its own.
    bool followNextRace = false;
    // Set once at construction and never reassigned, so the worker may copy it.
    QPointer<TRaceScr> screen;

    Link() { std::memset(startOrder, 255, sizeof startOrder); }
};

// A lamp of the start lights: a circle in its colour with a dark outline.
class RaceLamp : public QWidget
{
public:
    explicit RaceLamp(QWidget* parent) : QWidget(parent) { setFixedSize(22, 22); }
    void SetColour(int32_t colour)
    {
        if (colour == m_colour)
            return;
        m_colour = colour;
        update();
    }
    int32_t Colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(91, 91, 91), 1.5));
        painter.setBrush(QColor(m_colour & 0xFF, (m_colour >> 8) & 0xFF, (m_colour >> 16) & 0xFF));
        painter.drawEllipse(QRectF(1.5, 1.5, width() - 3, height() - 3));
    }

private:
    int32_t m_colour = cLampGrey;
};

namespace {
using Link = TRaceScr::Link;

constexpr int cCarsCols = 8;
constexpr int cCarsDataRows = 10;
constexpr int cRowHeight = 16;
constexpr int cStrengthCol = 7;
constexpr int cPanelHeight = 22;
constexpr TColor cAuxBackground = 0xF4FFEA; // RGB 234, 255, 244
constexpr uint8_t cNoCar = 255;
const char* const cMoreDriversHint = "Use the Up and Down arrow keys to view more drivers";

struct ColumnSpec
{
    const char* title;
    int width;
};
const ColumnSpec cCarsColumns[cCarsCols] = {{"Pos", 25},  {"Car", 25},  {"Driver", 120}, {"Laps", 37},
                                            {"Time", 55}, {"Last", 55}, {"Fastest", 55}, {"Tr", 33}};

// What the GUI thread reads of the stored requests, as one set.
struct Stored
{
    uint8_t raceNo;
    uint8_t roundNo;
    uint8_t startOrder[cStartOrderSize];
    uint32_t seconds;
    uint8_t displayState;
    uint8_t passedCarIndex;
    uint32_t passedTransponder;
    bool followNextRace;
};

inline Stored Read(Link& link)
{
    MutexLock lock(link.mutex);
    Stored stored{};
    stored.raceNo = link.raceNo;
    stored.roundNo = link.roundNo;
    std::memcpy(stored.startOrder, link.startOrder, sizeof stored.startOrder);
    stored.seconds = link.seconds;
    stored.displayState = link.displayState;
    stored.passedCarIndex = link.passedCarIndex;
    stored.passedTransponder = link.passedTransponder;
    stored.followNextRace = link.followNextRace;
    return stored;
}

inline void CheckGuiThread()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

// Posts a redraw of the screen; nothing once the queue or the screen is gone.
inline void PostToScreen(const Link& link, void (TRaceScr::*method)())
{
    VisualThread* queue = pVisualThread;
    if (!queue)
        return;
    QPointer<TRaceScr> screen = link.screen;
    queue->Post([screen, method] {
        if (screen)
            (screen.data()->*method)();
    });
}

// The cars' redraw, in the place of one still waiting: it reads the live standings when it runs.
inline void PostRefreshCars(const Link& link)
{
    VisualThread* queue = pVisualThread;
    if (!queue)
        return;
    QPointer<TRaceScr> screen = link.screen;
    queue->PostReplacing(&link, [screen] {
        if (screen)
            screen->RefreshCars();
    });
}

inline void StoreSwitched(Link& link, uint8_t race, uint8_t round, const uint8_t* startOrder)
{
    MutexLock lock(link.mutex);
    link.raceNo = race;
    link.roundNo = round;
    link.followNextRace = false;
    if (startOrder)
        std::memcpy(link.startOrder, startOrder, sizeof link.startOrder);
    else
        std::memset(link.startOrder, cNoCar, sizeof link.startOrder);
}

inline void StoreClock(Link& link, uint8_t displayState, uint32_t seconds)
{
    MutexLock lock(link.mutex);
    link.displayState = displayState;
    link.seconds = seconds;
}

inline void StorePassed(Link& link, uint8_t carIndex, uint32_t transponder)
{
    MutexLock lock(link.mutex);
    link.passedCarIndex = carIndex;
    link.passedTransponder = transponder;
}

inline void StoreFollowNextRace(Link& link)
{
    MutexLock lock(link.mutex);
    link.followNextRace = true;
}

// The screen as the display manager reaches it: it shares only the link, so a request in flight
// on the worker never touches a screen being destroyed.
class RaceScreenSink : public IRaceScreenSink
{
public:
    explicit RaceScreenSink(std::shared_ptr<Link> link) : m_link(std::move(link)) {}
    void LiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* startOrder) override
    {
        StoreSwitched(*m_link, race, round, startOrder);
        PostToScreen(*m_link, &TRaceScr::ShowNewRace);
    }
    void LiveRaceStateOrTimeChanged(RaceDisplayState state, int32_t seconds) override
    {
        StoreClock(*m_link, state, static_cast<uint32_t>(seconds));
        PostToScreen(*m_link, &TRaceScr::ShowClockState);
    }
    void LiveResultsChanged(uint8_t carIndex, uint32_t transponder) override
    {
        StorePassed(*m_link, carIndex, transponder);
        PostRefreshCars(*m_link);
    }
    void RequestRefresh() override { PostRefreshCars(*m_link); }
    void LiveRaceFinished() override
    {
        StorePassed(*m_link, cNoCar, 0);
        StoreFollowNextRace(*m_link);
        PostToScreen(*m_link, &TRaceScr::RefreshCars);
    }

private:
    std::shared_ptr<Link> m_link;
};

inline void MakeBold(QWidget* widget, int pointSize = 0, const char* family = nullptr)
{
    QFont font = widget->font();
    font.setBold(true);
    if (family)
        font.setFamily(family);
    if (pointSize > 0)
        font.setPointSize(pointSize);
    widget->setFont(font);
}

// The Race/Round button's images: a coloured square, a grey one for the greyed look.
inline QString ModelText(const std::string& modelText)
{
    return FromWindows1252(modelText);
}

inline void SetHint(const std::string& text)
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SetHintText(text);
}
} // namespace
