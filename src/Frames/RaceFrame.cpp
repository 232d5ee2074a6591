#include "Frames/RaceFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TRaceScr* RaceScr = nullptr;

TRaceScr::TRaceScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("RaceScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Race screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
