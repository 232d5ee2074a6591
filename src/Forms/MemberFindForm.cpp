/*
 * Turns what the official types into one archive number. OK starts the lookup: short text made up
 * of digits is taken as the number itself, other text goes to the archive's name search, and
 * unless that gives exactly one match the matches go on to the select dialog. The result waits in
 * m_memberNo, which each showing resets, so a caller reads it before the dialog is shown again.
 */
#include "Forms/MemberFindForm.h"

#include "Archive/Archive.h"
#include "Components/ControlHelpers.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/MemberSelectForm.h"
#include "Foundation/KVTException.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <string>

TMemberFindDlg* MemberFindDlg = nullptr;

TMemberFindDlg::TMemberFindDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("MemberFindDlg");
    setWindowTitle("Find a Member");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    group->setObjectName("SearchGroup");
    auto* groupLayout = new QVBoxLayout(group);
    auto* label = new QLabel("Enter name or archive number:", group);
    label->setObjectName("SearchLabel");
    m_search = new QLineEdit(group);
    m_search->setObjectName("SearchEdit");
    m_search->setMaxLength(20);
    m_search->setToolTip("Type a driver's name or archive number and press Enter to display their details");
    groupLayout->addWidget(label);
    groupLayout->addWidget(m_search);
    layout->addWidget(group);
    auto [buttons, ok, cancel] = MakeOkCancelRow(this, "OKBtn");
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TMemberFindDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Drops the result of an earlier use, so a cancelled dialog leaves -1.
    m_memberNo = -1;
    m_search->clear();
    m_search->setFocus();
}

void TMemberFindDlg::OKBtnClick()
{
    try {
        m_memberNo = FindMember();
        // With -1, such as after a cancelled selection, the dialog stays open for another try.
        if (m_memberNo != -1)
            done(mrOk);
    } catch (KVTException& e) {
        e.Show();
    }
}

int16_t TMemberFindDlg::FindMember()
{
    std::string text = ToWindows1252(m_search->text());
    // The limit of five digits keeps std::stoi from overflowing. "123" gives 123, while "40000"
    // passes here, exceeds 32767 and is searched for as a name.
    bool number = !text.empty() && text.size() <= 5 &&
                  std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
    if (number && std::stoi(text) <= 32767)
        return static_cast<int16_t>(std::stoi(text));
    std::vector<uint16_t> numbers;
    GetArchive().FindMembersByName(text.c_str(), numbers);
    if (numbers.size() == 1)
        return static_cast<int16_t>(numbers.front());
    TMemberSelectDlg* select = MemberSelectDlg;
    if (!KVT_ASSERT(select != nullptr))
        return -1;
    return select->SelectMember(numbers, false).archiveNumber;
}
