/*
 * Implements the show and hide sequence behind sub-screen switching, plus a focus helper that
 * refuses controls the user could not reach.
 */
#include "Frames/KVTBaseScr.h"

TKVTBaseScr::TKVTBaseScr(QWidget* owner) : QWidget(owner), m_owner(owner)
{
    hide();
}

void TKVTBaseScr::ShowScreen()
{
    show();
    ActivateScreen();
}

void TKVTBaseScr::HideScreen()
{
    hide();
    DeactivateScreen();
}

void TKVTBaseScr::SwitchSubScreen(TKVTBaseScr* next)
{
    if (!next || next == m_currentSubScreen)
        return;
    next->ShowScreen();
    if (m_currentSubScreen)
        m_currentSubScreen->HideScreen();
    // Updated last, so CurrentSubScreen still returns the old screen during both notifications.
    m_currentSubScreen = next;
}

bool TKVTBaseScr::FocusControl(QWidget* control)
{
    if (!control || control->isHidden() || !control->isEnabled())
        return false;
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->isHidden())
            return false;
    }
    control->setFocus();
    return true;
}
