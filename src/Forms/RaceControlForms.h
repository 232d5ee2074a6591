#pragma once
// The race screen's two control dialogs: the countdown length in minutes for its Time button,
// and the choice of the next race to run (round type, race and round, with the jumps between
// practice, qualifying and the finals). Both run on the GUI thread; what the race select changes
// reaches the race screen through the race timer's display requests.
#include <QDialog>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class Meeting;
class RaceTimer;

class TCountdownTimeEntryDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TCountdownTimeEntryDlg(QWidget* owner = nullptr);
    // Modal result; on OK (1) *countdownSeconds holds the minutes entered x 60.
    int Execute(int32_t* countdownSeconds);
    void OkBtnClick();
    QLineEdit* TimeEdit() const { return m_timeEdit; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_timeEdit;
    int32_t* m_pCountdownSeconds = nullptr;
};

class TRaceSelectDlg : public QDialog
{
    Q_OBJECT

public:
    // The program's meeting and race timer unless given.
    explicit TRaceSelectDlg(QWidget* owner = nullptr, Meeting* meeting = nullptr, RaceTimer* timer = nullptr);
    // Shows the dialog modally; it has no result.
    void Execute();
    void OkBtnClick();
    void CancelBtnClick();
    void GoBackToPracticeBtnClick();
    void JumpToQualifyingBtnClick();
    void JumpToFinalsBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void JumpTo(uint8_t roundType);
    void SelectRoundTypeItem(uint8_t roundType);
    Meeting& GetMeetingInUse() const;
    RaceTimer& GetTimer() const;

    Meeting* m_meeting;
    RaceTimer* m_timer;
    QComboBox* m_roundTypeCombo;
    QLineEdit* m_raceNoEdit;
    QLineEdit* m_roundNoEdit;
    QPushButton* m_goBackToPracticeBtn;
    QPushButton* m_jumpToQualifyingBtn;
    QPushButton* m_jumpToFinalsBtn;
};

// The program's dialogs, set while they exist.
extern TCountdownTimeEntryDlg* CountdownTimeEntryDlg;
extern TRaceSelectDlg* RaceSelectDlg;
