/*
 * Asks for one transponder and one driver and returns the pair through the caller's pointers.
 * Execute keeps the two lists and the pointers and runs the dialog modally; the show event fills
 * the combo boxes from the lists, and OK writes the result once both have a selection. Each item
 * carries its number as item data, so the sorted position has no bearing on what is returned.
 */
#include "Forms/LiveTransponderAssignForm.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KVTException.h"
#include "Platform/MessageBoxService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TLiveTransponderAssignDlg* LiveTransponderAssignDlg = nullptr;

namespace {
// The combo boxes keep their items in text order.
void AddSorted(QComboBox* combo, const QString& text, qulonglong object)
{
    int at = 0;
    // The order is that of text, not of numbers: "1000" goes before "999". The scan stops at an
    // equal text, so a second driver of the same name lands in front of the first, each with its
    // own number.
    while (at < combo->count() && combo->itemText(at) < text)
        ++at;
    combo->insertItem(at, text, object);
}
} // namespace

TLiveTransponderAssignDlg::TLiveTransponderAssignDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("LiveTransponderAssignDlg");
    setWindowTitle("Assign Transponder");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* label1 = new QLabel("Transponder", this);
    label1->setObjectName("Label1");
    m_transponderCombo = new QComboBox(this);
    m_transponderCombo->setObjectName("TransponderCombo");
    m_transponderCombo->setMinimumWidth(180);
    auto* label2 = new QLabel("Driver", this);
    label2->setObjectName("Label2");
    m_driverCombo = new QComboBox(this);
    m_driverCombo->setObjectName("DriverCombo");
    m_driverCombo->setMinimumWidth(180);
    grid->addWidget(label1, 0, 0);
    grid->addWidget(m_transponderCombo, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(m_driverCombo, 1, 1);
    layout->addLayout(grid);
    OkCancelRow buttons = MakeOkCancelRow(this, "OKBtn");
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons.ok, &QPushButton::clicked, this, [this] { Guarded([this] { OKBtnClick(); }); });
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TLiveTransponderAssignDlg::Execute(const std::vector<uint32_t>& transponders,
                                       const std::vector<uint16_t>& memberNos, uint16_t* memberNo,
                                       uint32_t* transponder)
{
    // The lists are copied, but the result pointers are only kept, so their targets must live
    // until ExecModal returns.
    m_transponders = transponders;
    m_memberNos = memberNos;
    m_pMemberNo = memberNo;
    m_pTransponder = transponder;
    return ExecModal(*this);
}

void TLiveTransponderAssignDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt calls this handler, and an exception must not travel through Qt's event code. A failed
    // member lookup is therefore shown here, and the dialog stays up with the items added so far.
    try {
        FormShow();
    } catch (KVTException& e) {
        e.Show();
    }
}

void TLiveTransponderAssignDlg::FormShow()
{
    m_transponderCombo->clear();
    m_driverCombo->clear();
    for (uint32_t trNo : m_transponders) {
        KVT_ASSERT(trNo != 0);
        AddSorted(m_transponderCombo, QString::number(trNo), trNo);
    }
    // Qt selects the first item added to an empty combo box, so the index is set after filling. A
    // single entry is preselected; with several, -1 forces a deliberate choice.
    m_transponderCombo->setCurrentIndex(m_transponders.size() == 1 ? 0 : -1);
    m_driverCombo->setCurrentIndex(-1);
    for (uint16_t arcNo : m_memberNos) {
        KVT_ASSERT(arcNo != 0);
        AddSorted(m_driverCombo, FromWindows1252(GetArchive().GetMember(arcNo).GetName()), arcNo);
    }
    m_driverCombo->setCurrentIndex(m_memberNos.size() == 1 ? 0 : -1);
}

void TLiveTransponderAssignDlg::OKBtnClick()
{
    if (m_transponderCombo->currentIndex() < 0) {
        ShowMessageBox({"Please select a transponder", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        // setResult does not close the dialog, so the user can choose and press OK again.
        setResult(mrNone);
        return;
    }
    if (m_driverCombo->currentIndex() < 0) {
        ShowMessageBox({"Please select a driver", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        setResult(mrNone);
        return;
    }
    // Both selections are checked before either variable is written, so a refused OK changes
    // neither.
    if (m_pTransponder)
        *m_pTransponder = static_cast<uint32_t>(m_transponderCombo->currentData().toULongLong());
    if (m_pMemberNo)
        *m_pMemberNo = static_cast<uint16_t>(m_driverCombo->currentData().toULongLong());
    accept();
}
