#pragma once
// The Race screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TRaceScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TRaceScr(QWidget* owner);
};

extern TRaceScr* RaceScr;
