#pragma once
// The Championship screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TChampScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TChampScr(QWidget* owner);
    // Championships are not built yet: these do nothing.
    void LoadChampionship(const char*) {}
    void AddPoints() {}
};

extern TChampScr* ChampScr;
