#pragma once
// Ties one of the running race's unknown transponders to one of its booked drivers who have not
// started yet; the race screen hands the chosen pair to the race timer.
#include <QDialog>

#include <cstdint>
#include <vector>

class QComboBox;

class TLiveTransponderAssignDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TLiveTransponderAssignDlg(QWidget* owner = nullptr);
    // Modal result; OK (1) means both variables were written (each only when given).
    virtual int Execute(const std::vector<uint32_t>& transponders, const std::vector<uint16_t>& memberNos,
                        uint16_t* memberNo, uint32_t* transponder);
    void OKBtnClick();
    QComboBox* TransponderCombo() const { return m_transponderCombo; }
    QComboBox* DriverCombo() const { return m_driverCombo; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    QComboBox* m_transponderCombo;
    QComboBox* m_driverCombo;
    std::vector<uint32_t> m_transponders;
    std::vector<uint16_t> m_memberNos;
    uint32_t* m_pTransponder = nullptr;
    uint16_t* m_pMemberNo = nullptr;
};

// The program's dialog, set while it exists.
extern TLiveTransponderAssignDlg* LiveTransponderAssignDlg;
