#pragma once
// "Test Transponders": while started, the dialog holds the timing hardware as the transponder
// test client and every transponder passing the loop gets a cell with its number, signal
// strength and battery state. Cells stand in columns of ten, the row chosen by the number's
// last digit; a new column opens when the row is taken in every column.
//
// Threads: TestHitCallback runs on the port's receive thread; it stores the passing under
// "TestAMBDlgMutex" and posts AddHit, which reads the stored passing on the GUI thread. A burst
// faster than the GUI thread shows the last passing stored.
#include <QDialog>
#include <QFrame>
#include <cstdint>
#include <functional>
#include <vector>

#include "Forms/TransponderDialogRules.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class Mutex;
class TimingHardwareController;

class TTransponderFrame : public QFrame
{
    Q_OBJECT

public:
    TTransponderFrame(QWidget* owner, uint32_t rowNumber);
    void ShowEmpty();
    void ShowHit(uint32_t transponder, uint8_t strength, uint8_t battery);
    bool IsUsed() const { return m_used; }
    uint32_t Transponder() const { return m_transponder; }

private:
    QProgressBar* m_strength;
    QLabel* m_noLabel;
    QLabel* m_noValue;
    QLabel* m_batteryLabel;
    QLabel* m_batteryValue;
    uint32_t m_transponder;
    bool m_used = false;
};

struct TestHit
{
    uint32_t source = 0;
    uint32_t transponder = 0;
    uint32_t time = 0;
    uint32_t flags = 0xFF00; // strength 0, battery unknown
};

class TTestAMBDlg : public QDialog
{
    Q_OBJECT

public:
    // The program's controller and lap beep unless given.
    explicit TTestAMBDlg(QWidget* owner = nullptr, TimingHardwareController* hardware = nullptr,
                         std::function<void(uint8_t)> playSound = {});
    ~TTestAMBDlg() override;

    void StartBtnClick();
    void StopBtnClick();
    void ClearBtnClick();
    void AddHit();
    // The port thread's passings; runs on that thread.
    static void TestHitCallback(uint8_t source, int32_t transponder, uint32_t time, uint16_t flags);

    bool IsStarted() const { return m_started; }
    const std::vector<std::vector<TTransponderFrame*>>& Columns() const { return m_columns; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // Esc and the window's close button end the test as closing does.
    void reject() override;

private:
private:
    void FormShow();
    void FormClose();
    void ResetCells();
    void AddColumn();
    void FitColumns();

    TimingHardwareController& m_hardware;
    std::function<void(uint8_t)> m_playSound;
    Mutex* m_pMutex; // shared by every dialog
    QWidget* m_trPanel;
    QScrollArea* m_trScroll;
    QLabel* m_statusLabel;
    QPushButton* m_startBtn;
    QPushButton* m_stopBtn;
    bool m_started = false;
    int m_nextColumnLeft = 2;
    std::vector<std::vector<TTransponderFrame*>> m_columns;
    TestHit m_lastHit;
};

extern TTestAMBDlg* TestAMBDlg;
