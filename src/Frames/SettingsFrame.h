#pragma once
// The Settings screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TSettingsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TSettingsScr(QWidget *owner);
};

extern TSettingsScr *SettingsScr;
