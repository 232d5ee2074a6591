#pragma once
// The modal "Find a Member" dialog: an archive number, or a name fragment that is looked up
// (several matches are offered in the select dialog).
#include <QDialog>
#include <cstdint>

class QLineEdit;

class TMemberFindDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TMemberFindDlg(QWidget* owner = nullptr);

    void OKBtnClick();
    // The archive number found, -1 for none; raises the unknown-member exception.
    int16_t FindMember();
    int16_t GetMemberNo() const { return m_memberNo; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_search;
    int16_t m_memberNo = -1;
};

extern TMemberFindDlg* MemberFindDlg;
