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

TRaceScr* RaceScr = nullptr;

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

Stored Read(Link& link)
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

void CheckGuiThread()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

// Posts a redraw of the screen; nothing once the queue or the screen is gone.
void PostToScreen(const Link& link, void (TRaceScr::*method)())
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

void StoreSwitched(Link& link, uint8_t race, uint8_t round, const uint8_t* startOrder)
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

void StoreClock(Link& link, uint8_t displayState, uint32_t seconds)
{
    MutexLock lock(link.mutex);
    link.displayState = displayState;
    link.seconds = seconds;
}

void StorePassed(Link& link, uint8_t carIndex, uint32_t transponder)
{
    MutexLock lock(link.mutex);
    link.passedCarIndex = carIndex;
    link.passedTransponder = transponder;
}

void StoreFollowNextRace(Link& link)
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
        PostToScreen(*m_link, &TRaceScr::RefreshCars);
    }
    void RequestRefresh() override { PostToScreen(*m_link, &TRaceScr::RefreshCars); }
    void LiveRaceFinished() override
    {
        StorePassed(*m_link, cNoCar, 0);
        StoreFollowNextRace(*m_link);
        PostToScreen(*m_link, &TRaceScr::RefreshCars);
    }

private:
    std::shared_ptr<Link> m_link;
};

void MakeBold(QWidget* widget, int pointSize = 0, const char* family = nullptr)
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
QString ModelText(const std::string& modelText)
{
    return FromWindows1252(modelText);
}

void SetHint(const std::string& text)
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SetHintText(text);
}
} // namespace

// ---- Details panel ------------------------------------------------------------------------

TRaceDetailsScr::TRaceDetailsScr(QWidget* owner) : QWidget(owner), m_lightColour(cLampGrey)
{
    setObjectName("RaceDetailsScr");
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    m_classLabel = AddValue(grid, 0, 0, "Class:", "ClassLabel");
    m_raceNoLabel = AddValue(grid, 1, 0, "Race:", "RaceNoLabel");
    m_roundNoLabel = AddValue(grid, 2, 0, "Round:", "RoundNoLabel");
    m_timeLabel = AddValue(grid, 3, 0, "Time:", "TimeLabel");
    m_lengthLabel = AddValue(grid, 0, 2, "Length:", "LengthLabel");
    m_minLapLabel = AddValue(grid, 1, 2, "Min Lap:", "MinLapLabel");
    m_lastLapLabel = AddValue(grid, 2, 2, "Last Lap:", "LastLapLabel");
    m_startOrderLabel = AddValue(grid, 4, 0, "Start:", "StartOrderLabel");
    grid->removeWidget(m_startOrderLabel);
    grid->addWidget(m_startOrderLabel, 4, 1, 1, 3);
    grid->setColumnMinimumWidth(1, 150);
    outer->addLayout(grid);

    auto* big = new QVBoxLayout;
    m_timeLabelBig = new QLabel(this);
    m_timeLabelBig->setObjectName("TimeLabelBig");
    m_timeLabelBig->setAlignment(Qt::AlignCenter);
    m_timeLabelBig->setMinimumWidth(170);
    MakeBold(m_timeLabelBig, 30, "Arial");
    m_raceNameLabel = new QLabel(this);
    m_raceNameLabel->setObjectName("RaceNameLabel");
    m_raceNameLabel->setAlignment(Qt::AlignCenter);
    MakeBold(m_raceNameLabel, 18, "Arial");
    big->addWidget(m_timeLabelBig);
    big->addWidget(m_raceNameLabel);
    outer->addLayout(big);
    m_raceNoLargeLabel = new QLabel(this);
    m_raceNoLargeLabel->setObjectName("RaceNoLargeLabel");
    m_raceNoLargeLabel->setAlignment(Qt::AlignCenter);
    m_raceNoLargeLabel->setMinimumWidth(90);
    MakeBold(m_raceNoLargeLabel, 48, "Arial Black");
    outer->addWidget(m_raceNoLargeLabel);

    auto* lights = new QFrame(this);
    lights->setObjectName("LightsPanel");
    auto* lampGrid = new QGridLayout(lights);
    lampGrid->setContentsMargins(4, 2, 4, 2);
    lampGrid->setSpacing(2);
    for (int lamp = 0; lamp < 2 * cLampRows; ++lamp) {
        auto* light = new RaceLamp(lights);
        light->setObjectName(QString("Light%1").arg(lamp));
        lampGrid->addWidget(light, lamp / 2, lamp % 2);
        m_lamps.push_back(light);
    }
    outer->addWidget(lights);
    outer->addStretch();
    Reset();
    m_raceNameLabel->setText("Qualifying");
}

QLabel* TRaceDetailsScr::AddValue(QGridLayout* grid, int row, int col, const char* title, const char* name)
{
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QString(name).replace("Label", "Title"));
    MakeBold(titleLabel);
    auto* value = new QLabel(this);
    value->setObjectName(name);
    grid->addWidget(titleLabel, row, col);
    grid->addWidget(value, row, col + 1);
    return value;
}

void TRaceDetailsScr::Reset()
{
    m_classLabel->setText("None");
    m_raceNoLabel->setText("0 of 0");
    m_roundNoLabel->setText("0 of 0");
    m_timeLabel->setText("0s");
    m_lengthLabel->setText("0m");
    m_minLapLabel->setText("0s");
    m_lastLapLabel->setText("0s");
    m_startOrderLabel->setText("1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10");
    m_timeLabelBig->setText("00:00");
    m_raceNameLabel->setText("");
    m_raceNoLargeLabel->setText("0");
}

void TRaceDetailsScr::Fill(Meeting& meeting, uint8_t race, uint8_t round, const uint8_t* startOrder)
{
    CheckGuiThread();
    const uint8_t roundType = meeting.GetCurrentRoundType();
    m_classLabel->setText(ModelText(meeting.GetRaceNameString(race, roundType)));
    QFont font = m_raceNameLabel->font();
    if (roundType == eFinalRound) {
        const RaceTableEntry* pRace = meeting.GetRace(race);
        KVT_ASSERT(pRace != NULL);
        m_raceNameLabel->setText(QString(QChar(pRace ? pRace->GetFinalLetter() : '?')));
        font.setPointSize(34);
    } else {
        m_raceNameLabel->setText(ModelText(GetRoundTypeName(roundType)));
        font.setPointSize(18);
    }
    m_raceNameLabel->setFont(font);
    m_lengthLabel->setText(ModelText(meeting.GetCurrentRaceLength().ToString()));
    m_minLapLabel->setText(QString::fromStdString(SecondsToString(meeting.GetCurrentMinLap(), 0, true)));
    m_lastLapLabel->setText(QString::fromStdString(SecondsToString(meeting.GetCurrentLastLap(), 0, true)));
    m_raceNoLabel->setText(QString("%1 of %2").arg(race + 1).arg(meeting.GetNoOfRaces()));
    m_raceNoLargeLabel->setText(QString::number(race + 1));
    m_roundNoLabel->setText(QString("%1 of %2").arg(round + 1).arg(meeting.GetRoundCount(roundType)));
    m_startOrderLabel->setText(QString::fromStdString(StartOrderText(startOrder, cStartOrderSize)));
}

void TRaceDetailsScr::ShowClock(uint8_t displayState, uint32_t seconds)
{
    CheckGuiThread();
    m_timeLabel->setText(QString::fromStdString(SecondsToString(static_cast<int>(seconds), 2, true)));
    m_timeLabelBig->setText(QString::fromStdString(RaceClockText(seconds)));
    const RaceLamps lamps = GetRaceLamps(displayState, seconds);
    KVT_ASSERT_MSG(lamps.valid, "displayState < RaceDisplayState_Count");
    if (!lamps.valid)
        return;
    if (lamps.colour == m_lightColour && lamps.litRows == m_litRows)
        return;
    for (int row = 0; row < cLampRows; ++row)
        for (int side = 0; side < 2; ++side)
            m_lamps[static_cast<size_t>(2 * row + side)]->SetColour(IsLampRowLit(row, lamps.litRows) ? lamps.colour
                                                                                                     : cLampGrey);
    m_lightColour = lamps.colour;
    m_litRows = static_cast<uint8_t>(lamps.litRows);
}

int32_t TRaceDetailsScr::LampColour(int lamp) const
{
    return m_lamps.at(static_cast<size_t>(lamp))->Colour();
}

std::string TRaceDetailsScr::Text(const char* labelName) const
{
    auto* label = findChild<QLabel*>(labelName);
    return label ? ToWindows1252(label->text()) : std::string();
}

// ---- Construction -------------------------------------------------------------------------

TRaceScr::TRaceScr(QWidget* owner) : TRaceScr(owner, Dependencies{})
{
}

TRaceScr::TRaceScr(QWidget* owner, const Dependencies& dependencies)
    : TKVTBaseScr(owner), m_deps(dependencies), m_link(std::make_shared<Link>())
{
    setObjectName("RaceScr");
    m_link->screen = this;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    BuildToolBar();
    outer->addWidget(m_toolBar);
    m_details = new TRaceDetailsScr(this);
    outer->addWidget(m_details);
    BuildGrids();
    outer->addWidget(m_gridArea, 1);

    m_manualLapsEdit = new QPlainTextEdit(this);
    m_manualLapsEdit->setObjectName("ManualLapsEdit");
    m_manualLapsEdit->setReadOnly(true);
    m_manualLapsEdit->setFrameShape(QFrame::NoFrame);
    m_manualLapsEdit->setFixedSize(0, 0);
    m_manualLapsEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    m_manualLapsEdit->setFocusPolicy(Qt::StrongFocus);
    m_manualLapsEdit->installEventFilter(this);
    m_carsGrid->installEventFilter(this);

    m_countdownDlg = new TCountdownTimeEntryDlg(this);
    m_raceSelectDlg = new TRaceSelectDlg(this, m_deps.meeting, m_deps.timer);
    m_assignDlg = new TLiveTransponderAssignDlg(this);

    m_toolBar->setEnabled(false);
    if (MainWindowServices* main = GetMainWindowServices())
        main->AddSaveAllButton(m_saveAllBtn);
    DisplayManager& displays = m_deps.displays ? *m_deps.displays : DisplayManager::Get();
    displays.SetRaceScreenSink(std::make_shared<RaceScreenSink>(m_link));
    // The meeting calls its observers after a new meeting and a load, on the GUI thread; the
    // screen may be gone by then.
    std::weak_ptr<Link> weak = m_link;
    GetMeetingInUse().AddObserver([weak] {
        if (std::shared_ptr<Link> link = weak.lock())
            if (link->screen)
                link->screen->MeetingChanged();
    });
}

TRaceScr::~TRaceScr()
{
    DisplayManager& displays = m_deps.displays ? *m_deps.displays : DisplayManager::Get();
    displays.SetRaceScreenSink(nullptr);
}

RaceTimer& TRaceScr::Timer() const
{
    return m_deps.timer ? *m_deps.timer : RaceTimer::Get();
}

LapCounter& TRaceScr::Counter() const
{
    return m_deps.lapCounter ? *m_deps.lapCounter : LapCounter::Get();
}

Meeting& TRaceScr::GetMeetingInUse() const
{
    return m_deps.meeting ? *m_deps.meeting : GetMeeting();
}

Settings& TRaceScr::GetSettings() const
{
    return m_deps.settings ? *m_deps.settings : Settings::Get();
}

void TRaceScr::BuildToolBar()
{
    ToolBarRow row(this, {.style = Qt::ToolButtonTextOnly, .minimumWidth = 56, .image = QColor()}, "ToolBar1");
    m_toolBar = row.GetWidget();
    QHBoxLayout* bar = row.GetLayout();
    auto button = [&](const char* name, const char* caption, const char* hint, void (TRaceScr::*click)()) {
        return row.Add(name, caption, hint, [this, click] { (this->*click)(); });
    };
    auto separator = [&row](const char* name) { row.AddSeparator(name); };
    m_saveAllBtn = button("SaveAllBtn", "&Save All", "Saves all unsaved data", &TRaceScr::SaveAllBtnClick);
    m_saveAllBtn->setEnabled(false);
    separator("ToolButton1");
    m_stopBtn = button("StopBtn", "S&top", "Stops the race or countdown", &TRaceScr::StopBtnClick);
    m_stopBtn->setEnabled(false);
    m_startBtn = button("StartBtn", "&Go", "Starts the countdown to the next race", &TRaceScr::StartBtnClick);
    m_userCountdownTimeBtn =
        button("UserCountdownTimeBtn", "Time", "Start the countdown with a specific time on the clock",
               &TRaceScr::UserCountdownTimeBtnClick);
    m_startOrderBtn =
        button("StartOrderBtn", "&30s", "Moves the countdown to 30 seconds", &TRaceScr::StartOrderBtnClick);
    m_startBeepsBtn =
        button("StartBeepsBtn", "&10s", "Moves the countdown to 10 seconds", &TRaceScr::StartBeepsBtnClick);
    separator("ToolButton2");
    m_marshalsBtn =
        button("MarshalsBtn", "M&arsh", "Displays a list of marshals for this race", &TRaceScr::MarshalsBtnClick);
    m_predictionsBtn =
        button("PredictionsBtn", "&Pred", "Displays predicted results for each driver", &TRaceScr::PredictionsBtnClick);
    m_gapsBtn = button("GapsBtn", "Gaps", "Displays gaps between cars", &TRaceScr::GapsBtnClick);
    for (QToolButton* check : {m_marshalsBtn, m_predictionsBtn, m_gapsBtn})
        check->defaultAction()->setCheckable(true);
    m_marshalsBtn->defaultAction()->setChecked(true);
    separator("ToolButton3");

    m_setRaceBtn = new TToolListButton(m_toolBar, "SetRaceBtn");
    auto* raceAction = new QAction("&Race/Round", m_setRaceBtn);
    raceAction->setObjectName("SetRaceBtnAction");
    m_setRaceBtn->setDefaultAction(raceAction);
    m_setRaceBtn->setToolTip("Changes the next race to be run");
    m_setRaceBtn->setIcon(SquareIcon(QColor(70, 130, 200)));
    m_setRaceBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_setRaceBtn->setMinimumWidth(100);
    m_setRaceBtn->ImageColourIndex = 0;
    m_setRaceBtn->ImageGreyIndex = 1;
    m_setRaceBtn->SetImageIndex(0);
    m_setRaceBtn->SetOnClick([this] { Guarded([this] { SetRaceBtnClick(); }); });
    bar->addWidget(m_setRaceBtn);
    m_assignTransponderBtn = button("AssignTransponderBtn", "Transponder", "Assign an Unknown Transponder to a driver",
                                    &TRaceScr::AssignTransponderBtnClick);
    m_assignTransponderBtn->setEnabled(false);
    bar->addStretch();
    m_setRaceBtn->Initialise(this);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    // A key works only when its button does, but Ctrl+R opens the race select in every state.
    auto shortcut = [this](const char* name, const char* caption, const QKeySequence& keys, QWidget* needed,
                           void (TRaceScr::*run)()) {
        AddScreenShortcut(this, name, caption, keys, [this, needed, run] {
            if (!needed || needed->isEnabled())
                (this->*run)();
        });
    };
    shortcut("Start1", "&Go", QKeySequence("Ctrl+G"), m_startBtn, &TRaceScr::StartBtnClick);
    shortcut("Stop1", "S&top", QKeySequence("Ctrl+T"), m_stopBtn, &TRaceScr::StopBtnClick);
    shortcut("N30s1", "&30s", QKeySequence("Ctrl+3"), m_startOrderBtn, &TRaceScr::StartOrderBtnClick);
    shortcut("N10s1", "&10s", QKeySequence("Ctrl+1"), m_startBeepsBtn, &TRaceScr::StartBeepsBtnClick);
    shortcut("SelectRaceRound1", "Select &Race/Round", QKeySequence("Ctrl+R"), nullptr, &TRaceScr::SetRaceBtnClick);
    shortcut("ShowMarshals1", "Show M&arshalls", QKeySequence("Ctrl+A"), nullptr, &TRaceScr::MarshalsBtnClick);
    shortcut("ShowPredictions1", "Show Predictions", QKeySequence("Ctrl+P"), nullptr, &TRaceScr::PredictionsBtnClick);
    shortcut("SaveAll1", "&Save All", QKeySequence("Ctrl+S"), m_saveAllBtn, &TRaceScr::SaveAllBtnClick);
    shortcut("TopDrivers", "Top Drivers", QKeySequence(Qt::Key_Up), nullptr, &TRaceScr::TopDriversClick);
    shortcut("BottomDrivers1", "Bottom Drivers", QKeySequence(Qt::Key_Down), nullptr, &TRaceScr::BottomDrivers1Click);
}

void TRaceScr::BuildGrids()
{
    m_gridArea = new QWidget(this);
    m_gridArea->setObjectName("GridArea");
    m_carsGrid = new TKVTStringGrid(m_gridArea, "CarsGrid");
    KvtGridData& data = m_carsGrid->Data();
    data.SetColCount(cCarsCols);
    data.SetRowCount(cCarsDataRows + 1);
    data.SetFixedCols(0);
    data.SetFixedRows(1);
    data.SetDefaultColWidth(55);
    data.SetDefaultRowHeight(cRowHeight);
    data.SetRowSelect(true);
    data.HideSelection = false;
    for (int col = 0; col < cCarsCols; ++col) {
        data.SetCell(col, 0, cCarsColumns[col].title);
        data.SetColWidth(col, cCarsColumns[col].width);
    }
    data.ClearHighlightedRow();
    for (int row = 1; row < data.RowCount(); ++row)
        data.SetCell(0, row, std::to_string(row));
    m_carsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_carsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_carsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_carsGrid->setFocusPolicy(Qt::ClickFocus);
    m_carsGrid->Refresh();
    FitGridWidth(m_carsGrid);
    m_carsGrid->setFixedWidth(m_carsGrid->width() + m_carsGrid->verticalScrollBar()->sizeHint().width());
    m_carsGrid->setMinimumHeight((ScaleY(cRowHeight) + 1) * (cCarsDataRows + 1) + 4);
    m_carsGrid->resize(m_carsGrid->width(), m_carsGrid->minimumHeight());
    m_carsGrid->move(0, cPanelHeight);
    m_carsGridHeight = m_carsGrid->height();

    m_auxGrid = new TKVTStringGrid(m_gridArea, "AuxGrid");
    KvtGridData& aux = m_auxGrid->Data();
    aux.SetColCount(1);
    aux.SetRowCount(cCarsDataRows + 1);
    aux.SetFixedCols(0);
    aux.SetFixedRows(1);
    aux.SetDefaultRowHeight(cRowHeight);
    aux.SetColWidth(0, 130);
    aux.SetColor(cAuxBackground);
    aux.ClearHighlightedRow();
    m_auxGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_auxGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_auxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Shown in its colours but never taking the focus or a click.
    m_auxGrid->setFocusPolicy(Qt::NoFocus);
    m_auxGrid->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_auxGrid->Refresh();
    FitGridWidth(m_auxGrid);
    m_auxGrid->setMinimumHeight(m_carsGrid->minimumHeight());
    m_auxGrid->resize(m_auxGrid->width(), m_carsGridHeight);

    auto panel = [&](const char* name, const char* title, const char* noName, const char* nameName, QLabel*& no,
                     QLabel*& raceName) {
        auto* frame = new QFrame(m_gridArea);
        frame->setObjectName(name);
        auto* row = new QHBoxLayout(frame);
        row->setContentsMargins(2, 0, 2, 0);
        auto* heading = new QLabel(title, frame);
        heading->setObjectName(QString(name) + "Title");
        MakeBold(heading);
        no = new QLabel("Race 0", frame);
        no->setObjectName(noName);
        raceName = new QLabel("Class", frame);
        raceName->setObjectName(nameName);
        raceName->setMinimumWidth(160);
        row->addWidget(heading);
        row->addWidget(no);
        row->addWidget(raceName);
        row->addStretch();
        return frame;
    };
    m_marshalsFromPanel = panel("MarshalsFromPanel", "Marshals From:", "MarshalsFromRaceNoLabel",
                                "MarshalsFromRaceNameLabel", m_marshalsFromRaceNoLabel, m_marshalsFromRaceNameLabel);
    m_nextRacePanel = panel("NextRacePanel", "Next Race:", "NextRaceNoLabel", "NextRaceNameLabel", m_nextRaceNoLabel,
                            m_nextRaceNameLabel);
    m_nextRacePanel->setStyleSheet("QLabel { color: rgb(47, 117, 181); }");
    m_nextRacePanel->hide();

    connect(m_carsGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_auxGrid->verticalScrollBar()->setValue(value); });
}

// Places the auxiliary column and its panels beside the cars grid.
void TRaceScr::resizeEvent(QResizeEvent* event)
{
    TKVTBaseScr::resizeEvent(event);
    Guarded([this] { FrameResize(); });
}

void TRaceScr::FrameResize()
{
    const int auxX = m_carsGrid->width() + 4;
    // The Next Race panel above the cars, the Marshals From panel above their column.
    m_nextRacePanel->setGeometry(0, 0, m_carsGrid->width(), cPanelHeight);
    m_marshalsFromPanel->setGeometry(auxX, 0, 360, cPanelHeight);
    m_carsGrid->move(0, cPanelHeight);
    Fit();
}

void TRaceScr::Fit()
{
    FitGridHeight(m_carsGrid, m_gridArea->height());
    if (m_auxGrid->RowCount() != m_carsGrid->RowCount()) {
        m_auxGrid->SetRowCount(m_carsGrid->RowCount());
        m_auxGrid->Refresh();
    }
    m_auxGrid->setGeometry(m_carsGrid->x() + m_carsGrid->width() + 4, m_carsGrid->y(), m_auxGrid->width(),
                           m_carsGrid->height());
    m_auxGrid->verticalScrollBar()->setValue(m_carsGrid->verticalScrollBar()->value());
    if (isVisible()) {
        const int visibleRows = (m_carsGrid->height() - 4) / (cRowHeight + 1);
        SetHint(visibleRows < m_carsGrid->RowCount() ? cMoreDriversHint : "");
    }
}

// ---- Activation ---------------------------------------------------------------------------

void TRaceScr::ActivateScreen()
{
    m_toolBar->setEnabled(true);
    ApplyButtonStates(Read(*m_link).displayState);
    if (isVisible() && m_manualLapsEdit->isEnabled())
        FocusControl(m_manualLapsEdit);
}

void TRaceScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

void TRaceScr::ApplyButtonStates(uint8_t displayState)
{
    const RaceButtonStates states = GetRaceButtonStates(displayState);
    KVT_ASSERT_MSG(states.valid, "false");
    m_stopBtn->setEnabled(states.stop);
    for (QToolButton* button : {m_startBtn, m_userCountdownTimeBtn, m_startOrderBtn, m_startBeepsBtn})
        button->setEnabled(states.go);
    if (states.raceRound) {
        m_setRaceBtn->Ungrey();
        m_setRaceBtn->setIcon(SquareIcon(QColor(70, 130, 200)));
    } else {
        m_setRaceBtn->Grey();
        m_setRaceBtn->setIcon(SquareIcon(QColor(190, 190, 190)));
    }
    m_assignTransponderBtn->setEnabled(states.transponder);
}

// ---- Request entry points (any thread) ----------------------------------------------------

void TRaceScr::LiveRaceSwitched(uint8_t race, uint8_t round, const uint8_t* startOrder)
{
    StoreSwitched(*m_link, race, round, startOrder);
    PostToScreen(*m_link, &TRaceScr::ShowNewRace);
}

void TRaceScr::LiveRaceStateOrTimeChanged(uint8_t displayState, uint32_t seconds)
{
    StoreClock(*m_link, displayState, seconds);
    PostToScreen(*m_link, &TRaceScr::ShowClockState);
}

void TRaceScr::LiveResultsChanged(uint8_t carIndex, uint32_t transponder)
{
    StorePassed(*m_link, carIndex, transponder);
    PostToScreen(*m_link, &TRaceScr::RefreshCars);
}

void TRaceScr::RequestRefresh()
{
    PostToScreen(*m_link, &TRaceScr::RefreshCars);
}

void TRaceScr::LiveRaceFinished()
{
    StorePassed(*m_link, cNoCar, 0);
    StoreFollowNextRace(*m_link);
    PostToScreen(*m_link, &TRaceScr::RefreshCars);
}

// ---- Posted redraws -----------------------------------------------------------------------

void TRaceScr::ShowClockState()
{
    CheckGuiThread();
    try {
        const Stored stored = Read(*m_link);
        if (stored.followNextRace && stored.displayState == RaceDisplayState_Countdown)
            ShowRaceAfterFinish();
        const AuxColumnMode switchTo =
            GetAutomaticAuxMode(stored.displayState, stored.seconds, GetMeetingInUse().GetCurrentRoundType());
        if (switchTo != eAuxNone) {
            SelectAuxMode(switchTo);
            ShowNextRacePanel();
        }
        m_details->ShowClock(stored.displayState, stored.seconds);
        ApplyButtonStates(stored.displayState);
    } catch (KVTException&) {
        // The next clock request redraws.
    }
}

// The race timer has loaded the meeting's next race when its countdown request comes: the race
// and round are the meeting's, the start order the lap counter's grid.
void TRaceScr::ShowRaceAfterFinish()
{
    Meeting& meeting = GetMeetingInUse();
    uint8_t startOrder[cStartOrderSize];
    std::memset(startOrder, cNoCar, sizeof startOrder);
    std::vector<DriverRaceData> entries;
    Counter().GetStandings(entries);
    for (const DriverRaceData& entry : entries)
        if (entry.GetGridPosition() < cStartOrderSize)
            startOrder[entry.GetGridPosition()] = entry.GetCarIndex();
    StoreSwitched(*m_link, meeting.GetCurrentRaceNo(), meeting.GetCurrentRound(), startOrder);
    ShowNewRace();
}

void TRaceScr::ShowNewRace()
{
    CheckGuiThread();
    try {
        const Stored stored = Read(*m_link);
        m_details->Fill(GetMeetingInUse(), stored.raceNo, stored.roundNo, stored.startOrder);
        ResetCarsGrid();
        m_carsGrid->ClearHighlightedRow();
        m_nextRacePanel->hide();
        StorePassed(*m_link, cNoCar, 0);
        m_carsGrid->verticalScrollBar()->setValue(0);
        m_auxGrid->verticalScrollBar()->setValue(0);
        PostToScreen(*m_link, &TRaceScr::RefreshCars);
        SelectAuxMode(eAuxMarshals, true);
    } catch (KVTException& e) {
        SetStatus(e.GetMessage());
    }
}

void TRaceScr::RefreshCars()
{
    CheckGuiThread();
    try {
        std::vector<DriverRaceData> standings;
        Counter().GetStandings(standings);
        const Stored stored = Read(*m_link);
        int row = 1;
        for (const DriverRaceData& car : standings) {
            EnsureCarRows(row);
            const bool passed = (stored.passedTransponder != 0 && car.GetTransponder() == stored.passedTransponder) ||
                                (stored.passedCarIndex != cNoCar && car.GetCarIndex() == stored.passedCarIndex);
            if (passed)
                m_carsGrid->HighlightRow(row);
            FillCarRow(row, car);
            ++row;
        }
        for (; row < m_carsGrid->RowCount(); ++row)
            ClearCarRow(row);
        if (stored.passedCarIndex == cNoCar && stored.passedTransponder == 0)
            m_carsGrid->ClearHighlightedRow();
        m_carsGrid->Refresh();
        if (m_auxMode == eAuxGaps)
            FillGaps(standings);
        else if (m_auxMode == eAuxPredictions)
            FillPredictions(standings);
    } catch (KVTException&) {
        // The next lap redraws.
    }
}

void TRaceScr::FillCarRow(int row, const DriverRaceData& car)
{
    char text[256] = {};
    car.GetCarText(text, sizeof text);
    m_carsGrid->SetCell(1, row, text);
    car.GetDriverName(text, sizeof text);
    m_carsGrid->SetCell(2, row, text);
    const bool started = car.GetState() != DriverRaceState_NotStarted;
    if (started) {
        m_carsGrid->SetCell(3, row, std::to_string(car.GetLaps()));
        m_carsGrid->SetCell(4, row, RaceHundredthsText(car.GetTime()));
        m_carsGrid->SetCell(5, row, RaceHundredthsText(car.GetLastCountedLapTime()));
        m_carsGrid->SetCell(6, row, RaceHundredthsText(car.GetFastestLap()));
        SetStrengthGauge(*m_carsGrid, cStrengthCol, row, car.GetSignalStrength());
    } else {
        for (int col = 3; col <= 6; ++col)
            m_carsGrid->SetCell(col, row, "");
        m_carsGrid->RemoveBarchart(cStrengthCol, row);
    }
    m_carsGrid->SetRowFontColor(row, RaceRowColour(car.GetState(), car.HasImproved()));
}

void TRaceScr::ClearCarRow(int row)
{
    m_carsGrid->RemoveBarchart(cStrengthCol, row);
    m_carsGrid->SetRowFontColor(row, cRowPlain);
    for (int col = 1; col <= 6; ++col)
        m_carsGrid->SetCell(col, row, "");
}

void TRaceScr::ResetCarsGrid()
{
    for (int row = 1; row < m_carsGrid->RowCount(); ++row)
        ClearCarRow(row);
    m_carsGrid->SetRowCount(cCarsDataRows + 1);
    m_carsGrid->resize(m_carsGrid->width(), m_carsGridHeight);
    m_auxGrid->SetRowCount(m_carsGrid->RowCount());
    m_auxGrid->resize(m_auxGrid->width(), m_carsGridHeight);
    m_carsGrid->Refresh();
    m_auxGrid->Refresh();
}

void TRaceScr::EnsureCarRows(int dataRows)
{
    if (m_carsGrid->RowCount() >= dataRows + 1)
        return;
    const int first = m_carsGrid->RowCount();
    m_carsGrid->SetRowCount(dataRows + 1);
    for (int row = first; row <= dataRows; ++row)
        m_carsGrid->SetCell(0, row, std::to_string(row));
    Fit();
}

// ---- Auxiliary column ---------------------------------------------------------------------

void TRaceScr::SelectAuxMode(AuxColumnMode mode, bool reapply)
{
    const bool unchanged = mode == m_auxMode && !reapply;
    if (!unchanged)
        m_auxMode = mode;
    // One of the three is down, the one shown; a click on the one already down leaves it down.
    for (auto [button, shows] : {std::pair{m_marshalsBtn, eAuxMarshals}, std::pair{m_predictionsBtn, eAuxPredictions},
                                 std::pair{m_gapsBtn, eAuxGaps}}) {
        QSignalBlocker blocker(button->defaultAction());
        button->defaultAction()->setChecked(m_auxMode == shows);
    }
    if (unchanged)
        return;
    if (mode == eAuxMarshals) {
        m_marshalsFromPanel->show();
        m_auxGrid->SetColCount(1);
        m_auxGrid->SetColWidth(0, 130);
        m_auxGrid->SetCell(0, 0, "Marshals");
        EmptyAuxCells();
        m_auxGrid->Refresh();
        FitGridWidth(m_auxGrid);
        FillMarshals();
        return;
    }
    m_marshalsFromPanel->hide();
    try {
        if (mode == eAuxGaps) {
            m_auxGrid->SetColCount(2);
            m_auxGrid->SetColWidth(0, 65);
            m_auxGrid->SetColWidth(1, 65);
            m_auxGrid->SetCell(0, 0, "To Leader");
            m_auxGrid->SetCell(1, 0, "To Next");
        } else {
            m_auxGrid->SetColCount(3);
            m_auxGrid->SetColWidth(0, 78);
            m_auxGrid->SetColWidth(1, 25);
            m_auxGrid->SetColWidth(2, 25);
            m_auxGrid->SetCell(0, 0, "Predicted");
            m_auxGrid->SetCell(1, 0, "Imp");
            m_auxGrid->SetCell(2, 0, "Pos");
        }
        EmptyAuxCells();
        m_auxGrid->Refresh();
        FitGridWidth(m_auxGrid);
        std::vector<DriverRaceData> standings;
        Counter().GetStandings(standings);
        if (mode == eAuxGaps)
            FillGaps(standings);
        else
            FillPredictions(standings);
    } catch (KVTException& e) {
        SetStatus(e.GetMessage());
    }
}

void TRaceScr::EmptyAuxCells()
{
    for (int row = 1; row < m_auxGrid->RowCount(); ++row)
        for (int col = 0; col < m_auxGrid->ColCount(); ++col)
            m_auxGrid->SetCell(col, row, "");
    m_auxGrid->ClearCustomCells();
}

void TRaceScr::FillMarshals()
{
    Meeting& meeting = GetMeetingInUse();
    try {
        const uint8_t marshalRace = meeting.GetMarshalRace();
        for (int slot = 0; slot < cStartOrderSize; ++slot) {
            uint16_t member = 0;
            try {
                member = meeting.GetRaceTableCar(marshalRace, static_cast<uint8_t>(slot));
            } catch (KVTException&) {
                continue;
            }
            const int row = slot + 1;
            if (member != 0) {
                EnsureCarRows(row);
                const Archive& archive = GetArchive();
                m_auxGrid->SetCell(0, row, archive.MemberExists(member) ? archive.GetMember(member).GetName() : "");
            } else if (row < m_auxGrid->RowCount()) {
                m_auxGrid->SetCell(0, row, "");
            }
        }
        try {
            m_marshalsFromRaceNoLabel->setText(QString("Race %1").arg(marshalRace + 1));
            m_marshalsFromRaceNameLabel->setText(
                ModelText(meeting.GetRaceNameString(marshalRace, meeting.GetCurrentRoundType())));
        } catch (KVTException&) {
            m_marshalsFromRaceNoLabel->setText("???");
            m_marshalsFromRaceNameLabel->setText("???");
        }
    } catch (KVTException&) {
        EmptyAuxCells();
        m_marshalsFromRaceNoLabel->setText("");
        m_marshalsFromRaceNameLabel->setText("");
    }
    m_auxGrid->Refresh();
}

void TRaceScr::FillPredictions(const std::vector<DriverRaceData>& standings)
{
    int row = 1;
    for (const DriverRaceData& car : standings) {
        EnsureCarRows(row);
        const auto position = static_cast<uint16_t>(car.GetPredictedPosition());
        m_auxGrid->SetCell(2, row, position != 65535 ? std::to_string(position + 1) : "");
        m_auxGrid->SetCell(0, row, car.GetPredictedResult().ToString());
        m_auxGrid->SetCell(1, row, car.IsImproving() ? "YES" : "");
        m_auxGrid->SetRowFontColor(row, RaceRowColour(car.GetState(), car.HasImproved()));
        ++row;
    }
    for (; row < m_auxGrid->RowCount(); ++row) {
        m_auxGrid->SetCell(0, row, "");
        m_auxGrid->SetCell(1, row, "");
    }
    m_auxGrid->Refresh();
}

void TRaceScr::FillGaps(const std::vector<DriverRaceData>& standings)
{
    int row = 1;
    for (size_t j = 0; j < standings.size(); ++j, ++row) {
        EnsureCarRows(row);
        if (j == 0) {
            m_auxGrid->SetCell(0, row, "");
            m_auxGrid->SetCell(1, row, "");
            continue;
        }
        char gap[cRaceGapTextSize + 1] = {};
        standings[j].GetGap(standings[0]).GetText(gap);
        m_auxGrid->SetCell(0, row, gap);
        standings[j].GetGap(standings[j - 1]).GetText(gap);
        m_auxGrid->SetCell(1, row, gap);
        m_auxGrid->SetRowFontColor(row, RaceRowColour(standings[j].GetState(), standings[j].HasImproved()));
    }
    for (; row < m_auxGrid->RowCount(); ++row) {
        m_auxGrid->SetCell(0, row, "");
        m_auxGrid->SetCell(1, row, "");
    }
    m_auxGrid->Refresh();
}

void TRaceScr::ShowNextRacePanel()
{
    m_nextRacePanel->show();
    try {
        Meeting& meeting = GetMeetingInUse();
        uint8_t race = 255;
        uint8_t round = 255;
        meeting.GetNextRace(race, round);
        const uint8_t roundType = meeting.GetCurrentRoundType();
        if (race == 255 || round == meeting.GetRoundCount(roundType)) {
            m_nextRacePanel->hide();
            return;
        }
        m_nextRaceNoLabel->setText(QString("Race %1").arg(race + 1));
        m_nextRaceNameLabel->setText(ModelText(meeting.GetRaceNameString(race, roundType)));
    } catch (KVTException&) {
        m_nextRacePanel->hide();
    }
}

// ---- Meeting changes ----------------------------------------------------------------------

void TRaceScr::MeetingChanged()
{
    try {
        Timer().OnMeetingChanged();
    } catch (KVTException&) {
        ResetScreen();
    }
}

void TRaceScr::ResetScreen()
{
    try {
        ResetCarsGrid();
        EmptyAuxCells();
        m_auxGrid->Refresh();
        m_marshalsFromRaceNoLabel->setText("");
        m_marshalsFromRaceNameLabel->setText("");
        m_nextRacePanel->hide();
        m_details->Reset();
    } catch (KVTException& e) {
        SetStatus(e.GetMessage());
    }
}

void TRaceScr::SetStatus(const std::string& text)
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SetStatusText(text);
    else
        StatusMessageHook::Post(text);
}

// ---- Buttons ------------------------------------------------------------------------------

void TRaceScr::StartBtnClick()
{
    try {
        Timer().RequestStart();
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::StopBtnClick()
{
    // The race the question is about: it may end while the question is open, and the answer
    // must not stop the next race's countdown.
    const uint32_t race = Timer().GetRaceSerial();
    try {
        Timer().RequestStop(false);
    } catch (KVTException& e) {
        if (e.GetTypeCode() != RaceTimer::cRaceInProgressCode) {
            e.Show();
            return;
        }
        if (ShowMessageBox({"Are you sure you want to stop the race?", "Confirm", MessageBoxIcon::Question,
                            MessageBoxButtons::YesNo, IDNO}) != IDYES)
            return;
        try {
            Timer().StopRace(race);
        } catch (KVTException& forced) {
            forced.Show();
        }
    }
}

void TRaceScr::UserCountdownTimeBtnClick()
{
    int32_t seconds = 0;
    if (m_countdownDlg->Execute(&seconds) != mrOk)
        return;
    try {
        Timer().StartCountdown(seconds);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::StartOrderBtnClick()
{
    try {
        Timer().StartCountdown(30);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::StartBeepsBtnClick()
{
    try {
        Timer().StartCountdown(10);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::MarshalsBtnClick()
{
    SelectAuxMode(eAuxMarshals);
}

void TRaceScr::PredictionsBtnClick()
{
    SelectAuxMode(eAuxPredictions);
}

void TRaceScr::GapsBtnClick()
{
    SelectAuxMode(eAuxGaps);
}

void TRaceScr::SetRaceBtnClick()
{
    m_raceSelectDlg->Execute();
}

void TRaceScr::SaveAllBtnClick()
{
    if (MainWindowServices* main = GetMainWindowServices())
        main->SaveAllData();
}

void TRaceScr::AssignTransponderBtnClick()
{
    try {
        AssignTransponder();
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::AssignTransponder()
{
    const uint8_t race = Read(*m_link).raceNo;
    std::vector<DriverRaceData> unknown;
    Counter().GetUnknownTransponders(unknown);
    if (unknown.empty())
        throw KVTException(67);
    std::vector<DriverRaceData> notStarted;
    Counter().GetNotStartedEntries(notStarted, false);
    if (notStarted.empty())
        throw KVTException(68);
    uint32_t transponder = 0;
    uint16_t member = 0;
    if (unknown.size() == 1 && notStarted.size() == 1) {
        transponder = unknown[0].GetTransponder();
        member = static_cast<uint16_t>(notStarted[0].GetMemberNo());
        char name[256] = {};
        notStarted[0].GetDriverName(name, sizeof name);
        char question[300];
        std::snprintf(question, sizeof question, "Assign %i to %.255s?", static_cast<int>(transponder), name);
        if (ShowMessageBox(
                {question, "Assign Transponder?", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES}) != IDYES)
            return;
    } else {
        std::vector<uint32_t> transponders;
        for (const DriverRaceData& entry : unknown)
            transponders.push_back(entry.GetTransponder());
        std::vector<uint16_t> members;
        for (const DriverRaceData& entry : notStarted)
            members.push_back(static_cast<uint16_t>(entry.GetMemberNo()));
        if (m_assignDlg->Execute(transponders, members, &member, &transponder) != mrOk)
            return;
    }
    bool storeOnMember = true;
    if (GetSettings().IsLoanTransponder(transponder)) {
        char question[400];
        std::snprintf(question, sizeof question,
                      "%i is a known Loan Transponder.\n\nAssign it to the Archive Member?\n\n(If you select No, the "
                      "transponder is only assigned for the current race)",
                      static_cast<int>(transponder));
        storeOnMember = ShowMessageBox({question, "Loan Transponder Usage", MessageBoxIcon::Question,
                                        MessageBoxButtons::YesNo, IDYES}) == IDYES;
    }
    const uint32_t transponderNo = transponder;
    const uint16_t archiveNo = member;
    KVT_ASSERT(transponderNo != 0);
    KVT_ASSERT(archiveNo != 0);
    if (transponderNo == 0 || archiveNo == 0)
        return;
    Timer().AssignTransponder(race, transponderNo, static_cast<int16_t>(archiveNo), storeOnMember);
}

// ---- Keys and scrolling -------------------------------------------------------------------

void TRaceScr::ManualLapsEditKeyPress(char key)
{
    const int car = ManualLapCarIndex(key);
    if (car < 0)
        return;
    try {
        Timer().AddManualLap(static_cast<uint8_t>(car));
    } catch (KVTException& e) {
        e.Show();
    }
}

void TRaceScr::TopDriversClick()
{
    m_carsGrid->verticalScrollBar()->setValue(0);
    m_auxGrid->verticalScrollBar()->setValue(0);
}

void TRaceScr::BottomDrivers1Click()
{
    m_carsGrid->verticalScrollBar()->setValue(m_carsGrid->verticalScrollBar()->maximum());
    m_auxGrid->verticalScrollBar()->setValue(m_auxGrid->verticalScrollBar()->maximum());
}

bool TRaceScr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_manualLapsEdit) {
        if (event->type() == QEvent::ShortcutOverride) {
            // The screen's keys (Ctrl+A, the arrows) are not the box's own.
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (text.size() == 1)
                Guarded([this, key = text.at(0).toLatin1()] { ManualLapsEditKeyPress(key); });
            return true;
        }
    }
    if (watched == m_carsGrid && event->type() == QEvent::FocusIn)
        FocusControl(m_manualLapsEdit);
    return TKVTBaseScr::eventFilter(watched, event);
}
