#pragma once
// The modal "Select Member" dialog: lists candidate members alphabetically for the official
// to choose one, optionally as a copy to a new member.
#include <QDialog>
#include <cstdint>
#include <vector>

class QPushButton;
class TKVTStringGrid;

struct MemberSelectResult
{
    int16_t archiveNumber = -1;
    uint8_t copyToNewMember = 0;
};

class TMemberSelectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TMemberSelectDlg(QWidget* owner = nullptr);
    // The given numbers are members of the archive.
    MemberSelectResult SelectMember(const std::vector<uint16_t>& numbers, bool copyAllowed);
    TKVTStringGrid* MemberList() const { return m_list; }

    void OKBtnClick();
    void CreateCopyBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillList(const std::vector<uint16_t>& numbers);

    TKVTStringGrid* m_list;
    QPushButton* m_copyBtn;
    bool m_chosen = false;
    bool m_copy = false;
};

// The order of the list: surname, then first name, ignoring case; the same full name by class.
std::vector<uint16_t> SortMembersForSelection(const std::vector<uint16_t>& numbers);

extern TMemberSelectDlg* MemberSelectDlg;
