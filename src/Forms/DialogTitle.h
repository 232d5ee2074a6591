#pragma once
// A narrow dialog whose caption the window manager would cut ("Print a…er list"): the window
// manager draws it in bold beside the window's icon and buttons, so the dialog is made at least
// that wide.
#include <QDialog>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

inline void FitDialogToTitle(QDialog* dialog)
{
    QFont font = dialog->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int needed = metrics.horizontalAdvance(dialog->windowTitle()) + 4 * metrics.height() + 16;
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), needed));
}
