/*
 * Asks which practice results are wanted, the summary or one driver's lap times. The radio buttons
 * hold the choice while the dialog is open; OK copies it into m_driverLaps, which DriverLaps
 * reports afterwards.
 */
#include "Forms/PracticeResultsPrintForm.h"

#include "Components/ControlHelpers.h"
#include "Components/ModalRunner.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TPracticeResultsPrintDlg* PracticeResultsPrintDlg = nullptr;

TPracticeResultsPrintDlg::TPracticeResultsPrintDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("PracticeResultsPrintDlg");
    setWindowTitle("Select Results");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox1");
    auto* groupLayout = new QVBoxLayout(group);
    m_summaryRadio = new QRadioButton("Summary for all drivers", group);
    m_summaryRadio->setObjectName("ResultsSummaryRadio");
    // Agrees with m_driverLaps starting as false. The two buttons share a parent, so Qt lets just
    // one be on.
    m_summaryRadio->setChecked(true);
    m_detailedRadio = new QRadioButton("Lap times for selected driver", group);
    m_detailedRadio->setObjectName("DetailedResultsRadio");
    groupLayout->addWidget(m_summaryRadio);
    groupLayout->addWidget(m_detailedRadio);
    layout->addWidget(group);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    // Comes last, so that the size hint takes in all the widgets added above.
    setFixedSize(sizeHint());
}

void TPracticeResultsPrintDlg::OkBtnClick()
{
    if (m_summaryRadio->isChecked())
        m_driverLaps = false;
    else if (m_detailedRadio->isChecked())
        m_driverLaps = true;
    done(mrOk);
}

void TPracticeResultsPrintDlg::CancelBtnClick()
{
    // Leaves m_driverLaps at the last OK, while the radio buttons keep any change made before the
    // cancel.
    done(mrCancel);
}
