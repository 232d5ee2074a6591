#pragma once
// Measures what a shown screen or dialog lets the official see: every heading and caption against
// the room its cell or control has, and named controls of one parent against each other (none
// may cover another). Failures() lists each fault, one a line.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <map>
#include <sstream>
#include <vector>

#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Forms/DialogTitle.h"

namespace layoutfit {
QString Shown(QString text)
{
    // An access key's "&" is not drawn; "&&" draws one.
    return text.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

QString PathOf(const QWidget* widget)
{
    QString path = widget->objectName();
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->objectName().isEmpty())
            path = parent->objectName() + "/" + path;
        if (parent->isWindow())
            break;
    }
    return path;
}

class FitChecker
{
public:
    void Check(QWidget* root)
    {
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->window() != root->window() || !widget->isVisibleTo(root->window()))
                continue;
            if (auto* grid = qobject_cast<TKVTStringGrid*>(widget))
                CheckGrid(grid);
            else if (auto* label = qobject_cast<QLabel*>(widget))
                CheckLabel(label);
            else if (auto* combo = qobject_cast<QComboBox*>(widget))
                CheckCombo(combo);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                CheckButton(button);
        }
        CheckOverlaps(root);
        if (root->isWindow() && qobject_cast<QDialog*>(root))
            CheckTitle(root);
    }

    std::string Failures() const { return m_failures.str(); }
    int Checked() const { return m_checked; }

private:
    void Expect(const QWidget* widget, const QString& text, int needed, int room)
    {
        ++m_checked;
        if (needed > room)
            m_failures << PathOf(widget).toStdString() << ": \"" << text.toStdString() << "\" needs " << needed
                       << " px, has " << room << "\n";
    }

    void CheckGrid(TKVTStringGrid* grid)
    {
        QHeaderView* header = grid->horizontalHeader();
        if (!header->isVisible())
            return;
        QFontMetrics metrics(header->font());
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int section = 0; section < header->count(); ++section) {
            QString text = grid->model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty() || header->isSectionHidden(section))
                continue;
            const int needed = metrics.horizontalAdvance(text) + margins;
            Expect(grid, text, needed, header->sectionSize(section));
            // Without a scroll bar to reach it, a heading past the grid's right edge is cut off; a
            // dialog's grid is made wide enough for its columns (a scroll bar there hides them).
            if (grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || qobject_cast<QDialog*>(grid->window()))
                Expect(grid, text + " (right edge)", header->sectionPosition(section) + needed,
                       grid->viewport()->width());
        }
        // A combo column's choices show in a list laid over the cell.
        if (QComboBox* combo = grid->ComboBox()) {
            const int arrow = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo);
            const KvtGridData& data = grid->Data();
            for (int col = data.FixedCols(); col < data.ColCount(); ++col) {
                const TStringGridColData* column = data.ColData(col);
                if (!column || column->m_colCellType != EGridCellType_Combo)
                    continue;
                for (const std::string& item : column->itemTexts) {
                    QString text = QString::fromLatin1(item.c_str());
                    Expect(grid, text, metrics.horizontalAdvance(text) + arrow + 6, ScaleX(data.ColWidth(col)) + 1);
                }
            }
        }
    }

    void CheckLabel(QLabel* label)
    {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()) ||
            !label->pixmap().isNull())
            return;
        QString text = label->buddy() ? Shown(label->text()) : label->text();
        const int room = label->contentsRect().width() - 2 * label->margin() - std::max(label->indent(), 0);
        // A wrapping label breaks between words and lines: each must fit.
        const QStringList parts =
            label->wordWrap() ? text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts) : text.split('\n');
        for (const QString& part : parts)
            Expect(label, part, label->fontMetrics().horizontalAdvance(part), room);
    }

    void CheckCombo(QComboBox* combo)
    {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i) {
            QString text = combo->itemText(i);
            if (!text.isEmpty())
                Expect(combo, text, combo->fontMetrics().horizontalAdvance(text), field.width());
        }
    }

    void CheckButton(QAbstractButton* button)
    {
        QString text = Shown(button->text());
        if (text.isEmpty())
            return;
        if (qobject_cast<QPushButton*>(button)) {
            // The text and a few pixels of bevel on each side.
            Expect(button, text,
                   button->fontMetrics().horizontalAdvance(text) + 8 +
                       (button->icon().isNull() ? 0 : button->iconSize().width() + 4),
                   button->width());
        } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) ||
                   qobject_cast<QToolButton*>(button)) {
            // Their size hints are their contents with no minimum added.
            Expect(button, text, button->sizeHint().width(), button->width());
        }
    }

    // A window manager draws the title beside the window's icon and its buttons: a dialog
    // narrower than that shows "Print a…er list".
    void CheckTitle(QWidget* window)
    {
        Expect(window, window->windowTitle() + " (title)", DialogTitleWidth(window), window->width());
    }

    // Controls placed side by side must not cover each other: the program's own controls (named)
    // that share a parent, not the parts Qt builds inside a control.
    void CheckOverlaps(QWidget* root)
    {
        std::map<QWidget*, std::vector<QWidget*>> siblings;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            if (widget->isWindow() || widget->window() != root->window() || !widget->isVisibleTo(root->window()) ||
                widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
                continue;
            const bool control = qobject_cast<QLabel*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
                                 qobject_cast<QAbstractScrollArea*>(widget) || qobject_cast<QGroupBox*>(widget);
            // A control of no size (a key catcher) shows nothing to cover or cut.
            if (!control || widget->width() <= 0 || widget->height() <= 0)
                continue;
            siblings[widget->parentWidget()].push_back(widget);
            // A control reaching past its parent's edge is cut off there, unless the parent is a
            // scroll area's contents, which scroll to it.
            QWidget* parent = widget->parentWidget();
            const bool scrolls = parent && parent->parentWidget() &&
                                 qobject_cast<QAbstractScrollArea*>(parent->parentWidget()->parentWidget());
            ++m_checked;
            if (parent && !scrolls && !parent->rect().contains(widget->geometry()))
                m_failures << PathOf(widget).toStdString() << " is cut off by the edge of "
                           << parent->objectName().toStdString() << " (" << Text(widget->geometry()) << " in "
                           << Text(parent->rect()) << ")\n";
        }
        for (const auto& [parent, controls] : siblings) {
            for (size_t i = 0; i < controls.size(); ++i)
                for (size_t j = i + 1; j < controls.size(); ++j) {
                    ++m_checked;
                    if (controls[i]->geometry().intersects(controls[j]->geometry()))
                        m_failures << PathOf(controls[i]).toStdString() << " overlaps "
                                   << controls[j]->objectName().toStdString() << "\n";
                }
        }
    }

    static std::string Text(const QRect& rect)
    {
        std::ostringstream text;
        text << rect.width() << "x" << rect.height() << "+" << rect.x() << "+" << rect.y();
        return text.str();
    }

    std::ostringstream m_failures;
    int m_checked = 0;
};
} // namespace layoutfit
