/*
 * Asks which named member types score championship points. Each showing rebuilds the check list
 * from the championship's current flags; after OK the caller can test IsOk and collect the choice
 * with GetFlags. Nothing here writes to the championship.
 */
#include "Forms/SelectMemberTypesForm.h"

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSelectMemberTypesDlg* SelectMemberTypesDlg = nullptr;

TSelectMemberTypesDlg::TSelectMemberTypesDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("SelectMemberTypesDlg");
    setWindowTitle("Select Member Types");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("Member Types Who Score Points:", this);
    label->setObjectName("MemberTypesLabel");
    m_list = new QListWidget(this);
    m_list->setObjectName("MemberTypesCheckList");
    layout->addWidget(label);
    layout->addWidget(m_list);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OkayBtn");
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_ok = true;
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TSelectMemberTypesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Cleared on each showing, so an OK from an earlier run does not count when this one is
    // cancelled.
    m_ok = false;
    Guarded([this] { LoadMemberTypes(); });
}

void TSelectMemberTypesDlg::LoadMemberTypes()
{
    m_list->clear();
    uint8_t flags[cMaxChampMemberTypes] = {};
    GetChampionship().GetMemberTypes(flags);
    Archive& archive = GetArchive();
    for (uint8_t slot = 0; slot < cMaxChampMemberTypes; ++slot) {
        const char* name = archive.GetMemberType(slot).GetName();
        // Slots without a name get no row, so row and slot can differ: with only slots 0 and 3
        // named, row 1 is slot 3. That is why each item carries its slot in UserRole.
        if (!name[0])
            continue;
        auto* item = new QListWidgetItem(FromWindows1252(name), m_list);
        item->setData(Qt::UserRole, slot);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(flags[slot] ? Qt::Checked : Qt::Unchecked);
    }
}

void TSelectMemberTypesDlg::GetFlags(uint8_t flags[20]) const
{
    // Set first, then overwritten by the listed rows. With only slot 3 listed and unticked,
    // flags[3] ends as 0 and the other nineteen as 1.
    for (int slot = 0; slot < 20; ++slot)
        flags[slot] = 1;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        int slot = item->data(Qt::UserRole).toInt();
        if (slot >= 0 && slot < 20)
            flags[slot] = item->checkState() == Qt::Checked ? 1 : 0;
    }
}
