#pragma once
// The base of every screen and embedded sub-screen: shown and hidden with a notification, and
// switching between sub-screens inside one screen. A newly chosen screen is always shown and
// activated before the old one is hidden and deactivated.
#include <QWidget>

class TKVTBaseScr : public QWidget
{
    Q_OBJECT

public:
    // Created hidden.
    explicit TKVTBaseScr(QWidget* owner);

    // Right after the screen has been shown: overrides re-read the model.
    virtual void ActivateScreen() {}
    // Right after the screen has been hidden.
    virtual void DeactivateScreen() {}
    // An embedded member editor tells its host that the member it shows was edited.
    virtual void MemberDetailsChanged() {}

    void ShowScreen();
    void HideScreen();
    void SwitchSubScreen(TKVTBaseScr* next);
    TKVTBaseScr* CurrentSubScreen() const { return m_currentSubScreen; }
    QWidget* Owner() const { return m_owner; }
    // Gives the focus to the control only when it is shown, enabled and every parent is shown.
    bool FocusControl(QWidget* control);

private:
    QWidget* m_owner;
    TKVTBaseScr* m_currentSubScreen = nullptr;
};
