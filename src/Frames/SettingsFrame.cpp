#include "Frames/SettingsFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TSettingsScr *SettingsScr = nullptr;

TSettingsScr::TSettingsScr(QWidget *owner) : TKVTBaseScr(owner)
{
    setObjectName("SettingsScr");
    auto *layout = new QVBoxLayout(this);
    auto *placeholder = new QLabel("Settings screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
