#include "Frames/ResultsFrame.h"

#include <QLabel>
#include <QVBoxLayout>

TResultsScr* ResultsScr = nullptr;

TResultsScr::TResultsScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ResultsScr");
    auto* layout = new QVBoxLayout(this);
    auto* placeholder = new QLabel("Results screen (not built yet)", this);
    placeholder->setObjectName("PlaceholderLabel");
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
}
