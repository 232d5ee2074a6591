/*
 * Edits the meeting's class groups through a tree and a details panel. FillTree builds the nodes
 * from the meeting; a selection change goes to ClassTreeChanging, which saves the fields of the
 * group shown so far before ShowGroupDetails loads the new one. m_shownGroup says which group the
 * fields belong to, and m_selection keeps the nodes in the order they were picked, which decides
 * the target of a merge. Grouping and ungrouping change the meeting directly and then rebuild the
 * tree, so node pointers must not be kept across FillTree.
 */
#include "Forms/CombineClassesForm.h"

#include "Archive/Archive.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Foundation/KVTException.h"
#include "Model/Meeting.h"
#include "Platform/MessageBoxService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

TCombineClassesDlg* CombineClassesDlg = nullptr;

namespace {
constexpr int cKindRole = Qt::UserRole;
constexpr int cGroupRole = Qt::UserRole + 1;
// Stands both for no group and for no times-from class.
constexpr uint8_t cNone = 255;

void PlainError(const char* text)
{
    ShowMessageBox({text, "Error", MessageBoxIcon::None, MessageBoxButtons::Ok, IDOK});
}

int KindOf(const QTreeWidgetItem* item)
{
    return item->data(0, cKindRole).toInt();
}

// Gives 255 for a class node inside a combined group, so check KindOf before using the result as a
// group index.
uint8_t GroupOf(const QTreeWidgetItem* item)
{
    return static_cast<uint8_t>(item->data(0, cGroupRole).toInt());
}
} // namespace

TCombineClassesDlg::TCombineClassesDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("CombineClassesDlg");
    setWindowTitle("Combine Classes");
    auto* layout = new QGridLayout(this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName("ClassTree");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    // Together with expandAll in FillTree this keeps the classes of combined groups in view, as
    // the user cannot collapse a node.
    m_tree->setItemsExpandable(false);
    // Grouping needs several nodes selected at once, which this mode allows with Ctrl or Shift.
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMouseTracking(true);
    m_tree->setMinimumSize(200, 280);
    layout->addWidget(m_tree, 0, 0, 3, 1);

    auto* groupBtn = new QPushButton("Group", this);
    groupBtn->setObjectName("GroupBtn");
    auto* ungroupBtn = new QPushButton("Ungroup", this);
    ungroupBtn->setObjectName("UngroupBtn");
    for (QPushButton* button : {groupBtn, ungroupBtn})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(groupBtn);
    buttons->addWidget(ungroupBtn);
    buttons->addStretch();
    layout->addLayout(buttons, 0, 1);

    auto* details = new QGroupBox("Group Details", this);
    details->setObjectName("GroupDetailsPanel");
    auto* grid = new QGridLayout(details);
    // Collects the labels as it makes them, so that SetDetailsEnabled can grey them along with the
    // fields.
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(text, details);
        l->setObjectName(name);
        m_labels.push_back(l);
        return l;
    };
    m_nameEdit = new QLineEdit(details);
    m_nameEdit->setObjectName("GroupNameEdit");
    m_nameEdit->setMaxLength(18);
    m_classBox = new QComboBox(details);
    m_classBox->setObjectName("ClassBox");
    m_combineCheck = new QCheckBox("Combine on Overall Lists", details);
    m_combineCheck->setObjectName("CombineOnOverallListsCheck");
    m_combineCheck->setToolTip("Combine the classes on overall qualifying results?");
    grid->addWidget(label("GroupNameLabel", "Name:"), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(label("TimesFromLabel", "Times From:"), 1, 0);
    grid->addWidget(m_classBox, 1, 1);
    grid->addWidget(label("TimesFromNotesLabel", "For Race Duration, Min Lap"), 2, 1);
    grid->addWidget(m_combineCheck, 3, 0, 1, 2);
    layout->addWidget(details, 1, 1);
    layout->setRowStretch(2, 1);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OkBtn");
    ok->setDefault(true);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(ok);
    layout->addLayout(okRow, 3, 0, 1, 2);

    connect(groupBtn, &QPushButton::clicked, this, [this] { Guarded([this] { GroupBtnClick(); }); });
    connect(ungroupBtn, &QPushButton::clicked, this, [this] { Guarded([this] { UngroupBtnClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { Guarded([this] { ClassTreeChanging(); }); });
    // textEdited fires for typing but not for setText, so loading a group's name does not write
    // back to the tree. The node follows the typing at once, while the meeting gets the name only
    // in SaveGroupDetails.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
        if (selected.size() == 1)
            selected.front()->setText(0, text);
    });
    SetDetailsEnabled(false);
}

void TCombineClassesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] {
        FillTree(cNone);
        m_tree->setFocus();
    });
}

void TCombineClassesDlg::FillTree(uint8_t selectGroup)
{
    // The fields are about to lose their group; with none shown, SaveGroupDetails has nothing to
    // write. Edits worth keeping must be saved before FillTree is called.
    m_shownGroup = cNone;
    {
        // Clearing and selecting would otherwise signal ClassTreeChanging in the middle of the
        // rebuild, while m_selection may point to deleted nodes.
        QSignalBlocker blocker(m_tree);
        m_tree->clear();
        m_selection.clear();
        const Meeting& meeting = GetMeeting();
        const Archive& archive = GetArchive();
        for (uint8_t g = 0; g < Meeting::cMaxClassGroups; ++g) {
            const ClassGroup& group = meeting.GetClassGroup(g);
            int count = group.GetClassCount();
            // A group of one class appears under the class's name, and only if that class has a
            // name and drivers. A combined group appears under its own name even without drivers,
            // and an empty group is skipped.
            if (count == 1) {
                uint8_t c = group.GetFirstClass();
                const char* name = archive.GetClassName(c);
                if (!name || !name[0] || meeting.CountDriversInClass(c) == 0)
                    continue;
                auto* item = new QTreeWidgetItem(m_tree, QStringList(FromWindows1252(name)));
                item->setData(0, cKindRole, cSingleClassGroup);
                item->setData(0, cGroupRole, g);
            } else if (count > 1) {
                auto* item = new QTreeWidgetItem(m_tree, QStringList(FromWindows1252(group.GetName())));
                item->setData(0, cKindRole, cCombinedGroup);
                item->setData(0, cGroupRole, g);
                for (uint8_t c = 0; c < Meeting::cMaxClasses; ++c) {
                    const char* name = archive.GetClassName(c);
                    if (!group.ContainsClass(c) || !name || !name[0])
                        continue;
                    auto* child = new QTreeWidgetItem(item, QStringList(FromWindows1252(name)));
                    child->setData(0, cKindRole, cClassInGroup);
                    child->setData(0, cGroupRole, cNone);
                }
            }
        }
        m_tree->expandAll();
        // A group missing from the tree (an ungrouped class without drivers) leaves nothing
        // selected: an everyday case, not a fault.
        if (selectGroup != cNone) {
            for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = m_tree->topLevelItem(i);
                if (GroupOf(item) == selectGroup) {
                    m_tree->setCurrentItem(item);
                    item->setSelected(true);
                    // Signals are blocked, so ClassTreeChanging does not record this selection and
                    // it is entered by hand.
                    m_selection.push_back(item);
                    break;
                }
            }
        }
    }
    // Called directly because the blocked signals did not refresh the panel.
    ShowGroupDetails();
}

void TCombineClassesDlg::SetDetailsEnabled(bool enabled)
{
    m_nameEdit->setEnabled(enabled);
    m_classBox->setEnabled(enabled);
    m_combineCheck->setEnabled(enabled);
    for (QLabel* label : m_labels)
        label->setEnabled(enabled);
}

void TCombineClassesDlg::ShowGroupDetails()
{
    QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // Only a single selected combined group can be edited; a lone class, a class inside a group or
    // a multiple selection empties and disables the panel.
    if (selected.size() == 1 && KindOf(selected.front()) == cCombinedGroup) {
        m_shownGroup = GroupOf(selected.front());
        const ClassGroup& group = GetMeeting().GetClassGroup(m_shownGroup);
        m_nameEdit->setText(FromWindows1252(group.GetName()));
        m_combineCheck->setChecked(group.GetCombineOnOverallLists() != 0);
        m_classBox->clear();
        const Archive& archive = GetArchive();
        for (uint8_t c = 0; c < Meeting::cMaxClasses; ++c) {
            const char* name = archive.GetClassName(c);
            if (group.ContainsClass(c) && name && name[0])
                m_classBox->addItem(FromWindows1252(name), c);
        }
        // findData gives -1 when the times-from class is not among the entries, which leaves the
        // box empty; SaveGroupDetails turns that back into 255.
        m_classBox->setCurrentIndex(m_classBox->findData(group.GetTimesFromClass()));
        SetDetailsEnabled(true);
    } else {
        // Must accompany the clearing of the fields, or the next save would write an empty name
        // into the group shown before.
        m_shownGroup = cNone;
        m_nameEdit->clear();
        m_classBox->setCurrentIndex(-1);
        m_combineCheck->setChecked(false);
        SetDetailsEnabled(false);
    }
}

// Writes the fields to the shown group, or does nothing when none is shown. A setter may refuse
// with a KVTException, which the callers handle; the setters after it are then not reached, so a
// refused name leaves the other two values as they were.
void TCombineClassesDlg::SaveGroupDetails()
{
    if (m_shownGroup == cNone)
        return;
    ClassGroup& group = GetMeeting().GetClassGroup(m_shownGroup);
    group.SetName(ToWindows1252(m_nameEdit->text()).c_str(), false);
    uint8_t timesFrom =
        m_classBox->currentIndex() < 0 ? cNone : static_cast<uint8_t>(m_classBox->currentData().toInt());
    group.SetTimesFromClass(timesFrom, false);
    group.SetCombineOnOverall(m_combineCheck->isChecked() ? 1 : 0);
}

std::vector<QTreeWidgetItem*> TCombineClassesDlg::SelectedInOrder() const
{
    return m_selection;
}

void TCombineClassesDlg::ClassTreeChanging()
{
    // Stops a selection change made while the old selection is being restored from starting
    // another save.
    if (m_restoring)
        return;
    try {
        // Runs before m_selection is updated, so on a refusal that list still holds the selection
        // to go back to.
        SaveGroupDetails();
    } catch (KVTException& e) {
        // The selection goes back: the details of the current group stay on screen.
        m_restoring = true;
        {
            QSignalBlocker blocker(m_tree);
            m_tree->clearSelection();
            for (QTreeWidgetItem* item : m_selection)
                item->setSelected(true);
            // NoUpdate moves only the current item; the default would also change the selection
            // just restored.
            if (!m_selection.empty())
                m_tree->setCurrentItem(m_selection.front(), 0, QItemSelectionModel::NoUpdate);
        }
        m_restoring = false;
        e.Show();
        return;
    }
    // Kept in the order the official selected the nodes.
    QList<QTreeWidgetItem*> now = m_tree->selectedItems();
    // Nodes still selected keep their places and new ones are appended, because selectedItems()
    // does not promise the order of picking. With B held and A added by Ctrl+click, the result is
    // B, A even if A stands higher in the tree.
    std::vector<QTreeWidgetItem*> ordered;
    for (QTreeWidgetItem* item : m_selection) {
        if (now.contains(item))
            ordered.push_back(item);
    }
    for (QTreeWidgetItem* item : now) {
        if (std::find(ordered.begin(), ordered.end(), item) == ordered.end())
            ordered.push_back(item);
    }
    m_selection = ordered;
    ShowGroupDetails();
}

// Merges the selected groups into the one picked first: picking group 4 and then group 1 moves the
// classes of 1 into 4. Every node is checked before the meeting is touched, so a refusal changes
// nothing. No save is needed first, since a selection of two or more nodes has no group in the
// details panel.
void TCombineClassesDlg::GroupBtnClick()
{
    std::vector<QTreeWidgetItem*> selected = SelectedInOrder();
    if (selected.size() < 2) {
        PlainError("Select classes first (by holding down Ctrl and clicking the classes).");
        return;
    }
    std::vector<uint8_t> others;
    for (QTreeWidgetItem* item : selected) {
        if (KindOf(item) == cClassInGroup) {
            PlainError("One or more of the selected classes is already in a group.");
            return;
        }
        if (item != selected.front())
            others.push_back(GroupOf(item));
    }
    Meeting& meeting = GetMeeting();
    uint8_t target = GroupOf(selected.front());
    ClassGroup& group = meeting.GetClassGroup(target);
    for (uint8_t other : others)
        group.MergeFrom(meeting.GetClassGroup(other));
    // The target's earlier times-from class is not carried over to the merged group.
    group.SetTimesFromClass(cNone, true);
    // The whole && expression is the condition of the ?: operator, so the flag starts as 1 only
    // with final rounds and qualifying type 1; the user can change it in the panel.
    group.SetCombineOnOverall(meeting.HasFinalRounds() && meeting.GetQualifyingType() == 1 ? 1 : 0);
    meeting.SetModified();
    // Selects the merged group and loads its details, so the name box focused next is enabled and
    // ready for typing.
    FillTree(target);
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

void TCombineClassesDlg::UngroupBtnClick()
{
    QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.size() != 1) {
        PlainError("Select a single group of classes to ungroup.");
        return;
    }
    if (KindOf(selected.front()) != cCombinedGroup) {
        PlainError("Select a group of classes to ungroup.");
        return;
    }
    Meeting& meeting = GetMeeting();
    uint8_t g = GroupOf(selected.front());
    ClassGroup& group = meeting.GetClassGroup(g);
    // Sends each class back to the group with its own index, while class g stays where it is.
    // Ungrouping group 2 with classes 2, 5 and 7 puts 5 into group 5 and 7 into group 7. The class
    // is removed before it is added elsewhere, so it is not in two groups at once.
    for (uint8_t c = 0; c < Meeting::cMaxClasses; ++c) {
        if (c == g || !group.ContainsClass(c))
            continue;
        group.RemoveClass(c);
        ClassGroup& own = meeting.GetClassGroup(c);
        own.AddClass(c);
        own.SetTimesFromClass(c, true);
    }
    // The remaining group drops the combined name and takes its times from class g again.
    group.SetName(ClassGroup::cDefaultName, true);
    group.SetTimesFromClass(g, true);
    meeting.SetModified();
    // The group is not shown any more: nothing is left to save.
    m_shownGroup = cNone;
    FillTree(g);
    m_tree->setFocus();
}

// The common gate for OK, Esc and the close box: false tells the caller not to close. With no
// group shown there is nothing to save, and it returns true.
bool TCombineClassesDlg::SaveOrRefuse()
{
    try {
        SaveGroupDetails();
        return true;
    } catch (KVTException& e) {
        e.Show();
        m_nameEdit->setFocus();
        m_nameEdit->selectAll();
        return false;
    }
}

void TCombineClassesDlg::OkBtnClick()
{
    if (SaveOrRefuse())
        done(mrOk);
}

void TCombineClassesDlg::reject()
{
    // Esc and the window's close box save the groups too; a refusal keeps the dialog open.
    if (SaveOrRefuse())
        QDialog::reject();
}
