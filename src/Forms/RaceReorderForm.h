#pragma once
// The modal "Reorder Races" dialog: the order of the races, with empty races moved to the end
// to be deleted. It changes nothing in the meeting: the caller applies the order.
#include <QDialog>
#include <cstdint>

class QGroupBox;
class QListWidget;

class TRaceReorderDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TRaceReorderDlg(QWidget* owner = nullptr);

    bool IsAccepted() const { return m_accepted; }
    // Byte i = the old index of the race at position i, for the first 20 items; the caller fills
    // the list with 255 first.
    void GetRaceOrder(uint8_t order[20]) const;

    void FormShow();
    void MoveRaceUpBtnClick();
    void MoveRaceDownBtnClick();
    void DeleteRaceBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QGroupBox* m_box;
    QListWidget* m_numbers;
    QListWidget* m_races;
    bool m_accepted = false;
};

extern TRaceReorderDlg* RaceReorderDlg;
