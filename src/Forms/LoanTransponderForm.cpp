/*
 * Edits two tables of the settings in two-column grids, where row 0 is the heading and entry i
 * sits in row i + 1. Both dialogs follow the same path: the show event loads the cells from
 * Settings, and OK parses them into a local table, stores it and closes. The loan dialog has as
 * many rows as needed, the mapping dialog a fixed number. They also share state, as OK in the loan
 * dialog overwrites the car number table that the mapping dialog edits.
 */
#include "Forms/LoanTransponderForm.h"

#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Forms/TransponderDialogRules.h"
#include "Model/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLoanTransponderMapDlg* LoanTransponderMapDlg = nullptr;
TTransponderToCarMapDlg* TransponderToCarMapDlg = nullptr;

namespace {
// Entries in the car number table. Entry 0 belongs to transponder 1 and entry 99 to transponder
// 100.
constexpr int cCarNumberEntries = 100;

TKVTStringGrid* MakeMapGrid(QWidget* owner)
{
    auto* grid = new TKVTStringGrid(owner, "TransponderMapGrid");
    grid->SetColCount(2);
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    // The heading and one data row, the smallest grid that still has a place to type.
    grid->SetRowCount(2);
    grid->SetColWidth(0, 66);
    grid->SetColWidth(1, 66);
    grid->SetCell(0, 0, "Transponder");
    grid->SetCell(1, 0, "Car");
    grid->SetEditing(true);
    grid->setMinimumSize(170, 240);
    return grid;
}

QPushButton* MakeButton(QWidget* owner, const char* name, const char* caption)
{
    auto* button = new QPushButton(caption, owner);
    button->setObjectName(name);
    // In a dialog Qt lets a focused auto-default button take over the Enter key. With that off,
    // Enter stays with OK, which the constructors make the default.
    button->setAutoDefault(false);
    return button;
}
} // namespace

TLoanTransponderMapDlg::TLoanTransponderMapDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("LoanTransponderMapDlg");
    setWindowTitle("Loan Transponders");
    auto* layout = new QHBoxLayout(this);
    m_grid = MakeMapGrid(this);
    layout->addWidget(m_grid);
    auto* side = new QVBoxLayout();
    auto* add = MakeButton(this, "AddRowBtn", "Add");
    auto* remove = MakeButton(this, "DeleteRowBtn", "Delete");
    auto* note = new QLabel("Car Number should usually be blank. It is only used for assigning more than 2 "
                            "transponders to a car, for team endurance racing.",
                            this);
    note->setObjectName("Label1");
    note->setWordWrap(true);
    note->setStyleSheet("color: purple;");
    note->setFixedWidth(140);
    auto* ok = MakeButton(this, "OkBtn", "OK");
    ok->setDefault(true);
    auto* cancel = MakeButton(this, "CancelBtn", "Cancel");
    side->addWidget(add);
    side->addWidget(remove);
    side->addWidget(note);
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    layout->addLayout(side);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(add, &QPushButton::clicked, this, [this] { Guarded([this] { AddRowBtnClick(); }); });
    connect(remove, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteRowBtnClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TLoanTransponderMapDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TLoanTransponderMapDlg::FormShow()
{
    std::vector<TrMap> loans;
    Settings::Get().GetLoanTransponders(loans);
    loans = SortLoansForDisplay(std::move(loans));
    // An empty table still gets one blank row: no loans give 2 grid rows with the heading, three
    // loans give 4.
    int rows = std::max<int>(1, static_cast<int>(loans.size()));
    m_grid->SetRowCount(rows + 1);
    for (int row = 1; row <= rows; ++row) {
        // Blanked before filling, so text left from an earlier show cannot pass for a loan when
        // the table is now empty.
        m_grid->SetCell(0, row, "");
        m_grid->SetCell(1, row, "");
    }
    for (size_t i = 0; i < loans.size(); ++i) {
        m_grid->SetCell(0, static_cast<int>(i) + 1, std::to_string(loans[i].transponder));
        m_grid->SetCell(1, static_cast<int>(i) + 1, LoanCarText(loans[i].carIndex));
    }
    m_grid->SetCurrentCell(0, 1);
}

void TLoanTransponderMapDlg::AddRowBtnClick()
{
    // Rows count from 0, so the old row count is the index of the new last row: a grid of 2 rows
    // gets its new one at index 2.
    int row = m_grid->RowCount();
    m_grid->SetRowCount(row + 1);
    m_grid->SetCell(0, row, "");
    m_grid->SetCell(1, row, "");
}

void TLoanTransponderMapDlg::DeleteRowBtnClick()
{
    int row = m_grid->Row();
    // Row 0 is the heading and must stay; anything below 1 is no data row.
    if (row < 1)
        return;
    // The only data row left is blanked rather than removed, so there is still one to type in.
    // OkBtnClick skips it as long as its transponder cell is empty.
    if (m_grid->RowCount() > 2) {
        m_grid->DeleteRow(row);
    } else {
        m_grid->SetCell(0, row, "");
        m_grid->SetCell(1, row, "");
    }
}

void TLoanTransponderMapDlg::OkBtnClick()
{
    std::vector<TrMap> loans;
    for (int row = 1; row < m_grid->RowCount(); ++row) {
        std::string transponder = m_grid->Cell(0, row);
        // The transponder cell alone decides whether a row counts; a car number without a
        // transponder is dropped.
        if (!transponder.empty())
            loans.push_back(ParseLoanRow(transponder, m_grid->Cell(1, row)));
    }
    // A refusal (more than 100 entries) is shown and the dialog stays open.
    Guarded([this, &loans] {
        Settings& settings = Settings::Get();
        // Stored first, so that a refusal leaves the car number table as it was and skips done.
        settings.SetLoanTransponders(loans);
        // Each entry is set to its own index, 0 to 99, so transponder 5 gets the value 4 in entry
        // 4. This replaces any mapping saved earlier through TTransponderToCarMapDlg.
        uint8_t identity[cCarNumberEntries];
        for (int i = 0; i < cCarNumberEntries; ++i)
            identity[i] = static_cast<uint8_t>(i);
        settings.SetCarNumberTable(identity);
        done(mrOk);
    });
}

void TLoanTransponderMapDlg::CancelBtnClick()
{
    done(mrCancel);
}

TTransponderToCarMapDlg::TTransponderToCarMapDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("TransponderToCarMapDlg");
    setWindowTitle("Transponder Mappings");
    auto* layout = new QHBoxLayout(this);
    m_grid = MakeMapGrid(this);
    // The row count and the transponder column never depend on the settings, so they are set once
    // here and FormShow refills only the car column.
    m_grid->SetRowCount(cCarNumberEntries + 1);
    for (int row = 1; row <= cCarNumberEntries; ++row)
        m_grid->SetCell(0, row, std::to_string(row));
    layout->addWidget(m_grid);
    auto* side = new QVBoxLayout();
    auto* ok = MakeButton(this, "OkBtn", "OK");
    ok->setDefault(true);
    auto* cancel = MakeButton(this, "CancelBtn", "Cancel");
    side->addStretch(1);
    side->addWidget(ok);
    side->addWidget(cancel);
    layout->addLayout(side);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TTransponderToCarMapDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TTransponderToCarMapDlg::FormShow()
{
    uint8_t table[cCarNumberEntries];
    Settings::Get().GetCarNumberTable(table);
    for (int i = 0; i < cCarNumberEntries; ++i)
        m_grid->SetCell(1, i + 1, MappedCarText(table[i]));
}

void TTransponderToCarMapDlg::OkBtnClick()
{
    Guarded([this] {
        uint8_t table[cCarNumberEntries];
        // The row alone tells which transponder a car belongs to; the text in column 0 is not read
        // back. The whole table is parsed before Settings is touched, so an exception at row 40
        // leaves the stored table unchanged and the dialog open.
        for (int i = 0; i < cCarNumberEntries; ++i)
            table[i] = ParseMappedCar(m_grid->Cell(1, i + 1));
        Settings::Get().SetCarNumberTable(table);
        done(mrOk);
    });
}

void TTransponderToCarMapDlg::CancelBtnClick()
{
    done(mrCancel);
}
