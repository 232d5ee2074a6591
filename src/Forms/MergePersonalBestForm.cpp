/*
 * Lets the official pick a source and a target from two equal lists and merges the first into the
 * second. The base dialog builds the widgets, has FormShow refill the lists at each showing,
 * checks the choice in OkBtnClick and then calls Merge; the class and driver dialogs supply those
 * two steps. Both lists are filled in the same order, which the base relies on when it compares
 * positions. Classes are merged by id, drivers by name.
 */
#include "Forms/MergePersonalBestForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Foundation/KVTException.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/MessageBoxService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

TMergePersonalBestClassDlg* MergePersonalBestClassDlg = nullptr;
TMergePersonalBestDriversDlg* MergePersonalBestDriversDlg = nullptr;

namespace {
QLabel* BoldLabel(const std::string& text, const QColor& colour, QWidget* parent, const char* name)
{
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // A QLabel draws its text in the palette's WindowText colour, so changing that role colours
    // this label alone.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The text must not be empty, as its first character is replaced in place: "driver" becomes
// "Driver".
QString Capitalised(const std::string& kind)
{
    QString text = QString::fromStdString(kind);
    text[0] = text[0].toUpper();
    return text;
}
} // namespace

TMergePersonalBestDlg::TMergePersonalBestDlg(QWidget* owner, const char* kind, const char* sourceName,
                                             const char* targetName)
    : QDialog(owner), m_kind(kind)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QGridLayout(this);
    layout->addWidget(BoldLabel("This will merge the results of the SOURCE " + m_kind + " into the TARGET " + m_kind,
                                Qt::blue, this, "Label1"),
                      0, 0, 1, 2);
    layout->addWidget(BoldLabel("The SOURCE " + m_kind + " will then be deleted", Qt::red, this, "Label2"), 1, 0, 1, 2);
    auto* sourceLabel = new QLabel("Source " + Capitalised(m_kind) + ":", this);
    sourceLabel->setObjectName("SourceLabel");
    auto* targetLabel = new QLabel("Target " + Capitalised(m_kind) + ":", this);
    targetLabel->setObjectName("TargetLabel");
    m_source = new QComboBox(this);
    m_source->setObjectName(sourceName);
    m_source->setMaxVisibleItems(20);
    m_target = new QComboBox(this);
    m_target->setObjectName(targetName);
    m_target->setMaxVisibleItems(20);
    layout->addWidget(sourceLabel, 2, 0);
    layout->addWidget(m_source, 2, 1);
    layout->addWidget(targetLabel, 3, 0);
    layout->addWidget(m_target, 3, 1);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OkBtn");
    layout->addLayout(buttons, 4, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TMergePersonalBestDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The lists are filled here and not in the base constructor, where a virtual call would not
    // reach the derived class. Filling at each showing also picks up changes in the store.
    Guarded([this] { FormShow(); });
}

void TMergePersonalBestDlg::OkBtnClick()
{
    // An index of -1 means nothing is picked, which is how FormShow leaves both lists.
    if (m_source->currentIndex() < 0 || m_target->currentIndex() < 0) {
        ShowMessageBox({"Please select a Source and Target " + m_kind, "Error", MessageBoxIcon::Error,
                        MessageBoxButtons::Ok, IDOK});
        return;
    }
    // Equal positions mean the same entry, because FormShow adds each entry to both lists
    // together. A derived dialog that filled them differently would break this test.
    if (m_source->currentIndex() == m_target->currentIndex()) {
        ShowMessageBox(
            {"Source and Target cannot be the same", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        return;
    }
    try {
        Merge();
    } catch (KVTException& e) {
        e.Show();
    }
    done(mrOk);
}

TMergePersonalBestClassDlg::TMergePersonalBestClassDlg(QWidget* owner)
    : TMergePersonalBestDlg(owner, "class", "SourceClassCombo", "TargetClassCombo")
{
    setObjectName("MergePersonalBestClassDlg");
    setWindowTitle("Merge Personal Best Classes");
}

void TMergePersonalBestClassDlg::FormShow()
{
    m_source->clear();
    m_target->clear();
    const CPersonalBestManager& store = GetPersonalBestManager();
    for (size_t i = 0; i < store.GetClassCount(); ++i) {
        // A position without a record is skipped in both lists, so they stay in step with each
        // other though not always with the store's positions. The id stored with each item is what
        // Merge uses.
        if (auto record = store.GetClassAt(i)) {
            m_source->addItem(FromWindows1252(record->GetName()), record->GetId());
            m_target->addItem(FromWindows1252(record->GetName()), record->GetId());
        }
    }
    // QComboBox makes the first item added to an empty list current by itself. Clearing that last
    // makes the official choose both entries.
    m_source->setCurrentIndex(-1);
    m_target->setCurrentIndex(-1);
}

void TMergePersonalBestClassDlg::Merge()
{
    // Reads the ids stored with the items, so two classes that show the same name are still told
    // apart. OkBtnClick has already made sure that both lists have a current item.
    GetPersonalBestManager().MergeClasses(static_cast<uint16_t>(m_source->currentData().toInt()),
                                          static_cast<uint16_t>(m_target->currentData().toInt()));
}

TMergePersonalBestDriversDlg::TMergePersonalBestDriversDlg(QWidget* owner)
    : TMergePersonalBestDlg(owner, "driver", "SourceDriverCombo", "TargetDriverCombo")
{
    setObjectName("MergePersonalBestDriversDlg");
    setWindowTitle("Merge Driver PBs");
}

void TMergePersonalBestDriversDlg::FormShow()
{
    m_source->clear();
    m_target->clear();
    std::vector<std::string> names;
    GetPersonalBestManager().GetDriverNames(names);
    // Drivers carry no id here; the name shown is also the key for the merge.
    for (const std::string& name : names) {
        m_source->addItem(FromWindows1252(name));
        m_target->addItem(FromWindows1252(name));
    }
    m_source->setCurrentIndex(-1);
    m_target->setCurrentIndex(-1);
}

void TMergePersonalBestDriversDlg::Merge()
{
    // Undoes the conversion made in FormShow, so the store gets the names in its own encoding. The
    // temporary strings last until the call returns, which keeps both pointers valid during it.
    GetPersonalBestManager().MergeDrivers(ToWindows1252(m_source->currentText()).c_str(),
                                          ToWindows1252(m_target->currentText()).c_str());
}
