#pragma once
// The Practice screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TPracticeScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TPracticeScr(QWidget* owner);
};

extern TPracticeScr* PracticeScr;
