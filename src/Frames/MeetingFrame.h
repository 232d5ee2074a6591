#pragma once
// The Meeting screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TMeetingScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TMeetingScr(QWidget *owner);
    ~TMeetingScr() override;
    // Loads a meeting or template file (a failure raises the program's exception).
    void LoadMeetingFile(const char *fileName);
};

extern TMeetingScr *MeetingScr;
