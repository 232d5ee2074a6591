#pragma once
// Small helpers the screens share: the enabled/disabled look of edit boxes, date boxes and
// combo boxes, exit handlers of edit boxes, and selecting and sizing grids.
#include <functional>
#include <initializer_list>

#include <QColor>
#include <Qt>

class QAction;
class QHBoxLayout;
class QIcon;
class QKeySequence;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class TKVTStringGrid;
class TToolListButton;

// The screens' pixel sizes are given for an 8-point dialog font; the desktop's font is
// usually larger. Widths scale by the ratio of the average character widths, heights by the
// ratio of the line heights (never below 1), so every caption fits and proportions stay.
double LayoutScaleX();
double LayoutScaleY();
int ScaleX(int width);
int ScaleY(int height);

// Enabled with the window colour / disabled with the button-face colour.
void EnableControl(QWidget* control);
void DisableControl(QWidget* control);

// The control's exit handler: runs when the focus leaves the control for another control of
// the program (not when a message box or a pop-up takes it) and on Return. Replaces any
// earlier handler; an empty function removes it.
void SetOnExit(QWidget* control, std::function<void()> handler);
// Runs the control's exit handler when it has one.
void TriggerOnExit(QWidget* control);
bool HasOnExit(QWidget* control);

// Numeric boxes: only digits, Backspace, Escape and Return are typed in, and any key with Ctrl
// or Alt held (shortcuts). Keys that type nothing (arrows, Delete) are not filtered, and a
// paste stays possible (the value is checked when it is used).
// The characters of extra pass as well.
void SetNumericKeyFilter(QWidget* control, const char* extra = nullptr);

void ClearGridSelection(TKVTStringGrid* grid);
// Reports a rectangle whose bottom is above its top or right left of its left, then selects it.
void SelectGridRect(TKVTStringGrid* grid, int left, int top, int right, int bottom);
// Selects the last row (whole with row select, else its first non-fixed cell) and scrolls it
// into view as the bottom row.
void SelectLastGridRow(TKVTStringGrid* grid);
// Width = 4 + the sum over the columns of (scaled column width + 1).
void FitGridWidth(TKVTStringGrid* grid);
// Grows the grid by whole rows while rows are out of view and it fits above bottomLimit, then
// shrinks it while it overruns the limit; nothing for a limit of 0 or below.
void FitGridHeight(TKVTStringGrid* grid, int bottomLimit);

struct OkCancelRow
{
    QHBoxLayout* layout;
    QPushButton* ok;
    QPushButton* cancel;
};
// A dialog's right-aligned "OK" (the default button) and "Cancel" buttons, owned by parent; the
// caller adds the layout and connects the buttons.
OkCancelRow MakeOkCancelRow(QWidget* parent, const char* okName = "OkBtn");

// The screens' tool-button image: a rounded square of the colour.
QIcon SquareIcon(const QColor& colour);

// A screen's Save tool button and its menu item as the document's state asks. With nothing to
// save, only the grey caption laid over the button reads (the arrow still offers Save As).
void ShowSaveButtonState(TToolListButton* button, QAction* menuItem, bool saved, const QColor& toolColour);

// A key of a screen's own menu, which is never shown: the action works wherever the focus is in
// the screen's window while the screen is shown and enabled (a focused control that uses the key
// itself, such as a cell editor, keeps it), and runs guarded. It belongs to menu when one is
// given, else to the screen.
QAction* AddScreenShortcut(QWidget* screen, const char* name, const char* caption, const QKeySequence& keys,
                           std::function<void()> run, QMenu* menu = nullptr);

// One line of a screen's key table. keys is a key sequence's text ("Ctrl+P", "Esc", "Up"; empty for
// an item without a key). With needed given, the key does nothing while that control is disabled
// (a disabled tool row disables its buttons too).
struct ScreenKey
{
    const char* name;
    const char* caption;
    const char* keys;
    std::function<void()> run;
    QWidget* needed = nullptr;
};
// The table's keys in order, each as AddScreenShortcut makes it.
void AddScreenShortcuts(QWidget* screen, std::initializer_list<ScreenKey> keys, QMenu* menu = nullptr);

// One item of a tool button's drop-down menu; made, when given, receives the action.
struct MenuEntry
{
    const char* name;
    const char* caption;
    const char* hint;
    std::function<void()> run;
    QAction** made = nullptr;
};
// The hint is the item's tool tip, and with WithStatusTip also its status tip.
enum class MenuHint
{
    ToolTipOnly,
    WithStatusTip
};
// The table's items in order; each runs guarded.
void AddMenuItems(QMenu* menu, std::initializer_list<MenuEntry> items, MenuHint hint = MenuHint::WithStatusTip);

// One item of a tool row's table: a button, a list button (a TToolListButton with a drop-down menu
// attached later) or a separator. made / madeList, when given, receive the button.
struct ToolEntry
{
    enum class Kind
    {
        Button,
        List,
        Separator
    };
    Kind kind = Kind::Button;
    const char* name = nullptr;
    const char* caption = nullptr;
    const char* hint = nullptr;
    std::function<void()> click;
    QToolButton** made = nullptr;
    TToolListButton** madeList = nullptr;
    int minimumWidth = 0; // list buttons; 0 takes the row's
};
ToolEntry Tool(const char* name, const char* caption, const char* hint, std::function<void()> click,
               QToolButton** made = nullptr);
ToolEntry ListTool(const char* name, const char* caption, const char* hint, std::function<void()> click,
                   TToolListButton** made, int minimumWidth = 0);
ToolEntry ToolSeparator(const char* name = nullptr);

// A screen's row of tool buttons, in a widget of its own. Each button shows an action named
// "<name>Action" carrying the caption, the hint and the image; its clicks run guarded.
class ToolBarRow
{
public:
    struct Look
    {
        Qt::ToolButtonStyle style = Qt::ToolButtonTextBesideIcon;
        int minimumWidth = 0;
        QColor image; // invalid: no image
    };
    ToolBarRow(QWidget* parent, const Look& look, const char* name = "ToolBar");

    QWidget* GetWidget() const { return m_widget; }
    QHBoxLayout* GetLayout() const { return m_layout; }
    // A null hint leaves the caption as the tool tip.
    QToolButton* Add(const char* name, const char* caption, const char* hint, std::function<void()> click);
    void AddSeparator(const char* name = nullptr);
    // A list button: the caption rides on an action, so the button registers no Alt key of its
    // own; the row's image is the button's own, and clicks on its main part run guarded.
    TToolListButton* AddList(const char* name, const char* caption, const char* hint, std::function<void()> click,
                             int minimumWidth = 0);
    // The table's items in order, then the stretch that keeps them at the left.
    void AddTools(std::initializer_list<ToolEntry> entries);

private:
    QWidget* m_widget;
    QHBoxLayout* m_layout;
    Look m_look;
};
