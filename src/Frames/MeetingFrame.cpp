#include "Frames/MeetingFrame.h"

#include "Forms/MainForm.h"
#include "Model/Meeting.h"
#include <QLabel>
#include <QVBoxLayout>

TMeetingScr *MeetingScr = nullptr;

TMeetingScr::TMeetingScr(QWidget *owner) : TKVTBaseScr(owner)
{
    setObjectName("MeetingScr");
    auto *layout = new QVBoxLayout(this);
    auto *placeholder = new QLabel("Meeting screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
    // The meeting's document state reaches the main window's Save All buttons.
    Meeting::SetSaveStateHook([](uint8_t) {
        if (TMainDlg *main = MainDlg.load())
            main->PostUpdateSaveAllButtons();
    });
}

TMeetingScr::~TMeetingScr() { Meeting::SetSaveStateHook(nullptr); }

void TMeetingScr::LoadMeetingFile(const char *fileName)
{
    GetMeeting().Load(fileName);
    if (TMainDlg *main = MainDlg.load())
        main->PostUpdateSaveAllButtons();
}
