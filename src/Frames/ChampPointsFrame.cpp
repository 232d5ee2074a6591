/*
 * Shows one ChampTable at a time and writes typed points back to it. The class and formula boxes
 * lead through OnTableSelect to GetSelectedTable and Fill, which sorts the drivers and writes a
 * row for each. The grid's cell callback and the editor forwarder both end in
 * PointsGridSetEditText, which stores the points and sets m_edited; PointsGridSelectCell then
 * refills the standings when another row becomes current. The member number kept as the object of
 * column 1 ties a row to its driver, so edits and removals do not depend on the name or the sort
 * position. Filling, editing and printing must run on the visual thread.
 */
#include "Frames/ChampPointsFrame.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/PrintChampTablesForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Frames/ChampScreenRules.h"
#include "Frames/GridKeyHandler.h"
#include "Frames/MeetingScreenRules.h"
#include "Platform/MessageBoxService.h"

#include <QChildEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <cstdio>

namespace {
// Position, name, ability and counted points stand before the rounds, so the round with index n is
// in column 4 + n: column 6 is index 2, headed R3.
constexpr int cFixedCols = 4;

void AssertGuiThread()
{
    // A missing pVisualThread fails the check as well, instead of being dereferenced.
    AssertCheck(pVisualThread && pVisualThread->AmOnVisualThread(),
                "pVisualThread && pVisualThread->AmOnVisualThread()", "Frames\\ChampPointsFrame", __LINE__, "");
}

// At least as wide as the heading in the grid's font (the widths were measured for a smaller one).
void SetColumnWidth(TKVTStringGrid* grid, int col, int width)
{
    // The heading must already be in row 0, since its text is measured here. A heading 30 pixels
    // wide gets 42 even when the caller asks for 30.
    const QFontMetrics metrics(grid->font());
    grid->SetColWidth(col, std::max(width, metrics.horizontalAdvance(QString::fromStdString(grid->Cell(col, 0))) + 12));
}

void SetGridSize(TKVTStringGrid* grid, int cols, int rows)
{
    // Resizing rebuilds the view's model: done only when the size changes, so an edit in
    // progress and the current cell stay.
    if (grid->ColCount() != cols)
        grid->SetColCount(cols);
    if (grid->RowCount() != rows)
        grid->SetRowCount(rows);
}

// Hands every text change of the grid's cell editor to the frame.
class EditorTextForwarder : public QObject
{
public:
    // The grid becomes the parent and deletes this object, so the frame keeps no pointer to it.
    EditorTextForwarder(TKVTStringGrid* grid, std::function<void(const QString&)> handler)
        : QObject(grid), m_handler(std::move(handler))
    {
        // Item views create their cell editors as children of the viewport, so the viewport is
        // watched and not the grid itself.
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* edit = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child()))
                connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) { m_handler(text); });
        }
        // The filter only observes: the viewport still handles the event itself.
        return false;
    }

private:
    std::function<void(const QString&)> m_handler;
};
} // namespace

// The grid gets its size and headings before its callbacks and signals are connected, so no
// handler runs on a half-built frame. The standings themselves are filled later, when the screen
// is activated.
TChampPointsScr::TChampPointsScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ChampPointsScr");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_classLabel = new QLabel("Class:", this);
    m_classLabel->setObjectName("Label0");
    m_classBox = new QComboBox(this);
    m_classBox->setObjectName("ClassBox");
    m_classBox->setMaxVisibleItems(20);
    m_classBox->setMinimumWidth(150);
    m_formulaLabel = new QLabel("Formula:", this);
    m_formulaLabel->setObjectName("Label1");
    m_formulaBox = new QComboBox(this);
    m_formulaBox->setObjectName("FormulaBox");
    // "Overall" must stay at index 0 and F1 at index 1, because GetSelectedTable takes the index
    // less 1 as the formula number.
    m_formulaBox->addItem("Overall");
    for (int formula = 1; formula <= cMaxChampFormulas; ++formula)
        m_formulaBox->addItem("F" + QString::number(formula));
    m_formulaBox->setCurrentIndex(-1);
    m_orderByRoundCheck = new QRadioButton("Order By Round Number", this);
    m_orderByRoundCheck->setObjectName("OrderByRoundCheck");
    m_orderByRoundCheck->setToolTip("Displays points ordered by round number");
    m_orderByRoundCheck->setChecked(true);
    m_orderByPointsCheck = new QRadioButton("Order Best To Worst", this);
    m_orderByPointsCheck->setObjectName("OrderByPointsCheck");
    m_orderByPointsCheck->setToolTip("Displays each drivers points ordered from best to worst");

    m_pointsGrid = new TKVTStringGrid(this, "PointsGrid");
    m_pointsGrid->SetFixedRows(1);
    // One round column and one row below the headings are the same minimum that Fill keeps when
    // there are no rounds or no drivers.
    m_pointsGrid->SetColCount(cFixedCols + 1);
    m_pointsGrid->SetRowCount(2);
    m_pointsGrid->SetFixedCols(cFixedCols);
    const char* headings[] = {"Pos", "Name", "%", "Best"};
    const int widths[] = {25, 120, 25, 40};
    for (int col = 0; col < cFixedCols; ++col) {
        m_pointsGrid->SetCell(col, 0, headings[col]);
        SetColumnWidth(m_pointsGrid, col, widths[col]);
    }
    m_pointsGrid->SetEditing(true);
    // Reads the order buttons and the championship's number of rounds, so it can only be called
    // once both buttons and the grid exist.
    RefreshHeadings();

    auto* top = new QHBoxLayout;
    top->addWidget(m_classLabel);
    top->addWidget(m_classBox);
    top->addSpacing(12);
    top->addWidget(m_formulaLabel);
    top->addWidget(m_formulaBox);
    top->addSpacing(24);
    top->addWidget(m_orderByRoundCheck);
    top->addWidget(m_orderByPointsCheck);
    top->addStretch();
    layout->addLayout(top, 0, 0);
    layout->addWidget(m_pointsGrid, 1, 0);
    layout->setRowStretch(1, 1);

    // QComboBox emits activated only for a choice by the user, so setting an index in code does
    // not fill the grid a second time.
    connect(m_classBox, &QComboBox::activated, this, [this] { Guarded([this] { OnTableSelect(); }); });
    connect(m_formulaBox, &QComboBox::activated, this, [this] { Guarded([this] { OnTableSelect(); }); });
    // Ordered by round, a column stands for a fixed round and its cell can be written back. Best
    // to worst, the column no longer tells which round the points came from, so editing is
    // switched off with that order.
    connect(m_orderByRoundCheck, &QRadioButton::clicked, this, [this] {
        Guarded([this] {
            m_pointsGrid->SetEditing(true);
            OnTableSelect();
        });
    });
    // clicked comes from the pressed button alone, while toggled would come from both and fill the
    // grid twice for one change.
    connect(m_orderByPointsCheck, &QRadioButton::clicked, this, [this] {
        Guarded([this] {
            m_pointsGrid->SetEditing(false);
            OnTableSelect();
        });
    });
    m_pointsGrid->OnCellTextChanged = [this](int col, int row) {
        Guarded([&] { PointsGridSetEditText(col, row, m_pointsGrid->Cell(col, row)); });
    };
    new EditorTextForwarder(m_pointsGrid, [this](const QString& text) {
        Guarded([&] { PointsGridSetEditText(m_pointsGrid->Col(), m_pointsGrid->Row(), ToWindows1252(text)); });
    });
    // The view's row is turned into a grid row, in which the headings are row 0 and the first
    // driver is row 1. An invalid index means there is no current cell and does not count as
    // leaving a row.
    connect(m_pointsGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    Guarded([&] { PointsGridSelectCell(m_pointsGrid->ToGridRow(current.row())); });
            });
    SetGridKeyHandler(m_pointsGrid, [this](QKeyEvent* event) {
        if (!IsGridNumericKey(event, ""))
            return true;
        // Typing while ordered best to worst opens no editor: the official is told why.
        if (!m_pointsGrid->Data().Editing() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
            // While ordered best to worst the call returns after its message without reading the
            // text, so an empty one will do.
            Guarded([this] { PointsGridSetEditText(m_pointsGrid->Col(), m_pointsGrid->Row(), ""); });
            return true;
        }
        return false;
    });
}

TChampPointsScr::~TChampPointsScr()
{
    // The grid is a child widget and is deleted by the base class after this body has run. Its
    // callbacks capture this frame, so they are cleared first; a late change would otherwise call
    // into members already destroyed.
    m_pointsGrid->OnCellTextChanged = nullptr;
    SetGridKeyHandler(m_pointsGrid, nullptr);
}

bool TChampPointsScr::IsBestToWorst() const
{
    // Radio buttons with the same parent exclude each other, so one of them tells the order.
    return m_orderByPointsCheck->isChecked();
}

void TChampPointsScr::ActivateScreen()
{
    AssertGuiThread();
    // Class names and points can change while another screen is shown, so all is read again. This
    // also puts the choice back to the first named class and "Overall".
    LoadTables();
    if (isVisible() && m_classBox->isEnabled())
        FocusControl(m_classBox);
}

void TChampPointsScr::LoadTables()
{
    {
        // The blockers last until the closing brace, so clearing and refilling the boxes sends no
        // signals and the table is filled once, afterwards.
        QSignalBlocker classBlocker(m_classBox);
        QSignalBlocker formulaBlocker(m_formulaBox);
        m_classBox->clear();
        const Archive& archive = GetArchive();
        // Classes without a name are left out, so an entry's place is not its class number and the
        // number is stored as its data. With only classes 0 and 3 named, the second entry has
        // index 1 and data 3.
        for (uint8_t c = 0; c < cMaxChampClasses; ++c) {
            const char* name = archive.GetClassName(c);
            if (name && name[0])
                m_classBox->addItem(FromWindows1252(name), c);
        }
        m_classBox->setCurrentIndex(-1);
        m_formulaBox->setCurrentIndex(0);
        if (m_classBox->count() > 0)
            m_classBox->setCurrentIndex(0);
    }
    if (m_classBox->count() > 0)
        Fill(GetSelectedTable());
}

// The result points into the championship's own tables: the caller does not free it, and a change
// made through it changes the championship.
ChampTable* TChampPointsScr::GetSelectedTable()
{
    if (m_classBox->currentIndex() < 0)
        return nullptr;
    auto classIndex = static_cast<uint8_t>(m_classBox->currentData().toInt());
    Championship& championship = GetChampionship();
    // An index of -1, as the constructor leaves it, counts as "Overall" too. F3 has index 3 and
    // asks for formula 2.
    if (m_formulaBox->currentIndex() <= 0)
        return &championship.GetClassTable(classIndex);
    return &championship.GetFormulaTable(classIndex, static_cast<uint8_t>(m_formulaBox->currentIndex() - 1));
}

void TChampPointsScr::OnTableSelect()
{
    AssertGuiThread();
    Fill(GetSelectedTable());
}

void TChampPointsScr::Fill(ChampTable* table)
{
    AssertGuiThread();
    Championship& championship = GetChampionship();
    const uint8_t rounds = championship.GetNumberOfRounds();
    const uint8_t roundsToCount = championship.GetRoundsToCount();
    const uint8_t tieBreak = championship.GetTieBreak();
    std::vector<DriversPoints*> drivers;
    uint16_t maxPerRound = 0;
    // Without a table the driver list stays empty, which leaves the headings and one blank row.
    if (table) {
        maxPerRound = championship.GetMaxPointsPerRound(*table);
        table->GetSortedDrivers(drivers, roundsToCount, tieBreak);
    }
    // One row for the headings and one for each driver, but at least two: 12 drivers give 13 rows,
    // none gives 2.
    SetGridSize(m_pointsGrid, cFixedCols + GetPointsRoundColumns(rounds),
                std::max<int>(static_cast<int>(drivers.size()) + 1, 2));
    // Row 1 remains when there are no drivers, so it is blanked first; otherwise it would still
    // show the leader of the table shown before.
    for (int col = 0; col < m_pointsGrid->ColCount(); ++col)
        m_pointsGrid->SetCell(col, 1, "");
    // -1 means no member: editing and removing both refuse such a row, where an old number would
    // let them act on a driver who is not shown.
    m_pointsGrid->Data().SetObject(1, 1, -1);
    // The sorted order gives both the grid row and the position, so drivers with equal points
    // still get different positions.
    for (size_t i = 0; i < drivers.size(); ++i)
        FillRow(static_cast<int>(i) + 1, static_cast<int>(i) + 1, *drivers[i], roundsToCount, maxPerRound);
    RefreshHeadings();
    m_pointsGrid->viewport()->update();
}

void TChampPointsScr::FillRow(int row, int position, DriversPoints& driver, uint8_t roundsToCount, uint16_t maxPerRound)
{
    const int16_t number = driver.GetMemberNumber();
    const Archive& archive = GetArchive();
    std::string name = "???Deleted Member???";
    // The sign is tested before the cast, as -1 would become member 65535. A driver whose member
    // is gone from the archive keeps the row and points, so the entry can still be seen and
    // removed.
    if (number >= 0 && archive.MemberExists(static_cast<uint16_t>(number)))
        name = archive.GetMember(static_cast<uint16_t>(number)).GetName();
    const bool bestToWorst = IsBestToWorst();
    m_pointsGrid->SetCell(0, row, std::to_string(position));
    m_pointsGrid->SetCell(1, row, name);
    m_pointsGrid->Data().SetObject(1, row, number);
    m_pointsGrid->SetCell(2, row, std::to_string(driver.GetAbility(roundsToCount, maxPerRound)));
    m_pointsGrid->SetCell(3, row, std::to_string(driver.GetCountedPoints(roundsToCount)));
    const uint8_t rounds = GetChampionship().GetNumberOfRounds();
    // The same index means the round itself when ordered by round, and the place in the driver's
    // own ranking when ordered best to worst.
    for (uint8_t n = 0; n < rounds; ++n)
        m_pointsGrid->SetCell(cFixedCols + n, row, std::to_string(driver.GetPoints(n, bestToWorst)));
}

void TChampPointsScr::RefreshHeadings()
{
    // With no rounds there is still one column, headed R1 or B1.
    const int columns = GetPointsRoundColumns(GetChampionship().GetNumberOfRounds());
    SetGridSize(m_pointsGrid, cFixedCols + columns, m_pointsGrid->RowCount());
    const bool bestToWorst = IsBestToWorst();
    for (int n = 1; n <= columns; ++n) {
        m_pointsGrid->SetCell(cFixedCols + n - 1, 0, GetPointsHeading(bestToWorst, n));
        SetColumnWidth(m_pointsGrid, cFixedCols + n - 1, 30);
    }
    m_pointsGrid->model()->headerDataChanged(Qt::Horizontal, 0, m_pointsGrid->model()->columnCount() - 1);
}

void TChampPointsScr::PointsGridSetEditText(int col, int row, const std::string& text)
{
    AssertGuiThread();
    // Tested before the cell is looked at, so the message also appears for a cell that could not
    // be edited anyway.
    if (IsBestToWorst()) {
        ShowMessageBox({"Points must be ordered by round to allow editing.", "Information", MessageBoxIcon::Information,
                        MessageBoxButtons::Ok, IDOK});
        return;
    }
    // Without this test the same points would be stored twice for one edit. PointsGridSelectCell
    // clears the remembered cell, so the same text counts again after a move.
    if (col == m_lastEditCol && row == m_lastEditRow && text == m_lastEditText)
        return;
    m_lastEditCol = col;
    m_lastEditRow = row;
    m_lastEditText = text;
    ChampTable* table = GetSelectedTable();
    intptr_t member = m_pointsGrid->Data().Object(1, row);
    // Text that gives no number falls back to -1 and is refused below, which leaves the stored
    // points as they were.
    int points = ReadWholeNumber(text, -1);
    if (!table || row < 1 || member < 0 || col < cFixedCols || points < 0)
        return;
    // Points are limited before the cast: 70000 is stored as 65535, where the cast alone would
    // give 4464.
    GetChampionship().SetDriverPoints(static_cast<uint16_t>(member), static_cast<uint16_t>(std::min(points, 65535)),
                                      ClampToByte(col - cFixedCols), *table);
    // The standings are only marked as stale, because sorting now could move the row away while
    // the user is still typing in it.
    m_edited = true;
}

void TChampPointsScr::PointsGridSelectCell(int row)
{
    const int previous = m_lastRow;
    m_lastRow = row;
    m_lastEditCol = m_lastEditRow = -1;
    // Moving between rounds of the same driver does not sort. The flag is cleared before the
    // refill, so that a change of the current cell during it cannot start another one.
    if (row != previous && m_edited) {
        m_edited = false;
        OnTableSelect();
    }
}

void TChampPointsScr::InsertMember(uint16_t number)
{
    AssertGuiThread();
    ChampTable* table = GetSelectedTable();
    if (!table)
        return;
    table->InsertMember(number);
    // The grid is filled again before the selection, so that its last row is counted with the new
    // member included.
    OnTableSelect();
    m_pointsGrid->setFocus();
    SelectLastGridRow(m_pointsGrid);
}

void TChampPointsScr::RemoveSelectedMember()
{
    AssertGuiThread();
    const int row = m_pointsGrid->Row();
    // The heading row, or no row at all, gives -1 and ends the removal below.
    const intptr_t member = row >= 1 ? m_pointsGrid->Data().Object(1, row) : -1;
    ChampTable* table = GetSelectedTable();
    // The number comes from the grid, so the table itself is asked whether it has this member
    // before anything is removed.
    if (member < 0 || !table || !table->HasMember(static_cast<uint16_t>(member)))
        return;
    const Archive& archive = GetArchive();
    // A member no longer in the archive has no name to ask about, so the entry is removed without
    // a question.
    if (archive.MemberExists(static_cast<uint16_t>(member))) {
        char text[200] = {};
        // snprintf cuts a very long name to fit the buffer and still ends the text with a zero.
        std::snprintf(text, sizeof(text), "Are you sure you want to remove %s from this championship table?",
                      archive.GetMember(static_cast<uint16_t>(member)).GetName());
        if (ShowMessageBox({text, "Confirm", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDYES}) != IDYES)
            return;
    }
    table->RemoveMember(static_cast<uint16_t>(member));
    OnTableSelect();
}

void TChampPointsScr::Output(const OutputDestination& destination)
{
    AssertGuiThread();
    Championship& championship = GetChampionship();
    bool classTables = championship.HasClassTables();
    bool formulaTables = championship.HasFormulaTables();
    // The question is asked only when there is a real choice. With one kind of table the flags go
    // on as they are, and leaving the dialog without OK prints nothing.
    if (classTables && formulaTables) {
        TPrintChampTablesDlg& tablesDlg = PROGRAM_DIALOG(PrintChampTablesDlg);
        ExecModal(tablesDlg);
        if (!tablesDlg.IsOk())
            return;
        classTables = tablesDlg.IncludeClassTables();
        formulaTables = tablesDlg.IncludeFormulaTables();
    }
    // The order buttons decide the printed order as well, but the table selected on the screen
    // does not limit what is printed.
    championship.Print(destination, classTables, formulaTables, IsBestToWorst());
}

// EnableFrame and DisableFrame must cover the same controls: one handled only by DisableFrame
// would stay disabled.
void TChampPointsScr::EnableFrame()
{
    EnableControl(m_classBox);
    EnableControl(m_formulaBox);
    m_pointsGrid->Enable();
    for (QWidget* control : {static_cast<QWidget*>(m_orderByRoundCheck), static_cast<QWidget*>(m_orderByPointsCheck),
                             static_cast<QWidget*>(m_classLabel), static_cast<QWidget*>(m_formulaLabel)})
        control->setEnabled(true);
}

void TChampPointsScr::DisableFrame()
{
    DisableControl(m_classBox);
    DisableControl(m_formulaBox);
    m_pointsGrid->Disable();
    for (QWidget* control : {static_cast<QWidget*>(m_orderByRoundCheck), static_cast<QWidget*>(m_orderByPointsCheck),
                             static_cast<QWidget*>(m_classLabel), static_cast<QWidget*>(m_formulaLabel)})
        control->setEnabled(false);
}
