#pragma once
// Asks for the region the program is used in when no settings could be loaded. The region
// decides the regional wording, the date format and the default rules type of new meetings.
#include <QDialog>

class QComboBox;

class TRegionChangeDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TRegionChangeDlg(QWidget* owner = nullptr);
    QComboBox* RegionCombo() const { return m_regionCombo; }
    void OkBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    QComboBox* m_regionCombo;
};

extern TRegionChangeDlg* RegionChangeDlg;
