/*
 * Shows the meeting's race table as an editable grid, with a second grid beside it listing the
 * drivers of the selected race. Typing, dropping and the space actions change the Meeting first
 * and write the grid cells afterwards, so a refused change can be undone by reading the Meeting
 * again. Grid positions count from 1 behind a heading row and column, while races and slots count
 * from 0, so race 0 slot 4 is column 1 row 5. A change of current cell leads to ShowCell, which
 * refreshes the side grid and reports the cell's member to the callback.
 */
#include "Frames/RaceTableFrame.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/TextCodec.h"
#include "Foundation/KVTException.h"
#include "Frames/DriversScreenRules.h"
#include "Frames/GridKeyHandler.h"
#include "Model/Meeting.h"
#include "Platform/MessageBoxService.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>

namespace {
constexpr int cRaces = 20;
constexpr int cSlots = 100;
constexpr uint8_t cNone = 255;
const char* const cMime = "application/x-zorvel-member";

QLabel* BoldLabel(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Returns 0, which the grid treats as an empty slot, for all text that is not a whole number from
// 1 to 65535. stoi throws on empty text and on overflow, hence the catch; comparing used with the
// length rejects a number with a tail, such as "12a".
uint16_t ToNumber(const std::string& text)
{
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        return used == text.size() && value > 0 && value < 65536 ? static_cast<uint16_t>(value) : 0;
    } catch (...) {
        return 0;
    }
}
} // namespace

TRaceTableScr::TRaceTableScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("RaceTableScr");
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BoldLabel("Label1", "Race Table:", this), 0, 0);
    m_raceLabel = BoldLabel("RaceLabel", "Race:", this);
    layout->addWidget(m_raceLabel, 0, 1);

    m_raceGrid = new TKVTStringGrid(this, "RaceGrid");
    // One extra column and row hold the headings: the slot numbers in column 0 and the race
    // numbers in row 0.
    m_raceGrid->SetColCount(cRaces + 1);
    m_raceGrid->SetRowCount(cSlots + 1);
    m_raceGrid->SetFixedCols(1);
    m_raceGrid->SetFixedRows(1);
    for (int col = 0; col <= cRaces; ++col)
        m_raceGrid->SetColWidth(col, 25);
    m_raceGrid->SetCell(0, 0, "Car");
    for (int col = 1; col <= cRaces; ++col)
        m_raceGrid->SetCell(col, 0, std::to_string(col));
    for (int row = 1; row <= cSlots; ++row)
        m_raceGrid->SetCell(0, row, std::to_string(row));
    m_raceGrid->SetEditing(true);
    // The side grid shares this grid's vertical position through the scroll connections below, so
    // this bar is hidden and the side grid's width leaves room for one.
    m_raceGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_raceGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Qt sends an item view's mouse and drop events to its viewport, so the filter has to sit
    // there and not on the grid itself.
    m_raceGrid->viewport()->installEventFilter(this);
    m_raceGrid->viewport()->setAcceptDrops(true);
    m_raceGrid->setAcceptDrops(true);
    layout->addWidget(m_raceGrid, 1, 0);

    m_infoGrid = new TKVTStringGrid(this, "InfoGrid");
    m_infoGrid->SetColCount(2);
    m_infoGrid->SetRowCount(cSlots + 1);
    m_infoGrid->SetFixedCols(0);
    m_infoGrid->SetFixedRows(1);
    m_infoGrid->SetRowSelect(true);
    m_infoGrid->Data().SetColor(0xF4FFEA);
    m_infoGrid->SetCell(0, 0, "Name");
    m_infoGrid->SetCell(1, 0, "Details");
    m_infoGrid->SetColWidth(0, 120);
    m_infoGrid->SetColWidth(1, 63);
    // Keeps the keyboard with the race grid; a press on this list is turned into a selection over
    // there.
    m_infoGrid->setFocusPolicy(Qt::NoFocus);
    m_infoGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_infoGrid->setFixedWidth(ScaleX(120) + ScaleX(63) + 2 + 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    layout->addWidget(m_infoGrid, 1, 1);
    layout->setColumnStretch(0, 1);

    auto* insert = new QAction("Insert Space", m_raceGrid);
    insert->setObjectName("InsertSpace1");
    insert->setShortcut(QKeySequence("Ctrl+F9"));
    auto* remove = new QAction("Delete Space", m_raceGrid);
    remove->setObjectName("DeleteSpace1");
    remove->setShortcut(QKeySequence("Ctrl+F10"));
    for (QAction* action : {insert, remove}) {
        // The keys work only while the focus is in the race grid or a child of it, such as an open
        // cell editor.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_raceGrid->addAction(action);
    }
    m_raceGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(insert, &QAction::triggered, this, [this] { Guarded([this] { InsertSpace1Click(); }); });
    connect(remove, &QAction::triggered, this, [this] { Guarded([this] { DeleteSpace1Click(); }); });

    // Sorts the grid's keys: those that are not numeric grid keys stop here, plain Enter moves on
    // to the next cell, and what remains goes on to the grid, noted as an edit if it types or
    // deletes something.
    SetGridKeyHandler(m_raceGrid, [this](QKeyEvent* event) {
        if (!IsGridNumericKey(event, nullptr))
            return true;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->modifiers()) {
            Guarded([this] { MoveToNextCell(); });
            return true;
        }
        // Only what was typed is committed: a cell opened and left untouched changes nothing.
        if (event->key() != Qt::Key_Escape && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            (!event->text().isEmpty() || event->key() == Qt::Key_Backspace)) {
            // The cell is remembered together with the flag, so a text change in another cell is
            // not taken for the end of this edit.
            m_editPending = true;
            m_editCol = m_raceGrid->Col();
            m_editRow = m_raceGrid->Row();
        }
        return false;
    });
    m_raceGrid->OnCellTextChanged = [this](int col, int row) {
        if (!m_editPending || col != m_editCol || row != m_editRow)
            return;
        // Cleared before the commit because CommitEdit writes cells itself; a text change coming
        // from that must not start a second commit.
        m_editPending = false;
        Guarded([&] { CommitEdit(col, row); });
    };
    connect(m_raceGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // The current index is invalid when the selection model has no current cell, and
                // then there is nothing to show.
                if (current.isValid())
                    Guarded([&] {
                        ShowCell(m_raceGrid->ToGridCol(current.column()), m_raceGrid->ToGridRow(current.row()));
                    });
            });
    // Both grids keep the same top row.
    connect(m_raceGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Setting one bar makes the other emit valueChanged in turn; the flag stops the two
        // handlers from answering each other.
        if (!m_syncingScroll) {
            m_syncingScroll = true;
            m_infoGrid->verticalScrollBar()->setValue(value);
            m_syncingScroll = false;
        }
    });
    connect(m_infoGrid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncingScroll) {
            m_syncingScroll = true;
            m_raceGrid->verticalScrollBar()->setValue(value);
            m_syncingScroll = false;
        }
    });
    connect(m_infoGrid, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        int row = m_infoGrid->ToGridRow(index.row());
        // Stays in the race already selected, or takes the first race if the current column is not
        // a race column.
        int col = m_raceGrid->Col() >= 1 ? m_raceGrid->Col() : 1;
        m_raceGrid->setFocus();
        m_raceGrid->SetCurrentCell(col, row);
    });
}

// The grids are child widgets and are destroyed only after this destructor has run, so the
// callbacks and the filter that point back to this object are detached first.
TRaceTableScr::~TRaceTableScr()
{
    m_raceGrid->OnCellTextChanged = nullptr;
    SetGridKeyHandler(m_raceGrid, nullptr);
    m_raceGrid->viewport()->removeEventFilter(this);
}

void TRaceTableScr::ActivateScreen()
{
    FillTable();
    // A hidden or disabled grid takes no focus; the table has been refilled by then in either
    // case.
    if (isVisible() && m_raceGrid->isEnabled()) {
        m_raceGrid->setFocus();
        ShowCell(1, 1);
        m_raceGrid->horizontalScrollBar()->setValue(0);
        m_raceGrid->verticalScrollBar()->setValue(0);
    }
}

void TRaceTableScr::DeactivateScreen()
{
    ClearGridSelection(m_raceGrid);
}

uint16_t TRaceTableScr::CellNumber(int col, int row) const
{
    return ToNumber(m_raceGrid->Cell(col, row));
}

// Writes the grid only and leaves the Meeting alone. 0 becomes an empty text, so CellNumber reads
// it back as 0.
void TRaceTableScr::SetCellNumber(int col, int row, uint16_t memberNo)
{
    m_raceGrid->SetCell(col, row, memberNo ? std::to_string(memberNo) : "");
}

// Puts the Meeting's value back over whatever was typed. If even reading it fails, the cell is
// left blank.
void TRaceTableScr::RestoreCell(uint8_t race, uint8_t slot)
{
    try {
        SetCellNumber(race + 1, slot + 1, GetMeeting().GetRaceTableCar(race, slot));
    } catch (KVTException&) {
        SetCellNumber(race + 1, slot + 1, 0);
    }
}

void TRaceTableScr::FillTable()
{
    const Meeting& meeting = GetMeeting();
    for (uint8_t race = 0; race < cRaces; ++race) {
        for (uint8_t slot = 0; slot < cSlots; ++slot)
            SetCellNumber(race + 1, slot + 1, meeting.GetRaceTableCar(race, slot));
    }
    m_raceGrid->SetCurrentCell(1, 1);
    // Called directly because Qt reports no change when cell 1,1 was already the current one, and
    // the side grid would then keep its old rows.
    ShowCell(1, 1);
}

void TRaceTableScr::ShowRace(uint8_t race)
{
    if (race == cNone)
        return;
    Meeting& meeting = GetMeeting();
    // A race that has already run in this meeting shows best runs, one still to run for the first
    // time shows abilities. In overall round 0 with current race 3, races 0 to 2 show best runs
    // and race 3 onwards abilities.
    bool bestRun = meeting.GetCurrentOverallRoundNo() != 0 || race < meeting.GetCurrentRaceNo();
    m_infoGrid->SetCell(1, 0, bestRun ? "Best Run" : "Ability");
    for (uint8_t slot = 0; slot < cSlots; ++slot) {
        uint16_t memberNo = meeting.GetRaceTableCar(race, slot);
        if (memberNo != 0) {
            ShowDriverRow(memberNo, bestRun);
        } else {
            // Empty slots are blanked so that no driver of the race shown before stays in the
            // list.
            m_infoGrid->SetCell(0, slot + 1, "");
            m_infoGrid->SetCell(1, slot + 1, "");
        }
    }
    ShowRaceLabel(race);
}

void TRaceTableScr::ShowDriverRow(uint16_t memberNo, bool bestRun)
{
    Meeting& meeting = GetMeeting();
    const Driver& driver = meeting.GetDriver(memberNo);
    // The row comes from the driver's own car number. A driver without one has 255, which gives
    // row 256 and is turned away by the range check.
    int row = driver.GetCarNo() + 1;
    if (row < 1 || row > cSlots)
        return;
    const Archive& archive = GetArchive();
    // Emptied first, since the paths for a deleted member and for a meeting without rounds write
    // no details.
    m_infoGrid->SetCell(1, row, "");
    // The Meeting can still hold a member whose archive entry is gone, so this is asked before
    // GetMember.
    if (!archive.MemberExists(memberNo)) {
        m_infoGrid->SetCell(0, row, "???Deleted Member???");
        return;
    }
    const ArchiveMember& member = archive.GetMember(memberNo);
    m_infoGrid->SetCell(0, row, member.GetName());
    if (!bestRun) {
        m_infoGrid->SetCell(1, row, std::to_string(member.GetAbility()));
    } else if (meeting.GetTotalRounds() > 0) {
        // The range runs to the last round counted from 0, so 5 rounds give 4. The check for more
        // than 0 rounds keeps the subtraction from wrapping round to 255.
        const RaceResult& best = driver.GetBestRaceResult(0, 0, static_cast<uint8_t>(meeting.GetTotalRounds() - 1), 0);
        m_infoGrid->SetCell(1, row, best.ToString());
    }
}

void TRaceTableScr::ShowRaceLabel(uint8_t race)
{
    const Meeting& meeting = GetMeeting();
    std::string text = "Race " + std::to_string(race + 1);
    // A race without a class group has no name to add, so the label stays at "Race 3:", for
    // example.
    if (meeting.GetRaceClassGroup(race) != cNone)
        text += " - " + meeting.GetRaceNameString(race, meeting.GetCurrentRoundType());
    m_raceLabel->setText(FromWindows1252(text + ":"));
}

void TRaceTableScr::ShowCell(int col, int row)
{
    if (col < 1 || row < 1)
        return;
    ShowRace(static_cast<uint8_t>(col - 1));
    // An empty cell reports 0, so the listener also learns that no member is selected.
    if (m_memberChosen)
        m_memberChosen(CellNumber(col, row));
    m_infoGrid->HighlightRow(row);
}

void TRaceTableScr::MoveToNextCell()
{
    GridCell next = NextRaceTableCell({m_raceGrid->Col(), m_raceGrid->Row()});
    // On a wrap back to the first race the grid is scrolled fully left. Making the cell current
    // afterwards also runs ShowCell through the selection model's signal.
    if (next.col == 1 && m_raceGrid->Col() != 1)
        m_raceGrid->horizontalScrollBar()->setValue(0);
    m_raceGrid->SetCurrentCell(next.col, next.row);
    m_raceGrid->scrollTo(m_raceGrid->IndexOf(next.col, next.row));
}

void TRaceTableScr::CommitEdit(int col, int row)
{
    if (col < 1 || row < 1)
        return;
    auto race = static_cast<uint8_t>(col - 1);
    auto slot = static_cast<uint8_t>(row - 1);
    // Empty and unreadable text both read as 0 and clear the slot; anything else is placed as a
    // member number.
    uint16_t number = CellNumber(col, row);
    if (number != 0) {
        PlaceDriver(number, race, slot);
        return;
    }
    try {
        GetMeeting().ClearCarSlot(race, slot);
        // Replaces text that merely counts as 0, such as a typed "0", with a true blank.
        SetCellNumber(col, row, 0);
    } catch (KVTException& e) {
        e.Show();
        RestoreCell(race, slot);
    }
}

// Puts a member into a slot in the Meeting first, then in the grid. A refusal is shown to the
// user, the cell goes back to the Meeting's value and false is returned, so that DropDriver leaves
// the selection where it was.
bool TRaceTableScr::PlaceDriver(uint16_t memberNo, uint8_t race, uint8_t slot)
{
    try {
        CarPosition previous;
        GetMeeting().PutDriverInRace(race, slot, memberNo, previous);
        SetCellNumber(race + 1, slot + 1, memberNo);
        // PutDriverInRace reports where the member was before, and that cell is blanked. Moving
        // from race 2 slot 4 to race 0 slot 1 writes column 1 row 2 and blanks column 3 row 5. The
        // same place is left out, or the number just written would be wiped.
        if (previous.race != cNone && previous.slot != cNone && (previous.race != race || previous.slot != slot))
            SetCellNumber(previous.race + 1, previous.slot + 1, 0);
        return true;
    } catch (KVTException& e) {
        e.Show();
        RestoreCell(race, slot);
        return false;
    }
}

void TRaceTableScr::InsertSpace(uint8_t race, uint8_t slot)
{
    Meeting& meeting = GetMeeting();
    // The plan and the moves both use this copy taken beforehand, so cars[move.from] is still the
    // right member after earlier moves have changed the Meeting.
    std::vector<uint16_t> cars(cSlots);
    for (uint8_t s = 0; s < cSlots; ++s)
        cars[s] = meeting.GetRaceTableCar(race, s);
    // The moves are made in the planned order. Each blanks the cell it leaves, and a later move
    // may fill that cell again. Exceptions are left to the caller.
    for (const SlotMove& move : PlanInsertSpace(cars, slot)) {
        CarPosition previous;
        meeting.PutDriverInRace(race, static_cast<uint8_t>(move.to), cars[move.from], previous);
        SetCellNumber(race + 1, move.to + 1, cars[move.from]);
        SetCellNumber(race + 1, move.from + 1, 0);
    }
}

void TRaceTableScr::InsertSpace1Click()
{
    int col = m_raceGrid->Col();
    int row = m_raceGrid->Row();
    if (col < 1 || row < 1)
        return;
    InsertSpace(static_cast<uint8_t>(col - 1), static_cast<uint8_t>(row - 1));
    // The cars now have other numbers, so the side list is built again.
    ShowRace(static_cast<uint8_t>(col - 1));
}

void TRaceTableScr::DeleteSpace1Click()
{
    int col = m_raceGrid->Col();
    int row = m_raceGrid->Row();
    if (col < 1 || row < 1)
        return;
    // The test is on the cell's text, so a cell with any text at all is refused, not just one with
    // a valid number.
    if (!m_raceGrid->Cell(col, row).empty()) {
        ShowMessageBox(
            {"This can only be used on a blank slot", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        return;
    }
    auto race = static_cast<uint8_t>(col - 1);
    Meeting& meeting = GetMeeting();
    std::vector<uint16_t> cars(cSlots);
    for (int r = 1; r <= cSlots; ++r)
        cars[r - 1] = CellNumber(col, r);
    for (const SlotMove& move : PlanDeleteSpace(cars, row - 1)) {
        // Read from the grid at each move, which the earlier moves have already brought up to
        // date.
        uint16_t number = CellNumber(col, move.from + 1);
        CarPosition previous;
        meeting.PutDriverInRace(race, static_cast<uint8_t>(move.to), number, previous);
        SetCellNumber(col, move.to + 1, number);
        SetCellNumber(col, move.from + 1, 0);
    }
    ShowRace(race);
}

void TRaceTableScr::DropDriver(uint16_t memberNo, int col, int row)
{
    if (memberNo == 0 || col < 1 || row < 1 || col > cRaces || row > cSlots)
        return;
    auto race = static_cast<uint8_t>(col - 1);
    auto slot = static_cast<uint8_t>(row - 1);
    try {
        // Dropping on an occupied cell opens a space there first, so the cars shift instead of the
        // present one being replaced.
        if (!m_raceGrid->Cell(col, row).empty())
            InsertSpace(race, slot);
        if (PlaceDriver(memberNo, race, slot)) {
            m_raceGrid->SetCurrentCell(col, row);
            ShowCell(col, row);
        }
    } catch (KVTException& e) {
        e.Show();
    }
}

uint8_t TRaceTableScr::GetSelectedRace() const
{
    int col = m_raceGrid->Col();
    return isVisible() && col >= 1 && col <= cRaces ? static_cast<uint8_t>(col - 1) : cNone;
}

uint8_t TRaceTableScr::GetSelectedCarSlot() const
{
    int row = m_raceGrid->Row();
    return isVisible() && row >= 1 && row <= cSlots ? static_cast<uint8_t>(row - 1) : cNone;
}

// Only shows a place the driver already has, then steps on so that the next driver can be added
// without selecting a cell. A driver without a race or car number changes nothing.
void TRaceTableScr::AddDriverCell(const Driver& driver)
{
    if (driver.GetRace() == cNone || driver.GetCarNo() == cNone)
        return;
    SetCellNumber(driver.GetRace() + 1, driver.GetCarNo() + 1, static_cast<uint16_t>(driver.GetMemberNo()));
    ShowRace(driver.GetRace());
    MoveToNextCell();
}

// Blanks the grid cell only; the Meeting is not changed here.
void TRaceTableScr::ClearCell(uint8_t race, uint8_t slot)
{
    if (race == cNone || slot == cNone)
        return;
    SetCellNumber(race + 1, slot + 1, 0);
    ShowRace(race);
}

bool TRaceTableScr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_raceGrid->viewport())
        return TKVTBaseScr::eventFilter(watched, event);
    // Turns a viewport position into grid coordinates; false where there is no cell, and col and
    // row are then untouched.
    auto cellAt = [this](const QPoint& pos, int& col, int& row) {
        QModelIndex index = m_raceGrid->indexAt(pos);
        if (!index.isValid())
            return false;
        col = m_raceGrid->ToGridCol(index.column());
        row = m_raceGrid->ToGridRow(index.row());
        return true;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        int col = 0, row = 0;
        // Each press starts afresh, so a press on an empty cell cannot drag the member of an
        // earlier one.
        m_dragMember = 0;
        if (!cellAt(mouse->position().toPoint(), col, row))
            break;
        if (mouse->button() == Qt::RightButton) {
            // Selects the cell under the pointer first, because the context menu's actions work on
            // the current cell.
            m_raceGrid->SetCurrentCell(col, row);
        } else if (mouse->button() == Qt::LeftButton && CellNumber(col, row) > 0) {
            // Only noted here. The press still goes on to the grid, so a plain click selects the
            // cell as usual.
            m_dragMember = CellNumber(col, row);
            m_dragStart = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag starts once the pointer has moved 8 pixels, counted as across plus down: 5 right
        // and 3 down is enough. Smaller movements remain a click.
        if (m_dragMember && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - m_dragStart).manhattanLength() >= 8) {
            auto* drag = new QDrag(m_raceGrid);
            auto* mime = new QMimeData;
            mime->setData(cMime, QByteArray::number(m_dragMember));
            drag->setMimeData(mime);
            // Returns only when the drag has ended, so the member can be forgotten straight after.
            drag->exec(Qt::MoveAction);
            m_dragMember = 0;
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        int col = 0, row = 0;
        // Only this program's own member data over a real cell is accepted. Returning true in both
        // cases keeps the grid's built-in drop handling out of it.
        if (drag->mimeData()->hasFormat(cMime) && cellAt(drag->position().toPoint(), col, row))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        int col = 0, row = 0;
        if (drop->mimeData()->hasFormat(cMime) && cellAt(drop->position().toPoint(), col, row)) {
            // Data that is not a number gives 0, which DropDriver ignores.
            auto member = static_cast<uint16_t>(drop->mimeData()->data(cMime).toInt());
            drop->acceptProposedAction();
            Guarded([&] { DropDriver(member, col, row); });
        }
        return true;
    }
    default:
        break;
    }
    return TKVTBaseScr::eventFilter(watched, event);
}
