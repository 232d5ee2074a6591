/*
 * Routes key presses from a grid, its viewport and the cell editors opened in it to one handler,
 * and decides which keys a numeric cell accepts. SetGridKeyHandler attaches a filter object to the
 * grid, and the filter attaches itself to each editor as it appears.
 */
#include "Frames/GridKeyHandler.h"

#include "Components/KVTStringGrid.h"
#include "Foundation/KeyFilter.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <cstring>

namespace {
class GridKeyFilter : public QObject
{
public:
    // The grid is the parent, so the filter is destroyed with it; the object name lets
    // SetGridKeyHandler find it again.
    GridKeyFilter(TKVTStringGrid* grid, std::function<bool(QKeyEvent*)> handler)
        : QObject(grid), m_handler(std::move(handler))
    {
        setObjectName("GridKeyFilter");
        grid->installEventFilter(this);
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // A child may not be fully constructed when this event arrives, so it is only asked
            // whether it is a widget.
            if (child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::FocusIn && watched->parent() && watched->parent()->parent() == parent()) {
            // The view installs its delegate on a new editor after it was added, and the delegate
            // takes Tab for itself: installing again puts this filter first.
            watched->installEventFilter(this);
        } else if (event->type() == QEvent::KeyPress && m_handler) {
            return m_handler(static_cast<QKeyEvent*>(event));
        }
        return false;
    }

private:
    std::function<bool(QKeyEvent*)> m_handler;
};
} // namespace

void SetGridKeyHandler(TKVTStringGrid* grid, std::function<bool(QKeyEvent*)> handler)
{
    if (!grid)
        return;
    // The running filter is deleted at once, so a handler must not replace itself from within its
    // own call. A null handler just removes the old one.
    delete grid->findChild<GridKeyFilter*>("GridKeyFilter", Qt::FindDirectChildrenOnly);
    if (handler)
        new GridKeyFilter(grid, std::move(handler));
}

bool IsGridNumericKey(const QKeyEvent* event, const char* extra)
{
    QString text = event->text();
    bool ctrlOrAlt = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return ||
        event->key() == Qt::Key_Enter)
        return true;
    if (text.isEmpty() || !text.at(0).isPrint())
        return true;
    char key = text.at(0).toLatin1();
    // Characters outside Latin-1 become 0. That must be ruled out first, because strchr would find
    // 0 at the terminator of any string.
    return IsNumericKey(key, ctrlOrAlt) || (key && extra && std::strchr(extra, key));
}
