#pragma once
// The Drivers screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TDriversScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TDriversScr(QWidget* owner);
    // The end-of-stage sort; the screen's own issue fills it.
    void SortRaces() {}
};

extern TDriversScr* DriversScr;
