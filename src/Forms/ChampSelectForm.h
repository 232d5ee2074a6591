#pragma once
// The modal "Add Championship Points" dialog: the championship round the meeting's results
// become, whether the members' abilities are updated, and for a meeting with several final legs
// whether they make one championship round or one each.
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TChampSelectDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TChampSelectDlg(QWidget* owner = nullptr);

    void FormShow();
    void LoadDefaults();
    bool IsOk() const { return m_ok; }
    // Counted from 0; 255 for a number the championship refuses.
    uint8_t GetRoundNumber() const;
    bool GetUpdateAbilities() const;
    // 1 one round, 2 a round per leg, 0 neither (the championship keeps its mode).
    uint8_t GetLegMode() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_roundNoEdit;
    QCheckBox* m_updateAbilitiesCheck;
    QGroupBox* m_multiLegFinalsGroup;
    QLabel* m_multiLegFinalsGroupLabel;
    QRadioButton* m_oneChampRoundRadio;
    QRadioButton* m_multiChampRoundsRadio;
    bool m_ok = false;
};

extern TChampSelectDlg* ChampSelectDlg;
