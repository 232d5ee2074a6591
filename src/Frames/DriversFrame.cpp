#include "Frames/DriversFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TDriversScr* DriversScr = nullptr;

TDriversScr::TDriversScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("DriversScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Drivers screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
