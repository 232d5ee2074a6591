/*
 * Shows a sorted list of archive members and returns the one picked. SelectMember fills the grid,
 * runs the dialog modally and then reads the archive number kept with the current row. The buttons
 * and a double click set m_chosen and m_copy and close the dialog, so the result is worked out
 * after the modal run has ended.
 */
#include "Forms/MemberSelectForm.h"

#include "Archive/Archive.h"
#include "Archive/TextCompare.h"
#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Foundation/Helpers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>

TMemberSelectDlg* MemberSelectDlg = nullptr;

// An insertion sort: each number goes in front of the first listed member it should precede, or at
// the end if there is none. Nothing is dropped, duplicates included, so the result is as long as
// the input; SelectMember's range check relies on that.
std::vector<uint16_t> SortMembersForSelection(const std::vector<uint16_t>& numbers)
{
    Archive& archive = GetArchive();
    std::vector<uint16_t> sorted;
    for (uint16_t number : numbers) {
        const ArchiveMember& member = archive.GetMember(number);
        auto place = sorted.end();
        for (auto it = sorted.begin(); it != sorted.end(); ++it) {
            const ArchiveMember& listed = archive.GetMember(*it);
            if (member.IsAlphabeticallyBefore(&listed)) {
                place = it;
                break;
            }
            // For equal names the lower class comes first: a member of class 2 goes in front of a
            // listed namesake of class 5.
            if (EqualsNoCase(member.GetName(), listed.GetName()) && listed.GetClass() > member.GetClass()) {
                place = it;
                break;
            }
        }
        sorted.insert(place, number);
    }
    return sorted;
}

TMemberSelectDlg::TMemberSelectDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("MemberSelectDlg");
    setWindowTitle("Select Member");
    resize(422, 514);
    auto* layout = new QVBoxLayout(this);
    m_list = new TKVTStringGrid(this, "MemberList");
    m_list->SetFixedCols(0);
    m_list->SetFixedRows(1);
    m_list->SetColCount(5);
    m_list->SetRowCount(2);
    m_list->SetRowSelect(true);
    const char* headings[] = {"Arc", "Name", "Class", "Form", "Last Raced"};
    const int widths[] = {30, 120, 120, 30, 64};
    for (int col = 0; col < 5; ++col) {
        m_list->SetCell(col, 0, headings[col]);
        m_list->SetColWidth(col, widths[col]);
    }
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every column in view beside the scroll bar, in the program's font: the headings show whole.
    int listWidth = 4 + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int col = 0; col < 5; ++col)
        listWidth += ScaleX(m_list->ColWidth(col)) + 1;
    m_list->setMinimumWidth(listWidth);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("OKBtn");
    ok->setDefault(true);
    m_copyBtn = new QPushButton("Copy to New Member", this);
    m_copyBtn->setObjectName("CreateCopyBtn");
    m_copyBtn->setToolTip("Creates a copy of the selected Member and uses the new Member.");
    auto* cancel = new QPushButton("&Cancel", this);
    cancel->setObjectName("CancelBtn");
    buttons->addWidget(ok);
    buttons->addWidget(m_copyBtn);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(m_copyBtn, &QPushButton::clicked, this, [this] { CreateCopyBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { OKBtnClick(); });
}

void TMemberSelectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without a choice made during this showing both flags stay false, however the dialog is
    // closed.
    m_chosen = false;
    m_copy = false;
    m_list->setFocus();
}

void TMemberSelectDlg::OKBtnClick()
{
    m_chosen = true;
    done(mrOk);
}

void TMemberSelectDlg::CreateCopyBtnClick()
{
    // A copy is also a choice: SelectMember ignores m_copy unless m_chosen is set.
    m_chosen = true;
    m_copy = true;
    done(mrOk);
}

void TMemberSelectDlg::FillList(const std::vector<uint16_t>& numbers)
{
    Archive& archive = GetArchive();
    std::vector<uint16_t> sorted = SortMembersForSelection(numbers);
    // One heading row and one row for each member, but at least two rows: five members give 6,
    // none gives 2.
    m_list->SetRowCount(std::max<int>(2, static_cast<int>(sorted.size()) + 1));
    // Row 1 exists even for an empty list, so text from an earlier use has to be wiped here.
    m_list->ClearRow(1);
    for (size_t i = 0; i < sorted.size(); ++i) {
        int row = static_cast<int>(i) + 1;
        const ArchiveMember& member = archive.GetMember(sorted[i]);
        char formula[16] = {};
        member.GetFormulaText(formula);
        const char* className = archive.GetClassName(member.GetClass());
        CalendarDate raced = member.GetLastRaced();
        char date[16] = {};
        // A member without a date gets a blank cell; otherwise the day comes first, as in
        // 07/03/2004 for 7 March.
        if (!raced.IsEmpty())
            std::snprintf(date, sizeof(date), "%02u/%02u/%04u", raced.day, raced.month, raced.year);
        m_list->SetCell(0, row, std::to_string(member.GetNumber()));
        m_list->SetCell(1, row, member.GetName());
        m_list->SetCell(2, row, className ? className : "");
        m_list->SetCell(3, row, formula);
        m_list->SetCell(4, row, date);
        // Keeps the archive number as a value with the row. Sorting changes the order, so a row
        // can't serve as an index into the caller's numbers.
        m_list->Data().SetObject(0, row, member.GetNumber());
    }
    m_list->SetCurrentCell(0, 1);
    m_list->HighlightRow(1);
}

MemberSelectResult TMemberSelectDlg::SelectMember(const std::vector<uint16_t>& numbers, bool copyAllowed)
{
    m_copyBtn->setEnabled(copyAllowed);
    FillList(numbers);
    m_chosen = false;
    m_copy = false;
    ExecModal(*this);
    MemberSelectResult result;
    int row = m_list->Row();
    // Accepts just the rows that hold a member. For an empty list row 1 fails the test, and even
    // OK returns the default of -1.
    if (m_chosen && row >= 1 && row <= static_cast<int>(numbers.size())) {
        result.archiveNumber = static_cast<int16_t>(m_list->Data().Object(0, row));
        result.copyToNewMember = m_copy ? 1 : 0;
    }
    return result;
}
