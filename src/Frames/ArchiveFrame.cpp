#include "Frames/ArchiveFrame.h"

#include "Archive/Archive.h"
#include "Forms/MainForm.h"
#include <QLabel>
#include <QVBoxLayout>

TArchiveScr* ArchiveScr = nullptr;

TArchiveScr::TArchiveScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ArchiveScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Archive screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
    Archive::SetStateCallback([](bool) {
        if (TMainDlg* main = MainDlg.load())
            main->PostUpdateSaveAllButtons();
    });
}

TArchiveScr::~TArchiveScr()
{
    Archive::SetStateCallback(nullptr);
}

void TArchiveScr::LoadArchive(const char* fileName)
{
    GetArchive().Load(fileName, true);
}
