/*
 * Takes painted pages from any thread to windows on the GUI thread. Open hands out a device with
 * the screen's size, whose pages are images drawn on through QtPaintSurface. Present ends the
 * painting and copies the chosen area into the stored image for that display name, under m_lock,
 * then queues ShowWindow. That makes or places the window and asks for a repaint, which fetches
 * the stored image under the same lock.
 */
#include "Components/QtSpectatorDisplays.h"

#include "Components/QtPaintSurface.h"
#include "Components/TextCodec.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {
// An image of the display's size with an active painter; the painter must exist before the
// surface that draws with it.
struct QtSpectatorPageImage
{
    QtSpectatorPageImage(int width, int height) : image(width, height, QImage::Format_RGB32)
    {
        // A size that gives no image leaves the painter inactive; IsValid then reports false and
        // CreatePage returns null.
        if (!image.isNull()) {
            image.fill(Qt::white);
            painter.begin(&image);
        }
    }
    QImage image;
    // Declared after the image so that it is destroyed first: a painter must not outlive what it
    // paints on.
    QPainter painter;
};

// Bases are built in the order listed, so the image and painter must stay ahead of the surface
// that takes references to them.
class SpectatorPage : private QtSpectatorPageImage, public QtPaintSurface
{
public:
    SpectatorPage(int width, int height) : QtSpectatorPageImage(width, height), QtPaintSurface(painter, image) {}
    ~SpectatorPage() override { Finish(); }
    bool IsValid() const { return painter.isActive(); }
    // The finished page; nothing more is drawn on it.
    const QImage& Finish()
    {
        if (painter.isActive())
            painter.end();
        return image;
    }
    // A page has no window of its own: what is drawn is there at once.
    bool Redraw(int32_t, int32_t, int32_t, int32_t) override { return true; }
};
} // namespace

// Name and geometry are copies made at Open, so a device keeps its page size until it is opened
// again. It refers to its owner, which must outlive it.
class QtSpectatorDisplays::Device : public DisplayDevice
{
public:
    Device(QtSpectatorDisplays& owner, std::string name, QRect geometry)
        : m_owner(owner), m_name(std::move(name)), m_geometry(geometry)
    {
    }
    int32_t GetHorzRes() override { return m_geometry.width(); }
    int32_t GetVertRes() override { return m_geometry.height(); }
    std::unique_ptr<DrawingSurface> CreatePage() override
    {
        auto page = std::make_unique<SpectatorPage>(m_geometry.width(), m_geometry.height());
        if (!page->IsValid())
            return nullptr;
        return page;
    }
    bool Present(DrawingSurface& surface, int32_t left, int32_t top, int32_t width, int32_t height) override
    {
        auto* page = dynamic_cast<SpectatorPage*>(&surface);
        if (!page)
            return false;
        // Finish ends the painter, so later drawing calls on this page return false, but the same
        // page can be presented again with another area.
        m_owner.Show(m_name, page->Finish(), QRect(left, top, width, height));
        return true;
    }

private:
    QtSpectatorDisplays& m_owner;
    std::string m_name;
    QRect m_geometry;
};

class QtSpectatorDisplays::Window : public QWidget
{
public:
    Window(QtSpectatorDisplays& owner, std::string name)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_owner(owner),
          m_name(std::move(name))
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Qt does not clear the background before painting, so paintEvent has to cover the whole
        // exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName("SpectatorDisplay");
        setWindowTitle("ZORVEL");
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        QImage shown = m_owner.GetShownImage(m_name);
        // Black stays visible wherever the stored image is missing or smaller than the window.
        painter.fillRect(event->rect(), Qt::black);
        if (!shown.isNull())
            painter.drawImage(0, 0, shown);
    }

private:
    QtSpectatorDisplays& m_owner;
    std::string m_name;
};

// The context object ties the screen signals and queued frames to the GUI thread; once it is
// destroyed, those still waiting are dropped.
QtSpectatorDisplays::QtSpectatorDisplays() : m_guiContext(std::make_unique<QObject>())
{
    ReadScreens();
    auto* application = qobject_cast<QGuiApplication*>(QGuiApplication::instance());
    if (application) {
        QObject::connect(application, &QGuiApplication::screenAdded, m_guiContext.get(), [this] { ReadScreens(); });
        QObject::connect(application, &QGuiApplication::screenRemoved, m_guiContext.get(), [this] { ReadScreens(); });
    }
}

QtSpectatorDisplays::~QtSpectatorDisplays()
{
    CloseWindows();
}

void QtSpectatorDisplays::CloseWindows()
{
    // Set before the windows go, so a frame still queued finds it and opens none. A second call,
    // as from the destructor, has nothing left to delete.
    m_closed = true;
    for (auto& [name, window] : m_windows)
        delete window.data();
    m_windows.clear();
}

std::string QtSpectatorDisplays::GetDeviceName(QScreen* screen, int index)
{
    // The number follows the position in Qt's screen list, so ReadScreens and ShowWindow must both
    // pass that index for their names to match.
    QString name = screen->name().isEmpty() ? QString("Display %1").arg(index + 1) : screen->name();
    return ToWindows1252(name);
}

void QtSpectatorDisplays::ReadScreens()
{
    // Filled before the lock is taken, so Open on another thread waits only for the move.
    std::map<std::string, QRect> screens;
    const QList<QScreen*> list = QGuiApplication::screens();
    for (int i = 0; i < list.size(); ++i) {
        screens[GetDeviceName(list[i], i)] = list[i]->geometry();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_screens = std::move(screens);
}

std::unique_ptr<DisplayDevice> QtSpectatorDisplays::Open(const char* deviceName)
{
    if (!deviceName)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_screens.find(deviceName);
    if (found == m_screens.end() || found->second.isEmpty())
        return nullptr;
    return std::make_unique<Device>(*this, deviceName, found->second);
}

void QtSpectatorDisplays::Show(const std::string& deviceName, const QImage& page, const QRect& area)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        QImage& shown = m_shown[deviceName];
        // A first frame or a changed page size starts from black. Otherwise earlier content
        // outside the area stays: presenting only the top 100 rows leaves the rows below as they
        // were.
        if (shown.size() != page.size()) {
            shown = QImage(page.size(), QImage::Format_RGB32);
            shown.fill(Qt::black);
        }
        // Declared after the lock, so painting has ended before another thread can copy the image.
        QPainter painter(&shown);
        painter.drawImage(area.topLeft(), page, area);
    }
    QMetaObject::invokeMethod(
        m_guiContext.get(), [this, deviceName] { ShowWindow(deviceName); }, Qt::QueuedConnection);
}

void QtSpectatorDisplays::ShowWindow(const std::string& deviceName)
{
    if (m_closed)
        return;
    // The screen is looked up afresh, as it may have gone since the frame was queued; the stored
    // image is kept even then.
    QScreen* screen = nullptr;
    const QList<QScreen*> list = QGuiApplication::screens();
    for (int i = 0; i < list.size() && !screen; ++i)
        if (GetDeviceName(list[i], i) == deviceName)
            screen = list[i];
    if (!screen)
        return;
    // The pointer is null for a new entry and also after the widget was deleted elsewhere; both
    // lead to a new window.
    QPointer<QWidget>& window = m_windows[deviceName];
    if (!window)
        window = new Window(*this, deviceName);
    if (window->screen() != screen)
        window->setScreen(screen);
    if (window->geometry() != screen->geometry())
        window->setGeometry(screen->geometry());
    if (!window->isVisible())
        window->show();
    // This only schedules a paint, so several frames in quick succession may be shown as one, with
    // the latest image.
    window->update();
}

QWidget* QtSpectatorDisplays::GetWindow(const std::string& deviceName)
{
    auto found = m_windows.find(deviceName);
    return found == m_windows.end() ? nullptr : found->second.data();
}

QImage QtSpectatorDisplays::GetShownImage(const std::string& deviceName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_shown.find(deviceName);
    // The returned image shares its pixels until the next Show paints into the stored one, which
    // then detaches, so a reader's copy does not change.
    return found == m_shown.end() ? QImage() : found->second;
}
