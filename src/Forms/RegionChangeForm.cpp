/*
 * Shows a fixed list of regions with the current one selected and, on OK, stores the choice
 * together with the default rules type that goes with it. The position in the combo box is itself
 * the region number, both when reading the settings and when writing them.
 */
#include "Forms/RegionChangeForm.h"

#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Forms/MainForm.h"
#include "Foundation/KVTException.h"
#include "Model/Settings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TRegionChangeDlg* RegionChangeDlg = nullptr;

TRegionChangeDlg::TRegionChangeDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("RegionChangeDlg");
    setWindowTitle("Select Region");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox");
    auto* groupLayout = new QHBoxLayout(group);
    auto* label = new QLabel("Region:", group);
    label->setObjectName("RegionLabel");
    m_regionCombo = new QComboBox(group);
    m_regionCombo->setObjectName("RegionCombo");
    // The order matters: SetRegion gets the index as it is, and OkBtnClick tests for 1, "USA &
    // Canada". Inserting or sorting entries would change the meaning of stored regions.
    m_regionCombo->addItems({"United Kingdom", "USA & Canada", "Africa"});
    groupLayout->addWidget(label);
    groupLayout->addWidget(m_regionCombo, 1);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("OkBtn");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("CancelBtn");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The dialog takes the size its contents need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TRegionChangeDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TRegionChangeDlg::FormShow()
{
    // Runs on each show, so a choice that was cancelled earlier does not linger in the combo box.
    m_regionCombo->setCurrentIndex(Settings::Get().GetRegion());
}

void TRegionChangeDlg::OkBtnClick()
{
    // A refused region is shown and the dialog stays open.
    Guarded([this] {
        int region = m_regionCombo->currentIndex();
        Settings& settings = Settings::Get();
        settings.SetRegion(region);
        // Region 1 gets RulesType_Roar; regions 0 and 2 both get RulesType_BrcaOnRoad.
        settings.SetDefaultRulesType(region == 1 ? RulesType_Roar : RulesType_BrcaOnRoad);
        // The main window need not exist yet when the region is asked for; if it does, its
        // regional texts are renewed at once.
        if (MainDlg)
            MainDlg.load()->UpdateRegionTexts();
        // Comes last inside the guard, so an exception from the lines above skips it.
        done(mrOk);
    });
}

void TRegionChangeDlg::CancelBtnClick()
{
    done(mrCancel);
}
