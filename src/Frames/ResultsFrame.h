#pragma once
// The Results screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TResultsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TResultsScr(QWidget* owner);
};

extern TResultsScr* ResultsScr;
