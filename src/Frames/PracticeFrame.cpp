#include "Frames/PracticeFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TPracticeScr* PracticeScr = nullptr;

TPracticeScr::TPracticeScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("PracticeScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Practice screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
