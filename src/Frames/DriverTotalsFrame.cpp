/*
 * Builds a two-column grid and refills it from the meeting's driver counts and the archive's class
 * names. The constructor lays down row 0 as the heading and row 1 as the total, and ActivateScreen
 * appends the class rows from row 2 on. An event filter hands focus that reaches the grid back to
 * the screen.
 */
#include "Frames/DriverTotalsFrame.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Model/Meeting.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

TEntriesScr::TEntriesScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("EntriesScr");
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("Entries:", this);
    label->setObjectName("Label1");
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    layout->addWidget(label);
    m_grid = new TKVTStringGrid(this, "TotalsGrid");
    m_grid->SetColCount(2);
    m_grid->SetRowCount(2);
    m_grid->SetFixedCols(0);
    m_grid->SetFixedRows(1);
    m_grid->Data().SetColor(0xF4FFEA);
    m_grid->SetColWidth(0, 120);
    m_grid->SetColWidth(1, 25);
    m_grid->SetCell(0, 0, "Class");
    m_grid->SetCell(1, 0, "No");
    m_grid->SetCell(0, 1, "Total");
    m_grid->SetFontBold(0, 1, true);
    m_grid->SetFontBold(1, 1, true);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setMaximumWidth(168);
    m_grid->setMinimumWidth(ScaleX(120 + 25) + 2 + 4 + 18);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    ClearGridSelection(m_grid);
}

void TEntriesScr::ActivateScreen()
{
    const Meeting& meeting = GetMeeting();
    const Archive& archive = GetArchive();
    // Cutting back to two rows drops the class rows of the previous activation, so they don't pile
    // up. With counts of 3 and 5 in two classes, rows 2 and 3 are added and the total becomes 8.
    m_grid->SetRowCount(2);
    int total = 0;
    for (uint8_t c = 0; c < Meeting::cMaxClasses; ++c) {
        int count = meeting.CountDriversInClass(c);
        if (count == 0)
            continue;
        int row = m_grid->RowCount();
        m_grid->SetRowCount(row + 1);
        m_grid->SetCell(0, row, archive.GetClassName(c));
        m_grid->SetCell(1, row, std::to_string(count));
        total += count;
    }
    // Written even when no class has drivers, so an empty meeting shows 0 instead of the previous
    // total.
    m_grid->SetCell(1, 1, std::to_string(total));
}

bool TEntriesScr::eventFilter(QObject* watched, QEvent* event)
{
    // The totals never hold the focus.
    if (watched == m_grid && event->type() == QEvent::FocusIn)
        setFocus();
    return TKVTBaseScr::eventFilter(watched, event);
}
