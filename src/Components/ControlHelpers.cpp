/*
 * Gives controls, grids and tool rows their shared behaviour. Exit handlers and key filters are
 * event filters held as children of the control they watch, so the control itself is the registry:
 * setting, running and testing a handler all search its children. Pixel sizes pass through one
 * cached scale taken from the application font. Tool rows, menus and shortcuts are built from
 * tables, and their clicks end in Guarded, which turns an exception into a message box. The scale
 * and the icon cache are shared static state, released by post routines when the application ends.
 */
#include "Components/ControlHelpers.h"

#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ToolListButton.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/KeyFilter.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace {
// Takes the colour from the application's palette, not the control's own, so a control greyed by
// DisableControl gets the true window colour back from EnableControl.
void SetBaseColour(QWidget* control, QPalette::ColorRole role)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, QApplication::palette().color(role));
    control->setPalette(palette);
}

// Holds one exit handler and watches the control for the events that run it. The control is its
// parent, so both go together, and FindExitFilter can find it among the children.
class ExitFilter : public QObject
{
public:
    ExitFilter(QWidget* control, std::function<void()> handler) : QObject(control), m_handler(std::move(handler))
    {
        setObjectName("ExitFilter");
        control->installEventFilter(this);
    }
    void Run()
    {
        // The handler may be empty, and calling an empty std::function would throw.
        if (m_handler)
            m_handler();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Losing the focus runs the handler but lets the event go on, as the control must still
        // see that it lost the focus.
        if (event->type() == QEvent::FocusOut) {
            Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A box opened by the handler itself would otherwise run it again.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                Run();
        } else if (event->type() == QEvent::KeyPress) {
            int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Run();
                // Return is used up here, so it does not travel on to a dialog and press its
                // default button as well.
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_handler;
};

// Drops typed characters the box does not take. Returning true from eventFilter swallows the key,
// so the last line inverts the answer of IsNumericKey.
class NumericKeyFilter : public QObject
{
public:
    NumericKeyFilter(QWidget* control, const char* extra) : QObject(control), m_extra(extra ? extra : "")
    {
        setObjectName("NumericKeyFilter");
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Arrows and function keys carry no text and pass at once; what remains is judged by the
        // first character of the text.
        QString text = key->text();
        if (text.isEmpty())
            return false;
        bool ctrlOrAlt = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        char16_t c = text.at(0).unicode();
        // A character outside ASCII becomes '\0', which skips the look-up in the extra characters
        // and goes to IsNumericKey as such. With extra ".", a typed '.' passes here and 'x' goes
        // on to IsNumericKey.
        char typed = c < 0x80 ? static_cast<char>(c) : '\0';
        if (typed && m_extra.find(typed) != std::string::npos)
            return false;
        return !IsNumericKey(typed, ctrlOrAlt);
    }

private:
    std::string m_extra;
};

// Returns the control's exit filter or null. The cast is dynamic_cast because the class has no
// Q_OBJECT macro, which qobject_cast would need.
ExitFilter* FindExitFilter(QWidget* control)
{
    for (QObject* child : control->children()) {
        if (auto* filter = dynamic_cast<ExitFilter*>(child))
            return filter;
    }
    return nullptr;
}
} // namespace

namespace {
// The 8-point dialog font at 96 dots per inch: the average advance of the 52 letters and the
// line height.
constexpr double cDialogFontCharWidth = 5.5;
constexpr double cDialogFontLineHeight = 13.0;

// The cached factors and the font they were measured with. An empty font means nothing has been
// measured yet, or that the application has ended.
struct LayoutScale
{
    std::optional<QFont> font;
    double x = 1.0;
    double y = 1.0;
};

// Asked thousands of times while the screens are built: the fonts compare by their shared data
// first, which is cheap while the application font stays the same.
const LayoutScale& CurrentLayoutScale()
{
    static LayoutScale scale;
    static bool registered = false;
    if (!registered) {
        // The font is let go before the application, which owns its font data.
        registered = true;
        qAddPostRoutine([] {
            scale.font.reset();
            // Cleared so that an application object made later registers the routine again.
            registered = false;
        });
    }
    const QFont font = QApplication::font();
    if (!scale.font || *scale.font != font) {
        QFontMetricsF metrics(font);
        const double charWidth =
            metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
        scale.font = font;
        // An average letter of 7.0 pixels gives 7.0 / 5.5 = 1.27, so ScaleX(100) is 127. A font
        // smaller than the dialog font gives a ratio below 1, which is raised to 1 so that nothing
        // shrinks under its designed size.
        scale.x = std::max(1.0, charWidth / cDialogFontCharWidth);
        // A line height of 16 gives 16 / 13 = 1.23, so ScaleY(18) is 22.
        scale.y = std::max(1.0, metrics.height() / cDialogFontLineHeight);
    }
    return scale;
}
} // namespace

double LayoutScaleX()
{
    return CurrentLayoutScale().x;
}

double LayoutScaleY()
{
    return CurrentLayoutScale().y;
}

// Rounds to the nearest pixel. Sums of scaled widths must therefore scale each part separately, as
// FitGridWidth does, or they drift from what the grid shows.
int ScaleX(int width)
{
    return static_cast<int>(std::lround(width * LayoutScaleX()));
}

int ScaleY(int height)
{
    return static_cast<int>(std::lround(height * LayoutScaleY()));
}

void EnableControl(QWidget* control)
{
    if (!control)
        return;
    control->setEnabled(true);
    SetBaseColour(control, QPalette::Base);
}

void DisableControl(QWidget* control)
{
    if (!control)
        return;
    control->setEnabled(false);
    SetBaseColour(control, QPalette::Button);
}

// The old filter is deleted before a new one is made, so a control has at most one and
// FindExitFilter has no choice to make. Deleting null, when there was none, does nothing.
void SetOnExit(QWidget* control, std::function<void()> handler)
{
    if (!control)
        return;
    delete FindExitFilter(control);
    if (handler)
        new ExitFilter(control, std::move(handler));
}

// Runs the handler directly, without a focus change, so the focus reason is not looked at.
void TriggerOnExit(QWidget* control)
{
    if (!control)
        return;
    if (ExitFilter* filter = FindExitFilter(control))
        filter->Run();
}

bool HasOnExit(QWidget* control)
{
    return control && FindExitFilter(control);
}

// A control that already has a numeric filter keeps it, together with the extra characters given
// the first time; a second filter would only test each key twice.
void SetNumericKeyFilter(QWidget* control, const char* extra)
{
    if (!control)
        return;
    for (QObject* child : control->children()) {
        if (dynamic_cast<NumericKeyFilter*>(child))
            return;
    }
    new NumericKeyFilter(control, extra);
}

void ClearGridSelection(TKVTStringGrid* grid)
{
    // The rectangle of -1 lies outside the grid, so no cell falls in it.
    if (grid)
        grid->SetSelection(TGridRect{-1, -1, -1, -1});
}

void SelectGridRect(TKVTStringGrid* grid, int left, int top, int right, int bottom)
{
    AssertCheck(bottom >= top, "bottom >= top", __FILE__, __LINE__, "");
    AssertCheck(right >= left, "right >= left", __FILE__, __LINE__, "");
    if (grid)
        grid->SetSelection(TGridRect{left, top, right, bottom});
}

// Nothing happens when the grid has no row below its fixed ones: with one row that is fixed, last
// is 0 and FixedRows is 1.
void SelectLastGridRow(TKVTStringGrid* grid)
{
    if (!grid)
        return;
    const KvtGridData& data = grid->Data();
    int last = data.RowCount() - 1;
    if (last < data.FixedRows())
        return;
    int first = data.FixedCols();
    // The current cell moves before the selection is set, because moving it runs the grid's
    // SelectCell, which can write a selection of its own while Shift is held.
    grid->SetCurrentCell(first, last);
    if (data.RowSelect())
        grid->SetSelection(TGridRect{first, last, data.ColCount() - 1, last});
    else
        grid->SetSelection(TGridRect{first, last, first, last});
    grid->ScrollRowToBottom(last);
}

// The sum uses the same section width as the grid's ApplySizes, a scaled column plus one grid
// line, so the two must change together. Two columns scaled to 50 and 80 give 4 + 51 + 81 = 136.
void FitGridWidth(TKVTStringGrid* grid)
{
    if (!grid)
        return;
    int width = 4;
    for (int col = 0; col < grid->ColCount(); ++col)
        width += ScaleX(grid->ColWidth(col)) + 1;
    grid->resize(width, grid->height());
}

void FitGridHeight(TKVTStringGrid* grid, int bottomLimit)
{
    if (!grid || bottomLimit <= 0)
        return;
    // The step is one row as the grid lays it out: the scaled height and its grid line.
    int step = ScaleY(grid->DefaultRowHeight()) + 1;
    auto rowsHidden = [&] { return grid->height() - 4 < grid->RowCount() * step; };
    // With a step of 23, ten rows, y 10, height 100 and a limit of 200, the height grows to 123,
    // 146 and 169. One more step would need 10 + 169 + 23 + 5 = 207, so it stops there.
    while (rowsHidden() && grid->y() + grid->height() + step + 5 < bottomLimit &&
           grid->height() < grid->maximumHeight())
        grid->resize(grid->width(), grid->height() + step);
    // Shrinking stops at the minimum height even if the grid still overruns the limit.
    while (grid->y() + grid->height() + 4 > bottomLimit && grid->height() - step >= grid->minimumHeight())
        grid->resize(grid->width(), grid->height() - step);
}

OkCancelRow MakeOkCancelRow(QWidget* parent, const char* okName)
{
    OkCancelRow row;
    row.layout = new QHBoxLayout;
    row.ok = new QPushButton("OK", parent);
    row.ok->setObjectName(okName);
    row.ok->setDefault(true);
    row.cancel = new QPushButton("Cancel", parent);
    row.cancel->setObjectName("CancelBtn");
    // The stretch comes first and takes the spare width, which pushes the buttons to the right.
    row.layout->addStretch();
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.cancel);
    return row;
}

// Keyed by the colour with its alpha, so a half-transparent colour has an icon apart from the
// opaque one. A null map means that none was drawn yet or that the application has ended.
QIcon SquareIcon(const QColor& colour)
{
    // The screens' tool rows ask for a few colours for dozens of buttons: each is drawn once.
    // The icons go before the application does, as pixmaps must.
    static std::map<QRgb, QIcon>* icons = nullptr;
    if (!icons) {
        icons = new std::map<QRgb, QIcon>;
        qAddPostRoutine([] {
            delete icons;
            icons = nullptr;
        });
    }
    // The pixmap holds 8 bits a channel: colours that differ only below that draw alike.
    const QRgb key = colour.rgba();
    auto found = icons->find(key);
    if (found != icons->end())
        return found->second;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(colour.darker(140));
    painter.setBrush(colour);
    // The square runs from 1.5 to 14.5, which leaves room for its outline inside the 16 pixels.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    // Painting ends before the pixmap goes into the icon, so the icon takes the finished picture.
    painter.end();
    return icons->emplace(key, QIcon(pixmap)).first->second;
}

// The menu item is really disabled, while the button only changes its look. Both pointers must be
// valid.
void ShowSaveButtonState(TToolListButton* button, QAction* menuItem, bool saved, const QColor& toolColour)
{
    menuItem->setEnabled(!saved);
    if (saved) {
        button->Grey();
        button->setIcon(SquareIcon(QColor(190, 190, 190)));
    } else {
        button->Ungrey();
        button->setIcon(SquareIcon(toolColour));
    }
}

ToolBarRow::ToolBarRow(QWidget* parent, const Look& look, const char* name)
    : m_widget(new QWidget(parent)), m_look(look)
{
    m_widget->setObjectName(name);
    // Giving the widget to the layout's constructor installs it there, so the widget owns the
    // layout and the buttons added to it.
    m_layout = new QHBoxLayout(m_widget);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
}

// The button has no click handler of its own: a click triggers its default action, and the action
// runs the handler. The row's widget owns both.
QToolButton* ToolBarRow::Add(const char* name, const char* caption, const char* hint, std::function<void()> click)
{
    auto* action = new QAction(caption, m_widget);
    action->setObjectName(QString(name) + "Action");
    if (m_look.image.isValid())
        action->setIcon(SquareIcon(m_look.image));
    if (hint)
        action->setToolTip(hint);
    QObject::connect(action, &QAction::triggered, m_widget, [click] { Guarded(click); });
    auto* tool = new QToolButton(m_widget);
    tool->setObjectName(name);
    // The button takes text, icon and tool tip from the action here, so the action is filled in
    // first.
    tool->setDefaultAction(action);
    if (hint)
        tool->setToolTip(hint);
    tool->setToolButtonStyle(m_look.style);
    if (m_look.minimumWidth > 0)
        tool->setMinimumWidth(m_look.minimumWidth);
    m_layout->addWidget(tool);
    return tool;
}

void ToolBarRow::AddSeparator(const char* name)
{
    auto* line = new QFrame(m_widget);
    if (name)
        line->setObjectName(name);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(line);
}

// Unlike Add, the handler hangs on the button and not on the action, so triggering the action by
// itself does not run it.
TToolListButton* ToolBarRow::AddList(const char* name, const char* caption, const char* hint,
                                     std::function<void()> click, int minimumWidth)
{
    auto* tool = new TToolListButton(m_widget, name);
    auto* action = new QAction(caption, tool);
    action->setObjectName(QString(name) + "Action");
    // This copies the action's tool tip and its empty icon to the button, so the hint and the
    // image are set afterwards; set earlier, they would be lost.
    tool->setDefaultAction(action);
    if (hint)
        tool->setToolTip(hint);
    if (m_look.image.isValid())
        tool->setIcon(SquareIcon(m_look.image));
    tool->setToolButtonStyle(m_look.style);
    // The entry's own width wins: 0 in a row of 60 gives 60, and 80 gives 80. If both are 0, the
    // button keeps its natural width.
    const int width = minimumWidth > 0 ? minimumWidth : m_look.minimumWidth;
    if (width > 0)
        tool->setMinimumWidth(width);
    tool->SetOnClick([click = std::move(click)] { Guarded(click); });
    m_layout->addWidget(tool);
    return tool;
}

// Call this last for a row: a tool added after it would stand to the right of the stretch.
void ToolBarRow::AddTools(std::initializer_list<ToolEntry> entries)
{
    for (const ToolEntry& entry : entries) {
        switch (entry.kind) {
        case ToolEntry::Kind::Separator:
            AddSeparator(entry.name);
            break;
        case ToolEntry::Kind::List: {
            TToolListButton* tool = AddList(entry.name, entry.caption, entry.hint, entry.click, entry.minimumWidth);
            if (entry.madeList)
                *entry.madeList = tool;
            break;
        }
        case ToolEntry::Kind::Button: {
            QToolButton* tool = Add(entry.name, entry.caption, entry.hint, entry.click);
            if (entry.made)
                *entry.made = tool;
            break;
        }
        }
    }
    m_layout->addStretch();
}

ToolEntry Tool(const char* name, const char* caption, const char* hint, std::function<void()> click, QToolButton** made)
{
    return {.name = name, .caption = caption, .hint = hint, .click = std::move(click), .made = made};
}

ToolEntry ListTool(const char* name, const char* caption, const char* hint, std::function<void()> click,
                   TToolListButton** made, int minimumWidth)
{
    return {.kind = ToolEntry::Kind::List,
            .name = name,
            .caption = caption,
            .hint = hint,
            .click = std::move(click),
            .madeList = made,
            .minimumWidth = minimumWidth};
}

ToolEntry ToolSeparator(const char* name)
{
    ToolEntry entry;
    entry.kind = ToolEntry::Kind::Separator;
    entry.name = name;
    return entry;
}

void AddScreenShortcuts(QWidget* screen, std::initializer_list<ScreenKey> keys, QMenu* menu)
{
    for (const ScreenKey& key : keys) {
        std::function<void()> run = key.run;
        // With no control given the handler runs unwrapped. The QPointer turns null when the
        // control is destroyed, and the key then does nothing instead of touching a dead widget.
        if (QPointer<QWidget> needed = key.needed)
            run = [needed, run] {
                if (needed && needed->isEnabled())
                    run();
            };
        AddScreenShortcut(screen, key.name, key.caption, QKeySequence(key.keys), std::move(run), menu);
    }
}

// The menu owns the actions and is also the context of the connections, so the handlers are cut
// off when it is destroyed.
void AddMenuItems(QMenu* menu, std::initializer_list<MenuEntry> items, MenuHint hint)
{
    for (const MenuEntry& item : items) {
        QAction* action = menu->addAction(item.caption);
        action->setObjectName(item.name);
        action->setToolTip(item.hint);
        if (hint == MenuHint::WithStatusTip)
            action->setStatusTip(item.hint);
        QObject::connect(action, &QAction::triggered, menu, [run = item.run] { Guarded(run); });
        if (item.made)
            *item.made = action;
    }
}

QAction* AddScreenShortcut(QWidget* screen, const char* name, const char* caption, const QKeySequence& keys,
                           std::function<void()> run, QMenu* menu)
{
    QAction* action = menu ? menu->addAction(caption) : new QAction(caption, screen);
    action->setObjectName(name);
    action->setShortcut(keys);
    // Bound to the window, not to the screen's focus: a click on an empty spot gives the focus to
    // the scroll area around the screens, and the keys must still work there. Only the shown
    // screen is visible and enabled, so a hidden screen's equal key never makes it ambiguous.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, screen, [run] { Guarded(run); });
    // A shortcut works through the widgets its action was added to, so the screen gets the action
    // even when the menu owns it.
    screen->addAction(action);
    return action;
}
