/*
 * Shows practice results on one screen: a sorted grid of drivers, the laps of the selected driver
 * below it, and the rules the practice timer works by. A passing reported by the display manager
 * goes through a sink into a small shared link, which posts redraws to the GUI thread. The redraws
 * pull fresh data from the timer, so no results travel with a request. The last passed transponder
 * is the state threads share, and a mutex guards it; the selected transponder belongs to the GUI
 * thread. The grids, the link's screen pointer and the settings must be in place before the sink
 * is registered.
 */
#include "Frames/PracticeFrame.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/StrengthGauge.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/PracticeResultsPrintForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Frames/PracticeScreenRules.h"
#include "Model/DriverCompareType.h"
#include "Model/Settings.h"
#include "Platform/MessageBoxService.h"
#include "Timing/DisplayManager.h"
#include "Timing/PracticeTimer.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

TPracticeScr* PracticeScr = nullptr;

// What the screen and its sink have in common. Both hold it by shared pointer, so it outlives the
// screen for as long as the display manager still holds the sink.
struct TPracticeScr::Link
{
    Mutex mutex{"PracticeScrMutex", true};
    // The latest driver to pass, guarded by the mutex; 0 means nobody has passed since the last
    // clear.
    uint32_t passedTransponder = 0;
    // Set once at construction and never reassigned, so the worker may copy it.
    QPointer<TPracticeScr> screen;
};

namespace {
using Link = TPracticeScr::Link;

constexpr int cCarsCols = 11;
// Rows the grid starts with, heading not counted. RefreshGrid adds more when there are more
// drivers.
constexpr int cCarsDataRows = 10;
// Columns repeat as lap, time and spacer. Twenty columns make seven lap and time pairs with six
// spacers between them, as the last pair needs none.
constexpr int cLapsCols = 20;
constexpr int cRowHeight = 16;
constexpr int cNameCol = 1;
constexpr int cStrengthCol = 10;
constexpr TColor cLightGreen = 0xE3F9DB;  // RGB 219, 249, 227
constexpr TColor cLightOrange = 0xCEE7FF; // RGB 255, 231, 206
// The high byte is blue and the low byte red, the reverse of the usual RGB notation.
constexpr TColor cBlue = 0xFF0000;
constexpr TColor cGreen = 0x008000;
const char* const cPassedMark = " <<<<<<";

struct ColumnSpec
{
    const char* title;
    int width;
    TColor background;
};
// The order matches the column numbers written out in RefreshGrid. The two "Best10" titles,
// columns 5 and 8, are placeholders that ShowSettings replaces with the lap count in force. A
// background of clNone leaves the column's colour unset.
const ColumnSpec cCarsColumns[cCarsCols] = {
    {"Pos", 25, clNone},
    {"Driver", 120, clNone},
    {"Laps", 30, clNone},
    {"Last", 45, clNone},
    {"Last Run", 75, cLightGreen},
    {"Best10", 45, cLightGreen},
    {"Best", 45, cLightGreen},
    {"Best Run", 75, cLightOrange},
    {"Best10", 45, cLightOrange},
    {"Best", 45, cLightOrange},
    {"Tr", 25, clNone},
};

// Fails both when there is no visual thread and when the caller is on another one. The redraw
// methods touch widgets, which Qt allows on the GUI thread alone.
void CheckGuiThread()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

void SetPassed(Link& link, uint32_t transponder)
{
    MutexLock lock(link.mutex);
    link.passedTransponder = transponder;
}

// Returns a copy, so the lock is held for the read and not for the redraw that uses the value.
uint32_t GetPassed(Link& link)
{
    MutexLock lock(link.mutex);
    return link.passedTransponder;
}

// Posts a redraw of the screen; nothing once the queue or the screen is gone.
void PostToScreen(const Link& link, void (TPracticeScr::*method)())
{
    // Read once into a local, so the null test and the post use the same pointer.
    VisualThread* queue = pVisualThread;
    if (!queue)
        return;
    // The posted call keeps this guarded pointer and tests it when it runs, because the screen may
    // be destroyed between the post and the run.
    QPointer<TPracticeScr> screen = link.screen;
    queue->Post([screen, method] {
        if (screen)
            (screen.data()->*method)();
    });
}

// Asks for both parts of the screen. The second redraw does its work only when the driver who
// passed is the one selected.
void PostRefresh(const Link& link)
{
    PostToScreen(link, &TPracticeScr::RefreshGrid);
    PostToScreen(link, &TPracticeScr::RefreshSelectedDriver);
}

// The screen as the display manager reaches it: it shares only the link, so a request in flight
// on the worker never touches a screen being destroyed.
class PracticeScreenSink : public IPracticeScreenSink
{
public:
    explicit PracticeScreenSink(std::shared_ptr<Link> link) : m_link(std::move(link)) {}
    void DriverPassed(uint32_t transponder) override
    {
        // Stored before the redraws are posted, so that they find this driver as the one to mark.
        SetPassed(*m_link, transponder);
        PostRefresh(*m_link);
    }
    void RequestRefresh() override { PostRefresh(*m_link); }
    void RequestClear() override { PostToScreen(*m_link, &TPracticeScr::ClearGrid); }

private:
    std::shared_ptr<Link> m_link;
};

// The column title for a lap count: 10 gives "Best10".
std::string BestTitle(uint16_t lapCount)
{
    return "Best" + std::to_string(lapCount);
}

std::string Number(int value)
{
    return std::to_string(value);
}

void MakeBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}
} // namespace

// With nothing supplied, the settings, display manager and timer all come from the program's own
// instances.
TPracticeScr::TPracticeScr(QWidget* owner) : TPracticeScr(owner, Dependencies{})
{
}

// Builds the widgets from top to bottom and registers the sink as the last step, so a request
// can't find a grid that doesn't exist yet.
TPracticeScr::TPracticeScr(QWidget* owner, const Dependencies& dependencies)
    : TKVTBaseScr(owner), m_deps(dependencies), m_link(std::make_shared<Link>())
{
    setObjectName("PracticeScr");
    if (!m_deps.settings)
        m_deps.settings = &Settings::Get();
    // Must be noted before the default is filled in below, since afterwards the pointer is set
    // either way. StartBtnClick chooses its lap callback by this flag.
    m_programDisplays = !m_deps.displays;
    if (m_programDisplays)
        m_deps.displays = &DisplayManager::Get();
    // Set before the sink shares the link and left alone from then on, which is why reading it
    // needs no lock.
    m_link->screen = this;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    BuildToolBar();
    outer->addWidget(m_toolBar);
    auto* top = new QHBoxLayout;
    auto* results = new QVBoxLayout;
    auto* resultsLabel = new QLabel("Practice Results:", this);
    resultsLabel->setObjectName("PracticeResultsLabel");
    MakeBold(resultsLabel);
    results->addWidget(resultsLabel);
    BuildCarsGrid();
    results->addWidget(m_carsGrid, 1);
    top->addLayout(results);
    auto* settingsColumn = new QVBoxLayout;
    BuildSettings();
    // BuildSettings keeps no pointer to its group box, so it is found by object name. The name
    // here and the one set there must stay the same.
    settingsColumn->addWidget(findChild<QGroupBox*>("SettingsGroup"));
    settingsColumn->addStretch();
    top->addLayout(settingsColumn);
    top->addStretch();
    outer->addLayout(top, 3);
    auto* line = new QFrame(this);
    line->setObjectName("Bevel1");
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);
    // Creates the details label as well as the laps grid, so it has to run before either is added
    // to the layout.
    BuildLapsGrid();
    outer->addWidget(m_driverDetailsLabel);
    auto* lapsRow = new QHBoxLayout;
    lapsRow->addWidget(m_lapsGrid);
    lapsRow->addStretch();
    outer->addLayout(lapsRow, 2);

    // The buttons stay disabled until ActivateScreen.
    m_toolBar->setEnabled(false);
    m_deps.displays->SetPracticeScreenSink(std::make_shared<PracticeScreenSink>(m_link));
}

TPracticeScr::~TPracticeScr()
{
    // Takes the sink away from the display manager first. A redraw already posted is stopped by
    // the guarded pointer instead.
    m_deps.displays->SetPracticeScreenSink(nullptr);
    // The boxes are child widgets, destroyed by the base class after this body has ended. A box
    // losing focus at that point would call an exit handler on a screen that is no longer whole,
    // so the handlers are removed here.
    for (QWidget* box : {static_cast<QWidget*>(m_minLapBox), static_cast<QWidget*>(m_bestRunBox),
                         static_cast<QWidget*>(m_minRunGapEdit)})
        SetOnExit(box, nullptr);
}

// Unlike the settings and displays, which are settled in the constructor, the program's timer is
// looked up at each call when none was supplied.
PracticeTimer& TPracticeScr::Timer() const
{
    return m_deps.timer ? *m_deps.timer : PracticeTimer::Get();
}

// ---- Building ----------------------------------------------------------------------------

void TPracticeScr::BuildToolBar()
{
    ToolBarRow row(this, {.style = Qt::ToolButtonTextOnly, .minimumWidth = 80, .image = QColor()}, "ToolBar1");
    m_toolBar = row.GetWidget();
    QToolButton* clearBtn = nullptr;
    QToolButton* printBtn = nullptr;
    row.AddTools({
        Tool(
            "StopBtn", "S&top", "Stops timing practice", [this] { StopBtnClick(); }, &m_stopBtn),
        Tool(
            "StartBtn", "&Go", "Starts timing practice", [this] { StartBtnClick(); }, &m_startBtn),
        ToolSeparator("ToolButton1"),
        Tool("DockDriverFastestLapBtn", "Dock Best Lap", "Dock best lap for selected driver",
             [this] { DockDriverFastestLapBtnClick(); }),
        Tool(
            "ClearResultsBtn", "C&lear All", "Clears all practice results", [this] { ClearResultsBtnClick(); },
            &clearBtn),
        ToolSeparator("ToolButton2"),
        Tool(
            "PrintBtn", "&Print", "Prints practice results", [this] { PrintBtnClick(); }, &printBtn),
    });
    // Practice isn't running yet. From here on StartBtnClick and StopBtnClick keep exactly one of
    // the two buttons enabled.
    m_stopBtn->setEnabled(false);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    // A key does nothing while its button is disabled: Stop without practice running would ask the
    // hardware to stop a client it does not have.
    AddScreenShortcuts(this, {
                                 {"StopMenuItem", "S&top", "Ctrl+T", [this] { StopBtnClick(); }, m_stopBtn},
                                 {"GoMenuItem", "&Go", "Ctrl+G", [this] { StartBtnClick(); }, m_startBtn},
                                 {"PrintMenuItem", "&Print", "Ctrl+P", [this] { PrintBtnClick(); }, printBtn},
                                 {"ClearMenuItem", "C&lear", "Ctrl+L", [this] { ClearResultsBtnClick(); }, clearBtn},
                             });
}

// Column 0 does two jobs: its text is the position, and its object is the transponder of the
// driver in that row, with 0 for an empty row. Selecting and docking find the driver through that
// object.
void TPracticeScr::BuildCarsGrid()
{
    m_carsGrid = new TKVTStringGrid(this, "CarsGrid");
    KvtGridData& data = m_carsGrid->Data();
    data.SetColCount(cCarsCols);
    data.SetRowCount(cCarsDataRows + 1);
    data.SetFixedCols(0);
    data.SetFixedRows(1);
    data.SetDefaultColWidth(45);
    data.SetDefaultRowHeight(cRowHeight);
    data.SetRowSelect(true);
    data.HideSelection = false;
    for (int col = 0; col < cCarsCols; ++col) {
        data.SetCell(col, 0, cCarsColumns[col].title);
        data.SetColWidth(col, cCarsColumns[col].width);
        if (cCarsColumns[col].background != clNone)
            data.SetColBackColor(col, cCarsColumns[col].background);
    }
    data.ClearHighlightedRow();
    for (int row = 1; row < data.RowCount(); ++row)
        data.SetCell(0, row, Number(row));
    m_carsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_carsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_carsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_carsGrid->Refresh();
    FitGridWidth(m_carsGrid);
    // The vertical scroll bar is always shown, so its width is added to the fitted width and
    // doesn't cover the last column.
    m_carsGrid->setFixedWidth(m_carsGrid->width() + m_carsGrid->verticalScrollBar()->sizeHint().width());
    // Room for the heading and ten rows, each with a pixel for its grid line, plus 4 for the
    // frame. At a scale of 1 that is 17 * 11 + 4 = 191 pixels.
    m_carsGrid->setMinimumHeight((ScaleY(cRowHeight) + 1) * (cCarsDataRows + 1) + 4);
    connect(m_carsGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The index is invalid when the grid loses its current cell, and then there is no
                // row to show.
                if (current.isValid())
                    Guarded([this, current] { CarsGridSelectCell(m_carsGrid->ToGridRow(current.row())); });
            });
    // A click on the row that is already current moves nothing, so no change reports it: the
    // grid starts with row 1 current and its driver must show on a click all the same.
    connect(m_carsGrid, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        const int row = m_carsGrid->ToGridRow(index.row());
        // When a click did move the current row, the change above has already selected this
        // driver. Comparing the transponders avoids drawing the laps twice.
        if (static_cast<uint32_t>(m_carsGrid->Data().Object(0, row)) != m_selectedTransponder)
            Guarded([this, row] { CarsGridSelectCell(row); });
    });
}

void TPracticeScr::BuildSettings()
{
    auto* group = new QGroupBox("Settings", this);
    group->setObjectName("SettingsGroup");
    auto* grid = new QGridLayout(group);
    // Builds one labelled box in the given row and ties its exit handler to it. The three rule
    // boxes differ only in what they pass here.
    auto edit = [&](const char* labelName, const char* caption, const char* name, int row,
                    void (TPracticeScr::*exit)()) {
        auto* label = new QLabel(caption, group);
        label->setObjectName(labelName);
        auto* box = new QLineEdit(group);
        box->setObjectName(name);
        box->setFixedWidth(80);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        SetOnExit(box, [this, exit] { Guarded([this, exit] { (this->*exit)(); }); });
        return box;
    };
    m_minLapBox = edit("MinLapLabel", "Min Lap:", "MinLapBox", 0, &TPracticeScr::MinLapBoxExit);
    m_bestRunBox = edit("BestRunLabel", "Best Run:", "BestRunBox", 1, &TPracticeScr::BestRunBoxExit);
    m_minRunGapEdit = edit("MinRunGapLabel", "Run Gap:", "MinRunGapEdit", 2, &TPracticeScr::MinRunGapEditExit);
    auto* sortLabel = new QLabel("Sort By:", group);
    sortLabel->setObjectName("SortByLabel");
    m_sortByCombo = new QComboBox(group);
    m_sortByCombo->setObjectName("SortByCombo");
    // Each entry carries its sort type as data, and the code reads that data rather than the
    // position, so entries can be reordered freely.
    m_sortByCombo->addItem("Best Lap", static_cast<int>(eSortOnFastestLap));
    const int lapCount = m_deps.settings->GetLapCntToAveForBestNLaps();
    m_sortByCombo->addItem(QString("Best %1 Laps").arg(lapCount), static_cast<int>(eSortOnAverageLaps));
    // Nothing is chosen until ShowSettings reads the timer's sort type.
    m_sortByCombo->setCurrentIndex(-1);
    grid->addWidget(sortLabel, 3, 0);
    grid->addWidget(m_sortByCombo, 3, 1);
    m_lapBeepsCheck = new QCheckBox("Lap Beeps", group);
    m_lapBeepsCheck->setObjectName("LapBeepsCheck");
    grid->addWidget(m_lapBeepsCheck, 4, 0, 1, 2);
    // These two signals come from the user's actions alone. ShowSettings can therefore set the
    // combo and the check box without the handlers writing the values back.
    connect(m_sortByCombo, &QComboBox::activated, this, [this] { Guarded([this] { SortByComboChange(); }); });
    connect(m_lapBeepsCheck, &QCheckBox::clicked, this, [this] { Guarded([this] { LapBeepsCheckClick(); }); });
}

void TPracticeScr::BuildLapsGrid()
{
    m_driverDetailsLabel = new QLineEdit(this);
    m_driverDetailsLabel->setObjectName("DriverDetailsLabel");
    m_driverDetailsLabel->setReadOnly(true);
    m_driverDetailsLabel->setFrame(false);
    m_driverDetailsLabel->setFocusPolicy(Qt::NoFocus);
    m_driverDetailsLabel->setStyleSheet("background: transparent;");
    MakeBold(m_driverDetailsLabel);

    m_lapsGrid = new TKVTStringGrid(this, "DriverLapsGrid");
    KvtGridData& data = m_lapsGrid->Data();
    data.SetColCount(cLapsCols);
    data.SetRowCount(2);
    data.SetFixedCols(0);
    data.SetFixedRows(1);
    data.SetDefaultRowHeight(cRowHeight);
    for (int col = 0; col < cLapsCols; ++col) {
        // The remainder gives the column's part in its group of three. Column 4 gives 1, so it is
        // a "Time" column 50 wide.
        const int kind = col % 3;
        data.SetCell(col, 0, kind == 0 ? "Lap" : kind == 1 ? "Time" : "");
        data.SetColWidth(col, kind == 0 ? 25 : kind == 1 ? 50 : 16);
    }
    data.ClearHighlightedRow();
    m_lapsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lapsGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_lapsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lapsGrid->Refresh();
    FitGridWidth(m_lapsGrid);
    m_lapsGrid->setFixedWidth(m_lapsGrid->width() + m_lapsGrid->verticalScrollBar()->sizeHint().width());
    // The heading and three rows of laps at the least: 17 * 4 + 4 = 72 pixels at a scale of 1.
    m_lapsGrid->setMinimumHeight((ScaleY(cRowHeight) + 1) * 4 + 4);

    m_lapsGridMenu = new QMenu(m_lapsGrid);
    m_lapsGridMenu->setObjectName("DriversLapsGridPopupMenu");
    QAction* copy = m_lapsGridMenu->addAction("Copy to Clipboard");
    copy->setObjectName("CopyDriverLapsToClipboard");
    copy->setShortcut(QKeySequence("Ctrl+C"));
    // The key works only while the grid has the focus, so Ctrl+C in the rule boxes still copies
    // their own text. For this the action must also belong to the grid, not just to its menu.
    copy->setShortcutContext(Qt::WidgetShortcut);
    m_lapsGrid->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { Guarded([this] { CopyDriverLapsToClipboardClick(); }); });
    m_lapsGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lapsGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_lapsGridMenu->popup(m_lapsGrid->viewport()->mapToGlobal(at)); });
    // One blank row for now; the first resize of the viewport fits the rows to the real height.
    EmptyLapsGrid(1);
    // From here on a resize redraws the laps, which needs the label and the grid to exist.
    m_lapsGrid->viewport()->installEventFilter(this);
}

// ---- Activation and settings --------------------------------------------------------------

void TPracticeScr::ActivateScreen()
{
    m_toolBar->setEnabled(true);
    ShowSettings();
}

void TPracticeScr::DeactivateScreen()
{
    m_toolBar->setEnabled(false);
}

// Overwrites all the controls with what the timer and the settings hold, so text typed but not yet
// applied is lost. It is also how ApplyRule puts back a value after a failure.
void TPracticeScr::ShowSettings()
{
    PracticeTimer& timer = Timer();
    m_minLapBox->setText(QString::fromStdString(SecondsToString(timer.GetMinLap(), 0, true)));
    m_minRunGapEdit->setText(QString::fromStdString(SecondsToString(timer.GetMinRunGap(), 0, true)));
    m_bestRunBox->setText(QString::fromStdString(SecondsToString(static_cast<int>(timer.GetBestRun()), 0, true)));
    // A sort type that isn't in the list gives -1, which leaves the combo blank.
    m_sortByCombo->setCurrentIndex(m_sortByCombo->findData(static_cast<int>(timer.GetSortType())));
    m_lapBeepsCheck->setChecked(m_deps.settings->GetPracticeLapBeeps() != PracticeTimer::cLapBeepsOff);
    const std::string title = BestTitle(m_deps.settings->GetLapCntToAveForBestNLaps());
    m_carsGrid->SetCell(5, 0, title);
    m_carsGrid->SetCell(8, 0, title);
}

// Parses the box and hands the seconds to the timer. On success the boxes are rewritten from the
// timer, so the user sees the value in its standard form.
void TPracticeScr::ApplyRule(QLineEdit* box, PracticeRuleBox rule)
{
    try {
        const int seconds = ParsePracticeRule(rule, box->text().toStdString());
        PracticeTimer& timer = Timer();
        // The timer takes unsigned seconds. Without the limit, -1 would become 4294967295; with
        // it, a negative result becomes 0.
        const auto value = static_cast<uint32_t>(seconds < 0 ? 0 : seconds);
        if (rule == PracticeRuleBox::MinLap)
            timer.SetMinLap(value);
        else if (rule == PracticeRuleBox::BestRun)
            timer.SetBestRun(value);
        else
            timer.SetMinRunGap(value);
        ShowSettings();
    } catch (KVTException& e) {
        e.Show();
        // The old value is restored before the focus returns to the box, so the user starts again
        // from a rule that is in force.
        ShowSettings();
        FocusControl(box);
    }
}

void TPracticeScr::MinLapBoxExit()
{
    ApplyRule(m_minLapBox, PracticeRuleBox::MinLap);
}

void TPracticeScr::BestRunBoxExit()
{
    ApplyRule(m_bestRunBox, PracticeRuleBox::BestRun);
}

void TPracticeScr::MinRunGapEditExit()
{
    ApplyRule(m_minRunGapEdit, PracticeRuleBox::RunGap);
}

void TPracticeScr::SortByComboChange()
{
    if (m_sortByCombo->currentIndex() < 0)
        return;
    try {
        Timer().SetSortType(static_cast<uint8_t>(m_sortByCombo->currentData().toInt()));
        // The order changed without a passing, so no request would come from the display manager;
        // the grid is redrawn directly.
        RefreshGrid();
    } catch (KVTException& e) {
        e.Show();
        ShowSettings();
    }
}

void TPracticeScr::LapBeepsCheckClick()
{
    // Stores 0 for on. ShowSettings counts any value other than cLapBeepsOff as on.
    m_deps.settings->SetPracticeLapBeeps(m_lapBeepsCheck->isChecked() ? 0 : PracticeTimer::cLapBeepsOff);
}

// ---- Buttons ------------------------------------------------------------------------------

void TPracticeScr::StartBtnClick()
{
    // A local copy for the callback below to capture. The callback then holds the display manager
    // and not the screen, and still works if the timer calls it after the screen is gone.
    DisplayManager* displays = m_deps.displays;
    if (m_programDisplays)
        Timer().Start(OnPracticeLapOccurred);
    else
        Timer().Start([displays](uint32_t transponder) { displays->PostPracticeLap(transponder); });
    // Reached only if the timer started; an exception from Start leaves the buttons as they were.
    m_startBtn->setEnabled(false);
    m_stopBtn->setEnabled(true);
    // Practice is already running here, so a failure to announce it goes to the status messages
    // and doesn't undo the start.
    try {
        displays->PostPracticeStarted();
    } catch (KVTException& e) {
        StatusMessageHook::Post(e.GetMessage());
    }
}

void TPracticeScr::StopBtnClick()
{
    // The buttons change only after both calls return, so if either throws, Stop stays enabled and
    // can be pressed again.
    Timer().Stop();
    m_deps.displays->PostPracticeStopped();
    m_startBtn->setEnabled(true);
    m_stopBtn->setEnabled(false);
}

void TPracticeScr::ClearResultsBtnClick()
{
    MessageBoxRequest question{"Are you sure you want to delete all practice results?", "Confirm",
                               MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES};
    if (ShowMessageBox(question) == IDYES)
        Timer().ClearAll();
}

void TPracticeScr::DockDriverFastestLapBtnClick()
{
    // Row 0 is the heading, and a negative row means nothing is current.
    const int row = m_carsGrid->Row();
    if (row <= 0)
        return;
    const auto transponder = static_cast<uint32_t>(m_carsGrid->Data().Object(0, row));
    if (transponder == 0)
        return;
    // Used in the question when the timer has no data for the transponder, for instance if the
    // results were cleared after the grid was drawn.
    std::string name = "Unknown Transponder";
    DriverPracticeData entry;
    if (Timer().GetDriverData(transponder, entry)) {
        char text[DriverPracticeData::cNameTextSize];
        entry.GetName(text);
        name = text;
    }
    MessageBoxRequest question{"Dock best lap for " + name + "?", "Confirm", MessageBoxIcon::Question,
                               MessageBoxButtons::YesNo, IDYES};
    if (ShowMessageBox(question) != IDYES)
        return;
    // Uses the transponder read before the question was asked, so a redraw that reorders the rows
    // meanwhile can't change whose lap is docked.
    Timer().DockBestLap(transponder);
    // Shows the changed laps at once and makes this driver the selected one.
    ShowDriverLaps(transponder);
}

void TPracticeScr::PrintBtnClick()
{
    TPracticeResultsPrintDlg& printDlg = PROGRAM_DIALOG(PracticeResultsPrintDlg);
    if (ExecModal(printDlg) != mrOk)
        return;
    const OutputDestination printer(ePrinterOutput, nullptr, 1);
    // The summary needs no selection. The driver's laps are those of the selected transponder,
    // which is the driver shown in the lower grid.
    if (!printDlg.DriverLaps()) {
        Timer().PrintSummary(printer);
    } else if (m_selectedTransponder != 0) {
        Timer().PrintDriverLaps(printer, m_selectedTransponder);
    } else {
        ShowMessageBox({"Select a driver first", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
    }
}

void TPracticeScr::CopyDriverLapsToClipboardClick()
{
    // Copies what the grid shows at this moment, without asking the timer again.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(PracticeLapTimesText(m_lapsGrid->Data())));
}

void TPracticeScr::CarsGridSelectCell(int row)
{
    if (row <= 0)
        return;
    const auto transponder = static_cast<uint32_t>(m_carsGrid->Data().Object(0, row));
    // ShowLaps changes the selection only for a transponder other than 0, so it has to be cleared
    // here.
    if (transponder == 0)
        m_selectedTransponder = 0; // an empty row shows, and prints, nobody
    ShowDriverLaps(transponder);
}

// ---- Requests and redraws -----------------------------------------------------------------

void TPracticeScr::DriverPassed(uint32_t transponder)
{
    SetPassed(*m_link, transponder);
    PostRefresh(*m_link);
}

void TPracticeScr::RequestRefresh()
{
    PostRefresh(*m_link);
}

void TPracticeScr::RequestClear()
{
    PostToScreen(*m_link, &TPracticeScr::ClearGrid);
}

// Redraws the whole drivers grid from a sorted copy of the timer's data. Positions can change with
// each passing, so each used row is written afresh, including its transponder and colour.
void TPracticeScr::RefreshGrid()
{
    CheckGuiThread();
    try {
        std::vector<DriverPracticeData> table;
        Timer().GetSortedTable(table);
        const uint32_t passed = GetPassed(*m_link);
        // Capped because the count is passed as one byte: 300 would otherwise wrap round to 44.
        const uint8_t lapCount =
            static_cast<uint8_t>(std::min<int>(m_deps.settings->GetLapCntToAveForBestNLaps(), 255));
        const uint32_t runGap = Timer().GetMinRunGap();
        KvtGridData& data = m_carsGrid->Data();
        // The grid grows here but never shrinks. With 12 drivers and the 11 starting rows it goes
        // to 13, and the new rows 11 and 12 get their position numbers.
        if (data.RowCount() < static_cast<int>(table.size()) + 1) {
            const int first = data.RowCount();
            data.SetRowCount(static_cast<int>(table.size()) + 1);
            for (int row = first; row < data.RowCount(); ++row)
                data.SetCell(0, row, Number(row));
        }
        // Stays 0, the heading's row, when the selected driver isn't in the table; the current row
        // is then left where it is.
        int selectedRow = 0;
        for (size_t i = 0; i < table.size(); ++i) {
            const DriverPracticeData& entry = table[i];
            const int row = static_cast<int>(i) + 1;
            char text[DriverPracticeData::cNameTextSize];
            entry.GetName(text);
            std::string name = text;
            // Only the latest driver to pass is marked. The name is rebuilt at each redraw, so the
            // mark disappears from the previous one.
            const bool isPassed = entry.GetTransponder() == passed;
            if (isPassed)
                name += cPassedMark;
            // Has to be written along with the texts, or a click on the row after a new sort would
            // pick the driver who stood there before.
            data.SetObject(0, row, static_cast<intptr_t>(entry.GetTransponder()));
            data.SetCell(cNameCol, row, name);
            data.SetCell(2, row, Number(entry.GetLapCount()));
            data.SetCell(3, row, PracticeTimeText(entry.GetLastLapTime()));
            char result[64];
            entry.FormatLastRun(result);
            data.SetCell(4, row, result);
            data.SetCell(5, row, PracticeTimeText(entry.GetLastRunBestNAverage(lapCount)));
            data.SetCell(6, row, PracticeTimeText(entry.GetLastRunBestLap()));
            entry.FormatBestRun(result);
            data.SetCell(7, row, result);
            data.SetCell(8, row, PracticeTimeText(entry.GetBestRunAverage(lapCount, runGap)));
            data.SetCell(9, row, PracticeTimeText(entry.GetFastestLap()));
            SetStrengthGauge(data, cStrengthCol, row, entry.GetSignalStrength());
            // The normal colour is set explicitly too, because the row may still be blue from an
            // earlier passing.
            data.SetRowFontColor(row, isPassed ? cBlue : clWindowText);
            if (m_selectedTransponder != 0 && entry.GetTransponder() == m_selectedTransponder)
                selectedRow = row;
        }
        m_carsGrid->Refresh();
        if (selectedRow) {
            // The current row follows the selected driver, so Dock Best Lap docks the driver shown.
            QSignalBlocker blocker(m_carsGrid->selectionModel());
            // With the selection model's signals blocked, this move doesn't reach
            // CarsGridSelectCell, which would draw the laps again at each refresh.
            m_carsGrid->SetCurrentCell(0, selectedRow);
            m_carsGrid->HighlightRow(selectedRow);
        }
    } catch (KVTException&) {
        // The next request draws again.
    }
}

// Skips passings of other drivers, whose laps aren't on show. When nobody has passed and nobody is
// selected, both values are 0 and the laps grid is simply emptied.
void TPracticeScr::RefreshSelectedDriver()
{
    CheckGuiThread();
    if (GetPassed(*m_link) == m_selectedTransponder)
        ShowDriverLaps(m_selectedTransponder);
}

int TPracticeScr::VisibleLapRows() const
{
    // Rows as drawn: the grid scales its rows to the program's font.
    const int rows = m_lapsGrid->viewport()->height() / m_lapsGrid->verticalHeader()->defaultSectionSize();
    // The division drops a row that is only partly visible: 100 pixels with rows of 17 give 5. At
    // least 1 is returned, so a viewport lower than one row still gets a data row.
    return std::max(rows, 1);
}

// Sets the number of rows below the heading and wipes them. The colour is reset as well, since a
// fastest lap drawn earlier would leave its cells green.
void TPracticeScr::EmptyLapsGrid(int dataRows)
{
    KvtGridData& data = m_lapsGrid->Data();
    data.SetRowCount(dataRows + 1);
    for (int row = 1; row < data.RowCount(); ++row) {
        data.ClearRow(row);
        data.SetRowFontColor(row, clWindowText);
    }
    m_lapsGrid->Refresh();
}

// The entry for selections and posted redraws, with the thread check. FrameResize goes straight to
// ShowLaps.
void TPracticeScr::ShowDriverLaps(uint32_t transponder)
{
    CheckGuiThread();
    ShowLaps(transponder);
}

bool TPracticeScr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_lapsGrid->viewport() && event->type() == QEvent::Resize)
        FrameResize();
    // The resize is only observed; the event goes on to the base class and the viewport handles it
    // as usual.
    return TKVTBaseScr::eventFilter(watched, event);
}

void TPracticeScr::FrameResize()
{
    // The laps grid fills the screen's height through the layout; its rows follow what it shows.
    ShowLaps(m_selectedTransponder);
}

// Draws one driver's laps and makes that driver the selected one. A transponder of 0 empties the
// label and the grid but leaves the selection alone, so callers that mean to deselect clear it
// themselves.
void TPracticeScr::ShowLaps(uint32_t transponder)
{
    try {
        if (transponder == 0) {
            m_driverDetailsLabel->clear();
            EmptyLapsGrid(VisibleLapRows());
            return;
        }
        // Set before the timer is asked, so a driver it has no data for is still selected and
        // appears once laps arrive.
        m_selectedTransponder = transponder;
        DriverPracticeData entry;
        const bool known = Timer().GetDriverData(transponder, entry);
        // Filled with zeros so that an unknown driver gives an empty label.
        char text[DriverPracticeData::cNameTextSize] = {};
        if (known)
            entry.GetNameAndTransponder(text);
        m_driverDetailsLabel->setText(FromWindows1252(text));
        const std::vector<uint32_t>& laps = entry.GetLapTimes();
        // The same row count sizes the grid and places the laps below. If the two differed, a lap
        // could land in a row that doesn't exist.
        const int rows = PracticeLapRows(static_cast<int>(laps.size()), VisibleLapRows());
        EmptyLapsGrid(rows);
        KvtGridData& data = m_lapsGrid->Data();
        for (size_t i = 0; i < laps.size(); ++i) {
            const int lap = static_cast<int>(i) + 1;
            const PracticeLapCell cell = GetPracticeLapCell(lap, rows);
            data.SetCell(cell.lapCol, cell.row, Number(lap));
            data.SetCell(cell.lapCol + 1, cell.row, PracticeTimeText(laps[i]));
            // Compared by time, so if two laps tie for the fastest, both are green.
            const TColor colour = laps[i] == entry.GetFastestLap() ? cGreen : clWindowText;
            data.SetFontColor(cell.lapCol, cell.row, colour);
            data.SetFontColor(cell.lapCol + 1, cell.row, colour);
        }
        m_lapsGrid->Refresh();
    } catch (KVTException&) {
        // The next request draws again.
    }
}

// Returns the screen to its empty state but keeps the rows it has grown. Column 0 keeps its
// position numbers, which is why the columns are cleared from 1.
void TPracticeScr::ClearGrid()
{
    CheckGuiThread();
    // Both transponders are forgotten before the grid is wiped, so a later refresh neither marks
    // nor reselects a driver from before the clear.
    SetPassed(*m_link, 0);
    m_selectedTransponder = 0;
    KvtGridData& data = m_carsGrid->Data();
    for (int row = 1; row < data.RowCount(); ++row) {
        for (int col = 1; col < cCarsCols; ++col)
            data.SetCell(col, row, "");
        data.RemoveBarchart(cStrengthCol, row);
        // Marks the row as empty, so that clicking it shows nobody and Dock Best Lap does nothing
        // on it.
        data.SetObject(0, row, 0);
        data.SetRowFontColor(row, clWindowText);
    }
    data.ClearHighlightedRow();
    m_carsGrid->Refresh();
    ShowDriverLaps(0);
}
