#pragma once
// How many drivers of the meeting are entered in each class, and in total; recounted on every
// activation.
#include "Frames/KVTBaseScr.h"

class TKVTStringGrid;

class TEntriesScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TEntriesScr(QWidget* owner);
    void ActivateScreen() override;
    TKVTStringGrid* TotalsGrid() const { return m_grid; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKVTStringGrid* m_grid;
};
