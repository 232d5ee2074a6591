/*
 * Runs a transponder test and shows the passings the timing hardware reports in a grid of cells,
 * with signal strength and battery state. Start connects TestHitCallback and then starts the
 * hardware; a passing is stored under the dialog mutex, posted to the GUI thread and answered with
 * a beep. There AddHit chooses row and column, adding a column when needed, and fills the cell.
 * Widgets and m_columns belong to the GUI thread, while g_dialog and m_lastHit are shared and need
 * the mutex. Stopping, closing or destroying the dialog ends the test.
 */
#include "Forms/TestAMBForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DebugLog.h"
#include "Debugging/Mutex.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Timing/AudioOut.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TTestAMBDlg* TestAMBDlg = nullptr;

namespace {
constexpr uint8_t cClient = TimingHardwareControllerClient_TestDialog;

// A cell is 116 x 42 in the dialog font; scaled to the program's so its texts fit. The gap
// between cells stays 2 pixels.
int CellWidth()
{
    return ScaleX(116);
}
int CellHeight()
{
    return ScaleY(42);
}
constexpr int cCellGap = 2;

// The status texts the dialog shows; the status box is as wide as their longest word in bold.
const char* const cStatusTexts[] = {"Swipe Transponders Now", "Click 'Start' To Begin", "\nDone\n"};

// The dialog that passings reach, set while a dialog exists, and its last passing: both under
// "TestAMBDlgMutex", which outlives every dialog so that a passing in flight on the port thread
// is done before a dialog goes.
TTestAMBDlg* g_dialog = nullptr;
// Created on first use and not deleted here, so the callback can lock it even when no dialog
// exists.
Mutex* DialogMutex()
{
    static Mutex* mutex = NewMutex("TestAMBDlgMutex", true);
    return mutex;
}

// The cells and columns have no lock of their own; keeping them on the GUI thread is what protects
// them. The check also fails while pVisualThread is not set.
void CheckGuiThread()
{
    KVT_ASSERT(pVisualThread && pVisualThread->AmOnVisualThread());
}

// Position and width are unscaled design units, scaled here with a fixed height of 16. Vertical
// centring is added, so callers pass only the horizontal alignment.
QLabel* MakeLabel(QWidget* owner, const char* name, const char* text, bool bold, Qt::Alignment alignment, int left,
                  int top, int width)
{
    auto* label = new QLabel(text, owner);
    label->setObjectName(name);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(ScaleX(left), ScaleY(top), ScaleX(width), ScaleY(16));
    return label;
}
} // namespace

// Until a hit arrives the cell carries its row number in place of a transponder number. The bar's
// range and value are only starting values, which ShowEmpty and ShowHit replace.
TTransponderFrame::TTransponderFrame(QWidget* owner, uint32_t rowNumber) : QFrame(owner), m_transponder(rowNumber)
{
    setObjectName("TransponderFrame");
    setFrameShape(QFrame::StyledPanel);
    setFixedSize(CellWidth(), CellHeight());
    m_strength = new QProgressBar(this);
    m_strength->setObjectName("TrStrengthBar");
    m_strength->setOrientation(Qt::Vertical);
    m_strength->setTextVisible(false);
    m_strength->setToolTip("Transponder Strength");
    m_strength->setRange(0, 50);
    m_strength->setValue(25);
    m_strength->setGeometry(ScaleX(3), ScaleY(3), ScaleX(14), ScaleY(36));
    m_noLabel = MakeLabel(this, "TrNoLabel", "No:", true, Qt::AlignLeft, 22, 4, 30);
    m_noValue = MakeLabel(this, "TrNoValue", "8888888", false, Qt::AlignRight, 52, 4, 60);
    m_batteryLabel = MakeLabel(this, "BatteryLabel", "Battery:", true, Qt::AlignLeft, 22, 22, 58);
    m_batteryValue = MakeLabel(this, "BatteryValue", "???", false, Qt::AlignRight, 80, 22, 32);
    m_noValue->setText(QString::number(rowNumber));
}

// Only greys the cell out. The used mark and the transponder number stay, so this is meant for new
// cells; a used grid is emptied by deleting its cells in ResetCells.
void TTransponderFrame::ShowEmpty()
{
    CheckGuiThread();
    m_strength->setValue(0);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_strength, m_noLabel, m_noValue, m_batteryLabel, m_batteryValue})
        control->setEnabled(false);
}

void TTransponderFrame::ShowHit(uint32_t transponder, uint8_t strength, uint8_t battery)
{
    CheckGuiThread();
    // Everything is enabled first because an earlier hit with an unknown battery state may have
    // left the battery labels greyed.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_strength, m_noLabel, m_noValue, m_batteryLabel, m_batteryValue})
        control->setEnabled(true);
    m_strength->setValue(0);
    m_used = true;
    m_transponder = transponder;
    m_noValue->setText(QString::number(transponder));
    m_strength->setRange(0, 100);
    m_strength->setValue(std::min<int>(strength, 100));
    // The battery label keeps the window text colour of the frame.
    QPalette palette = m_batteryLabel->palette();
    // 0 reads as Okay in green and 1 as Low in red; any other value counts as unknown and greys
    // both battery labels.
    if (battery == 0 || battery == 1) {
        m_batteryValue->setText(battery == 1 ? "Low" : "Okay");
        palette.setColor(QPalette::WindowText, battery == 1 ? Qt::red : Qt::darkGreen);
    } else {
        m_batteryValue->setText("???");
        m_batteryLabel->setEnabled(false);
        m_batteryValue->setEnabled(false);
    }
    // Set in the unknown case too, where the palette is still the label's own, so a red or green
    // from an earlier hit does not remain.
    m_batteryValue->setPalette(palette);
}

// A null hardware pointer or an empty sound function selects the program's shared controller or
// audio output; passing them in lets a caller use others.
TTestAMBDlg::TTestAMBDlg(QWidget* owner, TimingHardwareController* hardware, std::function<void(uint8_t)> playSound)
    : QDialog(owner), m_hardware(hardware ? *hardware : TimingHardwareController::Get()),
      m_playSound(playSound ? std::move(playSound) : [](uint8_t kind) { AudioOut::Get().Play(kind); }),
      m_pMutex(DialogMutex())
{
    setObjectName("TestAMBDlg");
    setWindowTitle("Test Transponders");
    setMaximumHeight(ScaleY(485));
    setMinimumWidth(ScaleX(226));
    auto* layout = new QHBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel1");
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* statusBox = new QGroupBox(panel);
    statusBox->setObjectName("StatusBox");
    auto* statusLayout = new QVBoxLayout(statusBox);
    m_statusLabel = new QLabel("Swipe Transponders Now", statusBox);
    m_statusLabel->setObjectName("StatusLabel");
    QFont bold = m_statusLabel->font();
    bold.setBold(true);
    m_statusLabel->setFont(bold);
    m_statusLabel->setStyleSheet("color: red;");
    m_statusLabel->setAlignment(Qt::AlignCenter);
    m_statusLabel->setWordWrap(true);
    // Word-wrapped, the texts break between words only: the box is as wide as the longest word
    // (the panel's design width at least) and tall enough for the longest text's lines.
    const QFontMetrics metrics(bold);
    // Four margins come off the panel's width: left and right of the panel's layout and of the
    // status box's layout inside it.
    int widest = ScaleX(104) - 4 * style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    for (const char* text : cStatusTexts)
        for (const QString& word : QString(text).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts))
            widest = std::max(widest, metrics.horizontalAdvance(word) + 2);
    m_statusLabel->setMinimumWidth(widest);
    m_statusLabel->setMinimumHeight(std::max(ScaleY(80), 4 * metrics.lineSpacing()));
    statusLayout->addWidget(m_statusLabel);
    m_startBtn = new QPushButton("Start", panel);
    m_startBtn->setObjectName("StartBtn");
    m_startBtn->setDefault(true);
    m_stopBtn = new QPushButton("Stop", panel);
    m_stopBtn->setObjectName("StopBtn");
    m_stopBtn->setEnabled(false);
    m_stopBtn->setAutoDefault(false);
    auto* clearBtn = new QPushButton("Clear", panel);
    clearBtn->setObjectName("ClearBtn");
    clearBtn->setAutoDefault(false);
    panelLayout->addWidget(statusBox);
    panelLayout->addWidget(m_startBtn);
    panelLayout->addWidget(m_stopBtn);
    panelLayout->addWidget(clearBtn);
    panelLayout->addStretch(1);
    layout->addWidget(panel);
    // The cells' panel scrolls where the screen has no room for every column (or, in a large
    // font, for ten rows); the dialog grows with its columns up to the screen's width.
    m_trScroll = new QScrollArea(this);
    m_trScroll->setObjectName("TrScrollBox");
    m_trScroll->setFrameShape(QFrame::NoFrame);
    // The panel keeps the size AddColumn gives it; a resizable one would be fitted to the viewport
    // instead.
    m_trScroll->setWidgetResizable(false);
    m_trPanel = new QWidget;
    m_trPanel->setObjectName("TrPanel");
    // Room for one column with a gap on both sides: unscaled, 2 + 116 + 2 = 120, the same width
    // AddColumn reaches after its first column.
    m_trPanel->resize(cCellGap + CellWidth() + cCellGap, cCellGap + (CellHeight() + cCellGap) * cTestRows);
    m_trScroll->setWidget(m_trPanel);
    m_trScroll->setMinimumWidth(m_trPanel->width());
    m_trScroll->setMinimumHeight(std::min(m_trPanel->height(), ScaleY(485) - 2 * layout->contentsMargins().top()));
    layout->addWidget(m_trScroll, 1);
    connect(m_startBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
    connect(m_stopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    // Start and Stop call Guarded themselves; ClearBtnClick does not, so it is wrapped here.
    connect(clearBtn, &QPushButton::clicked, this, [this] { Guarded([this] { ClearBtnClick(); }); });
    // Registered last, so a passing on the port thread cannot reach a dialog whose members are
    // still being set up.
    MutexLock lock(m_pMutex);
    g_dialog = this;
}

// Unregisters before anything is torn down: taking the mutex waits for a passing that is just
// being stored, and later ones no longer find this dialog. The lock is released before FormClose,
// so the hardware is not stopped with it held.
TTestAMBDlg::~TTestAMBDlg()
{
    {
        MutexLock lock(m_pMutex);
        // A dialog made later may have taken the place over, and its registration must stay.
        if (g_dialog == this)
            g_dialog = nullptr;
    }
    if (m_started)
        FormClose();
}

// Deletes all cells and starts again with one empty column. The pointers in m_columns are dangling
// until clear() runs, so nothing may use the columns in between.
void TTestAMBDlg::ResetCells()
{
    CheckGuiThread();
    m_nextColumnLeft = cCellGap;
    for (auto& column : m_columns)
        for (TTransponderFrame* cell : column) {
            cell->setParent(nullptr);
            delete cell;
        }
    m_columns.clear();
    // One column again: the dialog goes back to its first width.
    if (isVisible())
        resize(minimumSizeHint().width(), height());
    AddColumn();
}

void TTestAMBDlg::AddColumn()
{
    std::vector<TTransponderFrame*> column;
    for (int row = 0; row < cTestRows; ++row) {
        auto* cell = new TTransponderFrame(m_trPanel, static_cast<uint32_t>(row + 1));
        cell->move(m_nextColumnLeft, cCellGap + (CellHeight() + cCellGap) * row);
        cell->ShowEmpty();
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        cell->show();
        column.push_back(cell);
    }
    m_columns.push_back(std::move(column));
    // The next column's left edge is also the panel's new width, because it includes the gap on
    // the right. Unscaled, the second column starts at 2 + 116 + 2 = 120.
    m_nextColumnLeft += CellWidth() + cCellGap;
    m_trPanel->resize(m_nextColumnLeft, m_trPanel->height());
    FitColumns();
}

// Only ever widens the dialog; ResetCells makes it narrow again. The wanted width is everything
// around the viewport plus the whole panel: a dialog 300 wide with a viewport of 120 and a panel
// of 238 wants 300 - 120 + 238 = 418.
void TTestAMBDlg::FitColumns()
{
    if (!isVisible())
        return;
    // The width the dialog needs to show every column, without a scroll bar, bounded by the
    // screen; beyond that the panel scrolls.
    int wanted = width() - m_trScroll->viewport()->width() + m_trPanel->width();
    if (const QScreen* shown = screen()) {
        const QRect available = shown->availableGeometry();
        // The window frame's borders are taken off, since wanted is the width inside the frame.
        wanted = std::min(wanted, available.width() - (frameGeometry().width() - width()));
        if (wanted > width()) {
            QRect frame = frameGeometry();
            frame.setWidth(frame.width() + wanted - width());
            // Kept on the screen: a dialog grown past its right edge moves left.
            if (frame.right() > available.right())
                move(pos() - QPoint(frame.right() - available.right(), 0));
        }
    }
    if (wanted > width())
        resize(wanted, height());
}

// Called by the hardware for each passing, possibly off the GUI thread, so it touches no widgets.
// It copies the sound function under the lock and calls it after release: the beep does not hold
// up other users of the mutex, and the copy stays valid if the dialog goes meanwhile.
void TTestAMBDlg::TestHitCallback(uint8_t source, int32_t transponder, uint32_t time, uint16_t flags)
{
    std::function<void(uint8_t)> playSound;
    {
        MutexLock lock(DialogMutex());
        if (TTestAMBDlg* dialog = g_dialog) {
            playSound = dialog->m_playSound;
            if (pVisualThread) {
                dialog->m_lastHit = {source, static_cast<uint32_t>(transponder), time, flags};
                // Runs only while the same dialog is still there: it is destroyed on the GUI thread.
                pVisualThread->Post([dialog] {
                    // The check has its own lock scope, which ends before AddHit takes the mutex
                    // itself.
                    bool current;
                    {
                        MutexLock check(DialogMutex());
                        current = g_dialog == dialog;
                    }
                    if (current)
                        dialog->AddHit();
                });
            }
        }
    }
    if (playSound)
        playSound(SoundKind_LapBeep);
    else
        AudioOut::Get().Play(SoundKind_LapBeep);
}

void TTestAMBDlg::AddHit()
{
    CheckGuiThread();
    TestHit hit;
    {
        MutexLock lock(m_pMutex);
        hit = m_lastHit;
    }
    int row = TestHitRow(hit.transponder);
    DebugLog("&&& TestAMBDlg::AddHit. Transponder %i. Hit time %i", static_cast<int>(hit.transponder),
             static_cast<int>(hit.time));
    std::vector<TestColumnState> states;
    for (const auto& column : m_columns) {
        TestColumnState state;
        for (int i = 0; i < cTestRows; ++i)
            state[i] = {column[i]->IsUsed(), column[i]->Transponder()};
        states.push_back(state);
    }
    // The row depends on the transponder number alone; the column is then searched using what each
    // cell already holds.
    size_t column = FindTestColumn(states, row, hit.transponder);
    // An index equal to the column count asks for a new column. With two columns, index 2 is valid
    // once AddColumn has appended the third.
    if (column == m_columns.size())
        AddColumn();
    // The low byte of the flags is the strength and the high byte the battery state: 0x0150 gives
    // strength 80 and battery 1, shown as Low.
    m_columns[column][row]->ShowHit(hit.transponder, static_cast<uint8_t>(hit.flags & 0xFF),
                                    static_cast<uint8_t>((hit.flags >> 8) & 0xFF));
}

void TTestAMBDlg::StartBtnClick()
{
    CheckGuiThread();
    if (m_started)
        return;
    Guarded([this] {
        ResetCells();
        // Connected before starting, so the first passing already has a callback. If Start fails
        // the connection is taken back and m_started stays false, leaving the dialog ready for
        // another try.
        m_hardware.Connect(cClient, &TTestAMBDlg::TestHitCallback);
        try {
            m_hardware.Start(cClient);
        } catch (KVTException&) {
            m_hardware.Disconnect(cClient);
            throw;
        }
        m_started = true;
        m_startBtn->setEnabled(false);
        m_stopBtn->setEnabled(true);
        m_statusLabel->setText("Swipe Transponders Now");
    });
}

void TTestAMBDlg::StopBtnClick()
{
    CheckGuiThread();
    if (!m_started)
        return;
    Guarded([this] {
        // The reverse of starting. m_started is cleared only after both calls succeed, so after an
        // exception the test still counts as running and closing the dialog tries again. The cells
        // stay filled for reading.
        m_hardware.Stop(cClient);
        m_hardware.Disconnect(cClient);
        m_started = false;
        m_startBtn->setEnabled(true);
        m_stopBtn->setEnabled(false);
        m_statusLabel->setText("\nDone\n");
    });
}

void TTestAMBDlg::ClearBtnClick()
{
    // Leaves the hardware alone, so a running test goes on filling the emptied grid.
    ResetCells();
}

void TTestAMBDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs after the dialog has become visible, which ResetCells and FitColumns need before they
// change its width.
void TTestAMBDlg::FormShow()
{
    ResetCells();
    m_statusLabel->setText("Click 'Start' To Begin");
}

// May be called repeatedly: m_started is cleared first, so later calls return at once. Stop and
// Disconnect are caught separately, so a failed stop does not prevent the disconnect and no
// KVTException leaves the destructor.
void TTestAMBDlg::FormClose()
{
    if (!m_started)
        return;
    m_started = false;
    m_startBtn->setEnabled(true);
    m_stopBtn->setEnabled(false);
    try {
        m_hardware.Stop(cClient);
    } catch (KVTException&) {
    }
    try {
        m_hardware.Disconnect(cClient);
    } catch (KVTException&) {
    }
}

void TTestAMBDlg::closeEvent(QCloseEvent* event)
{
    // QDialog's own closeEvent calls reject(), whose FormClose then finds the test already ended.
    FormClose();
    QDialog::closeEvent(event);
}

// Esc and the window's close button both end the test.
void TTestAMBDlg::reject()
{
    FormClose();
    QDialog::reject();
}
