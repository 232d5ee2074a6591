/*
 * Asks which championship tables are wanted. The choice lives in the radio buttons, which the two
 * Include methods read directly, and m_ok tells whether the last showing ended with OK. A caller
 * checks IsOk first, since the Include methods answer from the buttons even after a cancel.
 */
#include "Forms/PrintChampTablesForm.h"

#include "Components/ControlHelpers.h"
#include "Components/ModalRunner.h"
#include "Forms/DialogTitle.h"

#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TPrintChampTablesDlg* PrintChampTablesDlg = nullptr;

TPrintChampTablesDlg::TPrintChampTablesDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("PrintChampTablesDlg");
    setWindowTitle("Which Championship Tables");
    FitDialogToTitle(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto radio = [&](const char* name, const char* caption) {
        auto* button = new QRadioButton(caption, this);
        button->setObjectName(name);
        layout->addWidget(button);
        return button;
    };
    m_overall = radio("OverallTablesRadio", "Overall Tables");
    m_formula = radio("FormulaTablesRadio", "Formula Tables");
    m_all = radio("AllTablesRadio", "All Tables");
    m_overall->setChecked(true);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        m_ok = true;
        done(mrOk);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TPrintChampTablesDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // An OK from an earlier showing must not count for this one.
    m_ok = false;
}

bool TPrintChampTablesDlg::IncludeClassTables() const
{
    // "Overall" selects the class tables alone and "Formula" the formula tables alone; "All" makes
    // both methods true.
    return m_overall->isChecked() || m_all->isChecked();
}

bool TPrintChampTablesDlg::IncludeFormulaTables() const
{
    return m_formula->isChecked() || m_all->isChecked();
}
