#include "Frames/ChampFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TChampScr* ChampScr = nullptr;

TChampScr::TChampScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ChampScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Championship screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
