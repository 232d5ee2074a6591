/*
 * Asks for a class and hands its index back through the caller's pointer. SelectClass parks the
 * pointer and the prompt in members while the modal dialog runs; FormShow reads the prompt and
 * OkBtnClick writes through the pointer. Both are cleared afterwards, so they need to stay valid
 * only during the call.
 */
#include "Forms/ClassSelectForm.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Platform/MessageBoxService.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TClassSelectDlg* ClassSelectDlg = nullptr;

namespace {
const char* const cDefaultPrompt = "Please select a Class:";
}

TClassSelectDlg::TClassSelectDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("ClassSelectDlg");
    setWindowTitle("Select Class");
    auto* layout = new QGridLayout(this);
    m_prompt = new QLabel(cDefaultPrompt, this);
    m_prompt->setObjectName("PromptLabel");
    auto* label = new QLabel("Class", this);
    label->setObjectName("Label1");
    m_combo = new QComboBox(this);
    m_combo->setObjectName("ClassCombo");
    layout->addWidget(m_prompt, 0, 0, 1, 2);
    layout->addWidget(label, 1, 0);
    layout->addWidget(m_combo, 1, 1);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this);
    layout->addLayout(buttons, 2, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OkBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

int TClassSelectDlg::SelectClass(uint8_t* classNo, const char* prompt)
{
    // Without a place for the answer the dialog is not opened, and the caller sees a cancel.
    if (!KVT_ASSERT(classNo != NULL))
        return mrCancel;
    m_pClassNo = classNo;
    m_promptText = prompt;
    int result = ExecModal(*this);
    // Once cleared, a showing outside SelectClass uses the default prompt and OK writes nothing.
    m_pClassNo = nullptr;
    m_promptText = nullptr;
    return result;
}

void TClassSelectDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Guarded([this] { FormShow(); });
}

void TClassSelectDlg::FormShow()
{
    m_prompt->setText(FromWindows1252(m_promptText ? m_promptText : cDefaultPrompt));
    m_combo->clear();
    const Archive& archive = GetArchive();
    for (uint8_t c = 0; c < 20; ++c) {
        const char* name = archive.GetClassName(c);
        // Unnamed classes are skipped, so the class index is stored with each entry: if only
        // classes 0 and 3 have names, rows 0 and 1 hold 0 and 3.
        if (name && name[0])
            m_combo->addItem(FromWindows1252(name), c);
    }
    // Nothing is preselected, so the user has to choose before OkBtnClick accepts.
    m_combo->setCurrentIndex(-1);
}

void TClassSelectDlg::OkBtnClick()
{
    if (m_combo->currentIndex() < 0) {
        ShowMessageBox({"Please select a class", "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK});
        return;
    }
    if (m_pClassNo)
        *m_pClassNo = static_cast<uint8_t>(m_combo->currentData().toInt());
    done(mrOk);
}
