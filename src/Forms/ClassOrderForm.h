#pragma once
// The modal "Class Order" dialog: the running order of the class groups that have drivers; the
// others follow them in their previous order. Changes the meeting only on OK.
#include <QDialog>
#include <cstdint>
#include <vector>

class QListWidget;

class TClassOrderDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TClassOrderDlg(QWidget* owner = nullptr);

    void LoadGroups();
    void ApplyOrder();
    void MoveClassUpBtnClick();
    void MoveClassDownBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    std::vector<uint8_t> m_leftOut;
};

extern TClassOrderDlg* ClassOrderDlg;

// Moves the selected item of a list one place up or down with its data; nothing at the ends or
// without a selection.
void MoveListItem(QListWidget* list, int step);
