#pragma once
// The Personal Best screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TPersonalBestScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TPersonalBestScr(QWidget* owner);
};

extern TPersonalBestScr* PersonalBestScr;
