#pragma once
// The modal "Select Class" dialog: asks for one of the archive's named classes.
#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;

class TClassSelectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TClassSelectDlg(QWidget* owner = nullptr);
    // The modal result; on OK the chosen class index is in classNo, on Cancel it is unchanged.
    int SelectClass(uint8_t* classNo, const char* prompt);

    void FormShow();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_prompt;
    QComboBox* m_combo;
    uint8_t* m_pClassNo = nullptr;
    const char* m_promptText = nullptr;
};

extern TClassSelectDlg* ClassSelectDlg;
