#include "Frames/PersonalBestFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TPersonalBestScr* PersonalBestScr = nullptr;

TPersonalBestScr::TPersonalBestScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("PersonalBestScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Personal Best screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
