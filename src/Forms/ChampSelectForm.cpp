/*
 * Asks for the round number, the ability update and the treatment of multi-leg finals when
 * championship points are added. Showing the dialog refreshes the region-dependent captions and
 * loads defaults from the championship and the meeting. The getters read the controls directly, so
 * their answers reflect what is on screen at the time of the call. Nothing is written back to the
 * championship here.
 */
#include "Forms/ChampSelectForm.h"

#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/Region.h"
#include "Frames/ChampScreenRules.h"
#include "Model/Meeting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TChampSelectDlg* ChampSelectDlg = nullptr;

TChampSelectDlg::TChampSelectDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ChampSelectDlg");
    setWindowTitle("Add Championship Points");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QGridLayout(this);
    auto* roundLabel = new QLabel("Enter Round Number:", this);
    roundLabel->setObjectName("RoundNoLabel");
    m_roundNoEdit = new QLineEdit(this);
    m_roundNoEdit->setObjectName("RoundNoEdit");
    m_roundNoEdit->setMaxLength(3);
    m_roundNoEdit->setMaximumWidth(40);
    SetNumericKeyFilter(m_roundNoEdit);
    m_updateAbilitiesCheck = new QCheckBox("Update Member Abilities:", this);
    m_updateAbilitiesCheck->setObjectName("UpdateAbilitiesCheck");
    m_updateAbilitiesCheck->setLayoutDirection(Qt::RightToLeft); // caption left of the box
    // A starting value; LoadDefaults replaces it with the championship's setting when the dialog
    // is shown.
    m_updateAbilitiesCheck->setChecked(true);

    m_multiLegFinalsGroup = new QGroupBox(this);
    m_multiLegFinalsGroup->setObjectName("MultiLegFinalsGroup");
    auto* group = new QVBoxLayout(m_multiLegFinalsGroup);
    m_multiLegFinalsGroupLabel = new QLabel(m_multiLegFinalsGroup);
    m_multiLegFinalsGroupLabel->setObjectName("MultiLegFinalsGroupLabel");
    QFont bold = m_multiLegFinalsGroupLabel->font();
    bold.setBold(true);
    m_multiLegFinalsGroupLabel->setFont(bold);
    m_oneChampRoundRadio = new QRadioButton(m_multiLegFinalsGroup);
    m_oneChampRoundRadio->setObjectName("OneChampRoundRadio");
    m_multiChampRoundsRadio = new QRadioButton(m_multiLegFinalsGroup);
    m_multiChampRoundsRadio->setObjectName("MultiChampRoundsRadio");
    // Both may be unchecked at once, so the buttons are not auto-exclusive but grouped.
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_oneChampRoundRadio);
    radios->addButton(m_multiChampRoundsRadio);
    group->addWidget(m_multiLegFinalsGroupLabel);
    group->addWidget(m_oneChampRoundRadio);
    group->addWidget(m_multiChampRoundsRadio);

    layout->addWidget(roundLabel, 0, 0);
    layout->addWidget(m_roundNoEdit, 0, 1, Qt::AlignLeft);
    layout->addWidget(m_updateAbilitiesCheck, 1, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(m_multiLegFinalsGroup, 2, 0, 1, 2);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    layout->addLayout(buttons, 3, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] {
        // Set before done() so that the flag is already true when the modal run returns. Cancel
        // leaves it at the false that FormShow stored.
        m_ok = true;
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TChampSelectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TChampSelectDlg::FormShow()
{
    m_ok = false;
    const std::string final = Region::GetString(eRegionFinal);
    // The captions are set on each showing rather than in the constructor, because the dialog is
    // created once while the words for the finals come from the region. Region strings are
    // converted from Windows-1252 to Qt text.
    m_multiLegFinalsGroupLabel->setText(FromWindows1252(std::string("Multi-Leg ") + Region::GetString(eRegionFinals)));
    m_oneChampRoundRadio->setText(FromWindows1252("One Championship round (using overall " + final + " results)"));
    m_multiChampRoundsRadio->setText(FromWindows1252("Multiple Championship rounds (one for each " + final + " leg)"));
    LoadDefaults();
    m_roundNoEdit->setFocus();
}

void TChampSelectDlg::LoadDefaults()
{
    const Championship& championship = GetChampionship();
    // Proposes the round after those already added: with 4 rounds added the field shows 5.
    m_roundNoEdit->setText(QString::number(championship.GetRoundsAdded() + 1));
    m_updateAbilitiesCheck->setChecked(championship.GetUpdateAbilities() != 0);
    // The choice matters from two final legs upwards. With fewer, the label and both buttons are
    // disabled and stay unticked, so GetLegMode returns 0 even if the championship has a stored
    // mode of 2.
    const bool severalLegs = GetMeeting().GetFinalRounds() >= 2;
    for (QWidget* control :
         {static_cast<QWidget*>(m_multiLegFinalsGroupLabel), static_cast<QWidget*>(m_oneChampRoundRadio),
          static_cast<QWidget*>(m_multiChampRoundsRadio)})
        control->setEnabled(severalLegs);
    auto* radios = m_oneChampRoundRadio->group();
    // An exclusive group does not let its ticked button be unticked, so exclusivity is lifted
    // while both are cleared. Without this, the choice from an earlier showing would survive.
    radios->setExclusive(false);
    m_oneChampRoundRadio->setChecked(false);
    m_multiChampRoundsRadio->setChecked(false);
    if (severalLegs) {
        switch (championship.GetLegMode()) {
        case 1:
            m_oneChampRoundRadio->setChecked(true);
            break;
        case 2:
            m_multiChampRoundsRadio->setChecked(true);
            break;
        default:
            // A stored mode other than 1 or 2 is reported, and both buttons are left unticked
            // instead of a choice being made for the user.
            AssertCheck(false, "false", "ChampSelectForm", __LINE__, "");
            break;
        }
    }
    // Turned on again after the defaults are in place, so that a click on one button unticks the
    // other. It accepts the state with neither ticked.
    radios->setExclusive(true);
}

uint8_t TChampSelectDlg::GetRoundNumber() const
{
    // The text is read afresh on each call, and turning it into a number is left entirely to
    // ReadChampRoundNumber.
    return ReadChampRoundNumber(ToWindows1252(m_roundNoEdit->text()));
}

bool TChampSelectDlg::GetUpdateAbilities() const
{
    return m_updateAbilitiesCheck->isChecked();
}

// Uses the same numbers as the championship's stored mode: 1 for one round from the overall
// result, 2 for a round per leg. 0 means neither button is ticked, either because there are fewer
// than two legs or because no choice was made.
uint8_t TChampSelectDlg::GetLegMode() const
{
    if (m_oneChampRoundRadio->isChecked())
        return 1;
    if (m_multiChampRoundsRadio->isChecked())
        return 2;
    return 0;
}
