#pragma once
// The Archive screen's small dialogs: the class running order, the "Multi-Clear" of chosen
// fields of every member, and the member-list print choice. Each is created once and keeps its
// choices between showings.
#include <QDialog>
#include <cstdint>
#include <vector>

class QCheckBox;
class QListWidget;
class QRadioButton;
struct OutputDestination;

class TArchiveClassOrderDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TArchiveClassOrderDlg(QWidget* owner = nullptr);

    void FormShow();
    void LoadClasses();
    void OKBtnClick();
    void CancelBtnClick();
    // Ctrl+Up and Ctrl+Down move the chosen class; true when the key was used.
    bool ClassOrderListKeyDown(int key, bool ctrl);
    void MoveClassUpBtnClick();
    void MoveClassDownBtnClick();
    void ApplyOrder();

    QListWidget* ClassOrderList() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Move(bool up);

    QListWidget* m_list;
    std::vector<uint8_t> m_unnamed; // class slots without a name, in running order
};

class TArchiveFieldClearDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TArchiveFieldClearDlg(QWidget* owner = nullptr);
    void OKBtnClick();

private:
    QCheckBox* m_memberTypes;
    QCheckBox* m_carMakes;
    QCheckBox* m_abilities;
    QCheckBox* m_formulas;
};

class TArchivePrintDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TArchivePrintDlg(QWidget* owner = nullptr);
    // Shows the dialog and prints the member list on OK.
    void Execute(const OutputDestination& destination);
    void OKBtnClick();
    void CancelBtnClick();

private:
    QRadioButton* m_byNumber;
    QRadioButton* m_alphabetically;
    bool m_ok = false;
};

extern TArchiveClassOrderDlg* ArchiveClassOrderDlg;
extern TArchiveFieldClearDlg* ArchiveFieldClearDlg;
extern TArchivePrintDlg* ArchivePrintDlg;
