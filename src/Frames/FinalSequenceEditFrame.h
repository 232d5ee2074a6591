#pragma once
// The final sequence editor: every final race leg in the order it runs, with the race whose
// drivers marshal it. Works on a config it does not own; nothing is written to it before
// SaveToConfig.
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class RaceSequenceConfig;
class RaceSequence;
class TKVTStringGrid;

class TFinalSequenceEditScr : public QWidget
{
    Q_OBJECT

public:
    explicit TFinalSequenceEditScr(QWidget* owner);

    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    void SetConfig(RaceSequenceConfig* config);
    // Raises the refusal of a race marshalling itself; the config is then unchanged.
    void SaveToConfig();

    void UseFinalSequenceCheckBoxClick();
    void ResetToAllRacesBtnClick();
    void MoveUpBtnClick();
    void MoveDownBtnClick();
    void RemoveBtnClick();
    void UpdateControls();

    TKVTStringGrid* SequenceGrid() const { return m_grid; }

private:
    void FillMarshalChoices();
    void FillGrid(const RaceSequence& sequence);

    QLabel* m_readOnlyHint;
    QCheckBox* m_useCheck;
    TKVTStringGrid* m_grid;
    QPushButton* m_upBtn;
    QPushButton* m_downBtn;
    QPushButton* m_removeBtn;
    QPushButton* m_resetBtn;
    RaceSequenceConfig* m_config = nullptr;
    bool m_readOnly = false;
};
