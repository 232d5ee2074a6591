#pragma once
// A narrow dialog whose caption the window manager would cut ("Print a…er list"): the window
// manager draws it in its own, often bolder and larger, font beside the window's icon and
// buttons, so the dialog is made at least as wide as that takes, with a fifth to spare.
#include <QDialog>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

inline int DialogTitleWidth(const QWidget* window)
{
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(window->windowTitle()) * 6 / 5 + 5 * metrics.height() + 16;
}

inline void FitDialogToTitle(QDialog* dialog)
{
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), DialogTitleWidth(dialog)));
}
