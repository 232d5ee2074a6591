/*
 * Asks whether the race and car number are printed for each driver. Each showing resets the
 * accepted flag and enables the check box only if the meeting has races. GetPrintFields then
 * builds the list from the state of the box, whichever button closed the dialog, so IsAccepted has
 * to be asked separately.
 */
#include "Forms/DriverPrintFieldSelectForm.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Forms/DialogTitle.h"
#include "Model/Meeting.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

TDriverPrintFieldSelectDlg* DriverPrintFieldSelectDlg = nullptr;

namespace {
constexpr int cRaceField = 43;
constexpr int cCarField = 2;
} // namespace

TDriverPrintFieldSelectDlg::TDriverPrintFieldSelectDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("DriverPrintFieldSelectDlg");
    setWindowTitle("Select fields to print");
    // Has to follow setWindowTitle, as the width is measured from the title.
    FitDialogToTitle(this);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Fields to print for each driver", this);
    group->setObjectName("FieldsGroup");
    auto* groupLayout = new QVBoxLayout(group);
    m_raceCar = new QCheckBox("Race and car number", group);
    m_raceCar->setObjectName("RaceCarCheckBox");
    // Set here and not in FormShow, so the user's choice lasts while the dialog object is reused.
    m_raceCar->setChecked(true);
    groupLayout->addWidget(m_raceCar);
    layout->addWidget(group);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_accepted = true;
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TDriverPrintFieldSelectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TDriverPrintFieldSelectDlg::FormShow()
{
    // Without this a cancel after an earlier OK would still count as accepted.
    m_accepted = false;
    m_raceCar->setEnabled(GetMeeting().GetNoOfRaces() != 0);
}

PrintFieldList TDriverPrintFieldSelectDlg::GetPrintFields() const
{
    PrintFieldList fields;
    // A disabled box keeps its tick, so a meeting without races needs the isEnabled test to get an
    // empty list.
    if (m_raceCar->isEnabled() && m_raceCar->isChecked()) {
        AddPrintField(fields, cRaceField);
        AddPrintField(fields, cCarField);
    }
    return fields;
}
