#include "Components/ToolListButton.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

TToolListButton::TToolListButton(QWidget* parent, const char* name) : QToolButton(parent)
{
    setObjectName(name);
    connect(this, &QToolButton::clicked, this, [this] {
        if (m_onClick)
            m_onClick();
    });
}

void TToolListButton::SetDropdownMenu(QMenu* menu)
{
    setMenu(menu);
    setPopupMode(menu ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
    if (menu && m_host)
        connect(menu, &QMenu::aboutToShow, this, [this] { MenuPopup(); });
}

void TToolListButton::Initialise(QWidget* host)
{
    if (!host)
        return;
    m_host = host;
    if (menu())
        connect(menu(), &QMenu::aboutToShow, this, [this] { MenuPopup(); });
    QString caption = text();
    // The label is a picture of the caption: the access key's "&" is not drawn.
    QString shown = caption;
    shown.replace("&&", "\x01").remove('&').replace('\x01', '&');
    m_label = new QLabel(shown, host);
    m_label->setObjectName(objectName() + "_GreyLabel");
    m_label->adjustSize();
    m_label->setEnabled(false);
    m_label->resize(m_label->width() - (caption.contains('&') ? 6 : 0), m_label->height() - 3);
    m_label->hide();
    WatchGeometry();
    if (m_greyed)
        ShowLabel();
}

void TToolListButton::WatchGeometry()
{
    // The label lives on the host, so any move between the button and the host moves the
    // caption off the button: watch the button and every widget in between.
    for (QWidget* widget = this; widget && widget != m_host; widget = widget->parentWidget())
        widget->installEventFilter(this);
}

bool TToolListButton::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (m_greyed)
            ShowLabel();
        break;
    default:
        break;
    }
    return QToolButton::eventFilter(watched, event);
}

void TToolListButton::ShowLabel()
{
    if (!m_label || !m_host)
        return;
    PlaceLabel(m_sunk ? 1 : 0);
    m_label->setVisible(m_greyed && isVisibleTo(m_host));
}

void TToolListButton::paintEvent(QPaintEvent* event)
{
    if (!m_greyed) {
        QToolButton::paintEvent(event);
        return;
    }
    // Only the grey caption laid over the button reads while greyed.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}

void TToolListButton::PlaceLabel(int offset)
{
    if (!m_label || !m_host)
        return;
    // Taken afresh each time: layouts may have moved the button since Initialise.
    QPoint position = mapTo(m_host, QPoint(25, 6));
    m_label->move(position.x() + offset, position.y() + offset);
    m_label->raise();
}

bool TToolListButton::CheckMenuDropdown()
{
    if (!menu())
        return false;
    menu()->popup(mapToGlobal(QPoint(0, height())));
    return true;
}

void TToolListButton::Grey()
{
    m_imageIndex = ImageGreyIndex;
    m_greyed = true;
    ShowLabel();
    update();
    // A second Grey finds no handler and keeps the one stored by the first.
    if (m_onClick) {
        m_storedOnClick = std::move(m_onClick);
        m_onClick = nullptr;
    }
}

void TToolListButton::Ungrey()
{
    m_imageIndex = ImageColourIndex;
    m_greyed = false;
    if (m_label)
        m_label->hide();
    update();
    if (m_storedOnClick) {
        m_onClick = std::move(m_storedOnClick);
        m_storedOnClick = nullptr;
    }
}

void TToolListButton::SinkButton()
{
    m_sunk = true;
    PlaceLabel(1);
}

void TToolListButton::RaiseButton()
{
    m_sunk = false;
    PlaceLabel(0);
}

void TToolListButton::MenuPopup()
{
    setDown(false);
    m_sunk = false;
    PlaceLabel(0);
}

void TToolListButton::mousePressEvent(QMouseEvent* event)
{
    SinkButton();
    QToolButton::mousePressEvent(event);
}

void TToolListButton::mouseReleaseEvent(QMouseEvent* event)
{
    RaiseButton();
    QToolButton::mouseReleaseEvent(event);
}
