#pragma once
// A tool button with a drop-down menu whose main part can be greyed while its arrow keeps
// working (the Save buttons: Save looks disabled with nothing to save, the arrow still offers
// Save As). Greying swaps the image, lays a disabled copy of the caption over the button and
// detaches the click handler; the button itself stays enabled and stops drawing its own caption.
// The grey caption follows the button through every layout move and resize.
#include <QToolButton>
#include <functional>

class QLabel;

class TToolListButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TToolListButton(QWidget* parent = nullptr, const char* name = "ToolListButton");

    int ImageGreyIndex = -1;
    int ImageColourIndex = -1;
    // The image the button shows now (the screens' image lists map it to an icon).
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index) { m_imageIndex = index; }

    void SetOnClick(std::function<void()> handler) { m_onClick = std::move(handler); }
    bool HasClickHandler() const { return static_cast<bool>(m_onClick); }
    // The drop-down menu; the arrow pops it up below the button.
    void SetDropdownMenu(QMenu* menu);

    // Makes the caption label on the host; nothing for a null host. Once, by the host screen.
    void Initialise(QWidget* host);
    // True (and the menu shown) when the button has a drop-down menu.
    bool CheckMenuDropdown();
    void Grey();
    void Ungrey();
    bool IsGreyed() const { return m_greyed; }
    QLabel* CaptionLabel() const { return m_label; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SinkButton();
    void RaiseButton();
    void MenuPopup();
    void PlaceLabel(int offset);
    void WatchGeometry();
    void ShowLabel();

    std::function<void()> m_onClick;
    std::function<void()> m_storedOnClick;
    QLabel* m_label = nullptr;
    QWidget* m_host = nullptr;
    int m_imageIndex = -1;
    bool m_greyed = false;
    bool m_sunk = false;
};
