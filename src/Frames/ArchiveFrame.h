#pragma once
// The Archive screen of the main window. Only its frame exists yet: the screen's own work
// arrives with its issue.
#include "Frames/KVTBaseScr.h"

class TArchiveScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TArchiveScr(QWidget* owner);
    ~TArchiveScr() override;
    // Loads an archive file (a failure raises the program's exception).
    void LoadArchive(const char* fileName);
};

extern TArchiveScr* ArchiveScr;
