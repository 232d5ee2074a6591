/*
 * Builds the Race screen and its details panel, wires the buttons, keys and grids, and carries
 * race requests from other threads to redraws on the GUI thread. A request stores its arguments in
 * the shared Link and then posts a member function, which works from the stored values when it
 * runs. The Link is also what the display manager's sink and the meeting's observer are given in
 * place of the screen itself. Construction has a fixed order: toolbar, details and grids first,
 * then the sink, because requests can arrive as soon as it is installed. The auxiliary grid copies
 * the row count, height and scroll position of the cars grid.
 */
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

#include "Frames/RaceFrameShared.h"

// The constructor does not set this pointer, so it stays null until it is assigned from outside
// the class.
TRaceScr* RaceScr = nullptr;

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
    // AddValue gave the label a single cell; it is taken out and put back across columns 1 to 3,
    // so that the long start order can run under the right-hand pair too.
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
    // Lamps are created two a row, so lamp 7 goes to row 3, column 1. The vector keeps the same
    // order, which ShowClock relies on when it computes 2 * row + side.
    for (int lamp = 0; lamp < 2 * cLampRows; ++lamp) {
        auto* light = new RaceLamp(lights);
        light->setObjectName(QString("Light%1").arg(lamp));
        lampGrid->addWidget(light, lamp / 2, lamp % 2);
        m_lamps.push_back(light);
    }
    outer->addWidget(lights);
    outer->addStretch();
    // Reset writes to the labels, so it can run only after they all exist. It also blanks the race
    // name, which is why the opening caption is set after it.
    Reset();
    m_raceNameLabel->setText("Qualifying");
}

// Puts a bold title in the given column and its value label in the next one, so a pair takes two
// columns. Text finds a value later by its object name; the title gets a name of its own,
// ClassLabel becoming ClassTitle, so the two do not clash.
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

// Puts the texts back to their idle values. The lamps are left as they are, and so are
// m_lightColour and m_litRows, which therefore still describe what is painted.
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

// Takes race and round counted from 0 and shows them from 1: race 0 in a meeting of 12 reads "1 of
// 12". The sum is an int, so 255 does not wrap to 0. startOrder must point to cStartOrderSize
// entries, since that count goes with it to StartOrderText.
void TRaceDetailsScr::Fill(Meeting& meeting, uint8_t race, uint8_t round, const uint8_t* startOrder)
{
    CheckGuiThread();
    const uint8_t roundType = meeting.GetCurrentRoundType();
    m_classLabel->setText(ModelText(meeting.GetRaceNameString(race, roundType)));
    QFont font = m_raceNameLabel->font();
    // A final shows only its letter, in 34 points; other rounds show the name of the round type in
    // 18. Both branches set the size because the label keeps the font of the race shown before.
    if (roundType == eFinalRound) {
        const RaceTableEntry* pRace = meeting.GetRace(race);
        KVT_ASSERT(pRace != NULL);
        // The null test stands beside the assertion so that a race that cannot be found shows "?"
        // and is not dereferenced.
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

// Writes both clocks on each call, but repaints the lamps only when their colour or the number of
// lit rows differs from the last painting. The texts come first, so a display state without a
// valid lamp pattern still gets its time shown while the lamps stay as they were.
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
    // A row owns two neighbouring lamps: row 2 sets lamps 4 and 5. Unlit rows are painted grey
    // here, so a smaller row count also puts lamps out.
    for (int row = 0; row < cLampRows; ++row)
        for (int side = 0; side < 2; ++side)
            m_lamps[static_cast<size_t>(2 * row + side)]->SetColour(IsLampRowLit(row, lamps.litRows) ? lamps.colour
                                                                                                     : cLampGrey);
    // Must change together with the painting above; if these values lagged behind, the comparison
    // would skip a change that is needed.
    m_lightColour = lamps.colour;
    m_litRows = static_cast<uint8_t>(lamps.litRows);
}

// The index is checked by at(): one past the last lamp throws std::out_of_range, and so does a
// negative one, which the cast turns into a very large number.
int32_t TRaceDetailsScr::LampColour(int lamp) const
{
    return m_lamps.at(static_cast<size_t>(lamp))->Colour();
}

// Looks a label up by its object name and returns its text in Windows-1252. An unknown name gives
// an empty string.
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
    // Set before the sink and the observer are registered, because both are handed the link and
    // have no other way to the screen.
    m_link->screen = this;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    BuildToolBar();
    outer->addWidget(m_toolBar);
    m_details = new TRaceDetailsScr(this);
    outer->addWidget(m_details);
    BuildGrids();
    outer->addWidget(m_gridArea, 1);

    // A read-only editor of zero size that is there for the keyboard: it can hold the focus
    // without being seen, and its events pass through this screen's eventFilter. The cars grid
    // gets the same filter, so keys still reach the screen after a click has moved the focus
    // there.
    m_manualLapsEdit = new QPlainTextEdit(this);
    m_manualLapsEdit->setObjectName("ManualLapsEdit");
    m_manualLapsEdit->setReadOnly(true);
    m_manualLapsEdit->setFrameShape(QFrame::NoFrame);
    m_manualLapsEdit->setFixedSize(0, 0);
    m_manualLapsEdit->setTextInteractionFlags(Qt::NoTextInteraction);
    m_manualLapsEdit->setFocusPolicy(Qt::StrongFocus);
    m_manualLapsEdit->installEventFilter(this);
    m_carsGrid->installEventFilter(this);

    // The toolbar stays off until ActivateScreen turns it on.
    m_toolBar->setEnabled(false);
    // Needs the button that BuildToolBar has stored in m_saveAllBtn. Without main window services
    // the button is simply not handed over.
    if (MainWindowServices* main = GetMainWindowServices())
        main->AddSaveAllButton(m_saveAllBtn);
    // From here on the display manager's worker may send requests, so the widgets they redraw have
    // to exist already.
    DisplayManager& displays = m_deps.displays ? *m_deps.displays : DisplayManager::Get();
    displays.SetRaceScreenSink(std::make_shared<RaceScreenSink>(m_link));
    // The meeting calls its observers after a new meeting and a load, on the GUI thread; the
    // screen may be gone by then.
    std::weak_ptr<Link> weak = m_link;
    // The destructor does not remove this observer. It holds only a weak pointer, so it does not
    // prolong the link's life and does nothing once the link is gone.
    GetMeetingInUse().AddObserver([weak] {
        if (std::shared_ptr<Link> link = weak.lock())
            if (link->screen)
                link->screen->MeetingChanged();
    });
}

// Takes the sink out of the display manager, so that no further requests are directed at this
// screen. The display manager therefore has to outlive the screen.
TRaceScr::~TRaceScr()
{
    DisplayManager& displays = m_deps.displays ? *m_deps.displays : DisplayManager::Get();
    displays.SetRaceScreenSink(nullptr);
}

// This and the three accessors after it prefer the object given to the constructor and otherwise
// look up the program-wide one at the time of the call. Given objects are held as plain pointers,
// so they must outlive the screen.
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

// Creates the buttons, then the keys. AddTools fills the button members through the pointers it is
// given, so the lines that use those members, the shortcut list among them, have to come after it.
void TRaceScr::BuildToolBar()
{
    ToolBarRow row(this, {.style = Qt::ToolButtonTextOnly, .minimumWidth = 56, .image = QColor()}, "ToolBar1");
    m_toolBar = row.GetWidget();
    row.AddTools({
        Tool(
            "SaveAllBtn", "&Save All", "Saves all unsaved data", [this] { SaveAllBtnClick(); }, &m_saveAllBtn),
        ToolSeparator("ToolButton1"),
        Tool(
            "StopBtn", "S&top", "Stops the race or countdown", [this] { StopBtnClick(); }, &m_stopBtn),
        Tool(
            "StartBtn", "&Go", "Starts the countdown to the next race", [this] { StartBtnClick(); }, &m_startBtn),
        Tool(
            "UserCountdownTimeBtn", "Time", "Start the countdown with a specific time on the clock",
            [this] { UserCountdownTimeBtnClick(); }, &m_userCountdownTimeBtn),
        Tool(
            "StartOrderBtn", "&30s", "Moves the countdown to 30 seconds", [this] { StartOrderBtnClick(); },
            &m_startOrderBtn),
        Tool(
            "StartBeepsBtn", "&10s", "Moves the countdown to 10 seconds", [this] { StartBeepsBtnClick(); },
            &m_startBeepsBtn),
        ToolSeparator("ToolButton2"),
        Tool(
            "MarshalsBtn", "M&arsh", "Displays a list of marshals for this race", [this] { MarshalsBtnClick(); },
            &m_marshalsBtn),
        Tool(
            "PredictionsBtn", "&Pred", "Displays predicted results for each driver", [this] { PredictionsBtnClick(); },
            &m_predictionsBtn),
        Tool(
            "GapsBtn", "Gaps", "Displays gaps between cars", [this] { GapsBtnClick(); }, &m_gapsBtn),
        ToolSeparator("ToolButton3"),
        ListTool(
            "SetRaceBtn", "&Race/Round", "Changes the next race to be run", [this] { SetRaceBtnClick(); },
            &m_setRaceBtn, 100),
        Tool(
            "AssignTransponderBtn", "Transponder", "Assign an Unknown Transponder to a driver",
            [this] { AssignTransponderBtnClick(); }, &m_assignTransponderBtn),
    });
    m_saveAllBtn->setEnabled(false);
    m_stopBtn->setEnabled(false);
    // Set on the default action and not on the button, because a QToolButton takes its checked
    // state from its default action.
    for (QToolButton* check : {m_marshalsBtn, m_predictionsBtn, m_gapsBtn})
        check->defaultAction()->setCheckable(true);
    m_marshalsBtn->defaultAction()->setChecked(true);
    // The race's list button carries an image in a row of text-only buttons.
    m_setRaceBtn->setIcon(SquareIcon(QColor(70, 130, 200)));
    m_setRaceBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Image 0 goes with the usable state and 1 with the greyed one. ApplyButtonStates also
    // replaces the icon itself when it switches between them.
    m_setRaceBtn->ImageColourIndex = 0;
    m_setRaceBtn->ImageGreyIndex = 1;
    m_setRaceBtn->SetImageIndex(0);
    m_assignTransponderBtn->setEnabled(false);
    m_setRaceBtn->Initialise(this);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    // A key works only when its button does, but Ctrl+R opens the race select in every state.
    AddScreenShortcuts(this, {
                                 {"Start1", "&Go", "Ctrl+G", [this] { StartBtnClick(); }, m_startBtn},
                                 {"Stop1", "S&top", "Ctrl+T", [this] { StopBtnClick(); }, m_stopBtn},
                                 {"N30s1", "&30s", "Ctrl+3", [this] { StartOrderBtnClick(); }, m_startOrderBtn},
                                 {"N10s1", "&10s", "Ctrl+1", [this] { StartBeepsBtnClick(); }, m_startBeepsBtn},
                                 {"SelectRaceRound1", "Select &Race/Round", "Ctrl+R", [this] { SetRaceBtnClick(); }},
                                 {"ShowMarshals1", "Show M&arshalls", "Ctrl+A", [this] { MarshalsBtnClick(); }},
                                 {"ShowPredictions1", "Show Predictions", "Ctrl+P", [this] { PredictionsBtnClick(); }},
                                 {"SaveAll1", "&Save All", "Ctrl+S", [this] { SaveAllBtnClick(); }, m_saveAllBtn},
                                 {"TopDrivers", "Top Drivers", "Up", [this] { TopDriversClick(); }},
                                 {"BottomDrivers1", "Bottom Drivers", "Down", [this] { BottomDrivers1Click(); }},
                             });
}

// Builds the cars grid first, because the auxiliary grid takes its height from it and the scroll
// link needs both. The two grids share one fixed title row and the same default row height, which
// keeps an auxiliary cell level with its car.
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
    // Row 0 holds the titles, so numbering starts at row 1 and the number in column 0 equals the
    // grid row.
    for (int row = 1; row < data.RowCount(); ++row)
        data.SetCell(0, row, std::to_string(row));
    m_carsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_carsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_carsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_carsGrid->setFocusPolicy(Qt::ClickFocus);
    m_carsGrid->Refresh();
    FitGridWidth(m_carsGrid);
    // The vertical bar is always shown, so its width is added to what FitGridWidth has set for the
    // columns.
    m_carsGrid->setFixedWidth(m_carsGrid->width() + m_carsGrid->verticalScrollBar()->sizeHint().width());
    // Room for the data rows and the title row, with one extra pixel for each and four over. Ten
    // data rows scaled to 20 pixels would give 21 * 11 + 4 = 235.
    m_carsGrid->setMinimumHeight((ScaleY(cRowHeight) + 1) * (cCarsDataRows + 1) + 4);
    m_carsGrid->resize(m_carsGrid->width(), m_carsGrid->minimumHeight());
    m_carsGrid->move(0, cPanelHeight);
    // Keeps the starting height, before Fit adapts the grid to the window; the auxiliary grid
    // starts with it too.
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

    // Makes one heading strip with a bold title, a race number and a race name. The last two
    // labels go out through the reference parameters, so the members can be refilled later without
    // a search by name.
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

    // The link runs one way: moving the cars grid's bar moves the hidden bar of the auxiliary
    // grid. Nothing is sent back, as that grid takes neither the focus nor the mouse.
    connect(m_carsGrid->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_auxGrid->verticalScrollBar()->setValue(value); });
}

// Places the auxiliary column and its panels beside the cars grid.
void TRaceScr::resizeEvent(QResizeEvent* event)
{
    TKVTBaseScr::resizeEvent(event);
    Guarded([this] { FrameResize(); });
}

// Puts the two panels in the strip of cPanelHeight above the grids and leaves the auxiliary grid
// to Fit. The gap of 4 pixels is the same as in Fit, which keeps the Marshals From panel in line
// with its column; change both together.
void TRaceScr::FrameResize()
{
    const int auxX = m_carsGrid->width() + 4;
    // The Next Race panel above the cars, the Marshals From panel above their column.
    m_nextRacePanel->setGeometry(0, 0, m_carsGrid->width(), cPanelHeight);
    m_marshalsFromPanel->setGeometry(auxX, 0, 360, cPanelHeight);
    m_carsGrid->move(0, cPanelHeight);
    Fit();
}

// Fits the cars grid to the area, then makes the auxiliary grid follow it. The scroll value is
// copied last, because a scroll bar limits its value to its range, and that range depends on the
// row count and height set just before.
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
    // Only a visible screen sets or clears the hint, so resizing a hidden one leaves the hint
    // alone.
    if (isVisible()) {
        const int visibleRows = (m_carsGrid->height() - 4) / (cRowHeight + 1);
        SetHint(visibleRows < m_carsGrid->RowCount() ? cMoreDriversHint : "");
    }
}

// ---- Activation ---------------------------------------------------------------------------

void TRaceScr::ActivateScreen()
{
    // The display state may have changed while the toolbar was off, so the buttons are set from
    // the latest stored state and not left as they were.
    m_toolBar->setEnabled(true);
    ApplyButtonStates(Read(*m_link).displayState);
    // Gives the keyboard to the zero-size editor, so that laps can be counted by key without a
    // click first.
    if (isVisible() && m_manualLapsEdit->isEnabled())
        FocusControl(m_manualLapsEdit);
}

void TRaceScr::DeactivateScreen()
{
    // Disabling the bar switches off the buttons in it together, while Qt remembers which of them
    // were disabled on their own.
    m_toolBar->setEnabled(false);
}

void TRaceScr::ApplyButtonStates(uint8_t displayState)
{
    const RaceButtonStates states = GetRaceButtonStates(displayState);
    KVT_ASSERT_MSG(states.valid, "false");
    m_stopBtn->setEnabled(states.stop);
    // The four ways to start or move the countdown depend on one flag, so they switch together.
    for (QToolButton* button : {m_startBtn, m_userCountdownTimeBtn, m_startOrderBtn, m_startBeepsBtn})
        button->setEnabled(states.go);
    // The race button goes through its own Grey and Ungrey where the others use setEnabled, and
    // its square is redrawn in grey or blue to match.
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
    // Stored before posting, so the redraw finds this race or a newer one when it runs. In the
    // other order it could draw the previous race.
    StoreSwitched(*m_link, race, round, startOrder);
    PostToScreen(*m_link, &TRaceScr::ShowNewRace);
}

void TRaceScr::LiveRaceStateOrTimeChanged(uint8_t displayState, uint32_t seconds)
{
    // Two quick calls may both be posted before either redraw runs. If they bring 31 and then 30
    // seconds, both redraws read 30, so an old time does not come back over a newer one.
    StoreClock(*m_link, displayState, seconds);
    PostToScreen(*m_link, &TRaceScr::ShowClockState);
}

void TRaceScr::LiveResultsChanged(uint8_t carIndex, uint32_t transponder)
{
    // The passing car must be in the link before the refresh is posted, for the same reason as the
    // race above.
    StorePassed(*m_link, carIndex, transponder);
    PostRefreshCars(*m_link);
}

void TRaceScr::RequestRefresh()
{
    // Takes the same path as LiveResultsChanged but stores nothing, so the last passing car stays
    // in the link.
    PostRefreshCars(*m_link);
}

void TRaceScr::LiveRaceFinished()
{
    // Replaces the passing car with cNoCar and transponder 0, then records that the screen is to
    // follow the next race. Both are stored before the post, because the GUI thread may run the
    // redraw at once.
    StorePassed(*m_link, cNoCar, 0);
    StoreFollowNextRace(*m_link);
    PostToScreen(*m_link, &TRaceScr::RefreshCars);
}
