#pragma once
// The archive's 20 class names, 20 car makes and 20 member types, edited in place (every
// keystroke is stored), and the button to the class running order.
#include "Frames/KVTBaseScr.h"

#include <string>

class QLabel;
class QPushButton;
class TKVTStringGrid;

class TArchiveDetailsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    explicit TArchiveDetailsScr(QWidget* owner);

    void EnableDetails();
    void DisableDetails();
    void ActivateScreen() override;

    void ClassesGridSetEditText(int row, const std::string& text);
    void CarNamesGridSetEditText(int row, const std::string& text);
    void MemberTypesGridSetEditText(int row, const std::string& text);
    void EditClassOrderBtnClick();

private:
    void SetEditText(TKVTStringGrid* grid, int row, const std::string& text);

    TKVTStringGrid* m_classes;
    TKVTStringGrid* m_carNames;
    TKVTStringGrid* m_memberTypes;
    QLabel* m_labels[3];
    QPushButton* m_classOrderBtn;
};
