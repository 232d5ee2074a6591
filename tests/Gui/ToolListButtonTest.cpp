/*
 * Checks a tool button with a drop-down menu whose main part can be greyed while its arrow keeps
 * working. The fixture puts one button on a shown host and counts main clicks and menu openings.
 * Its tests send mouse events to the button and then compare the counters, the image index and the
 * grey caption label. The layout test builds its own host instead, because it needs a button that
 * is greyed before any layout has placed it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "Components/ToolListButton.h"

class ToolListButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_host.resize(300, 100);
        m_button = new TToolListButton(&m_host, "SaveBtn");
        m_button->setText("Save");
        m_button->setGeometry(10, 10, 90, 40);
        // The two indexes differ so that ImageIndex() tells the greyed look (4) from the normal
        // one (3).
        m_button->ImageGreyIndex = 4;
        m_button->ImageColourIndex = 3;
        m_menu = new QMenu(&m_host);
        m_menu->addAction("Save As...");
        m_button->SetDropdownMenu(m_menu);
        m_button->SetOnClick([this] { ++m_clicks; });
        m_button->Initialise(&m_host);
        QObject::connect(m_menu, &QMenu::aboutToShow, [this] {
            ++m_menuShown;
            // The menu runs its own loop: close it from inside.
            QTimer::singleShot(0, m_menu, &QMenu::close);
        });
        m_host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_host));
    }

    // The point is in the button's own coordinates: near the left edge of its 90 by 40 area, away
    // from the arrow.
    void ClickMain() { QTest::mouseClick(m_button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20)); }
    void ClickArrow()
    {
        QStyleOptionToolButton option;
        option.initFrom(m_button);
        // The style splits off an arrow area only for a button with this feature, so the option
        // must carry it for the click to land there.
        option.features = QStyleOptionToolButton::MenuButtonPopup;
        option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
        QRect arrow =
            m_button->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, m_button);
        QTest::mouseClick(m_button, Qt::LeftButton, Qt::NoModifier, arrow.center());
    }

    QWidget m_host;
    TToolListButton* m_button = nullptr;
    QMenu* m_menu = nullptr;
    int m_clicks = 0;
    int m_menuShown = 0;
};

TEST_F(ToolListButtonTest, GreyedTheMainPartDoesNothingWhileTheArrowStillOpensTheMenu)
{
    ClickMain();
    EXPECT_EQ(m_clicks, 1);
    m_button->Grey();
    EXPECT_EQ(m_button->ImageIndex(), 4);
    // The button must stay enabled: Qt gives a disabled widget no mouse clicks, which would stop
    // the arrow too. Only the caption label is disabled.
    EXPECT_TRUE(m_button->isEnabled());
    ASSERT_NE(m_button->CaptionLabel(), nullptr);
    EXPECT_TRUE(m_button->CaptionLabel()->isVisible());
    EXPECT_FALSE(m_button->CaptionLabel()->isEnabled());
    EXPECT_EQ(m_button->CaptionLabel()->text(), "Save");
    ClickMain();
    EXPECT_EQ(m_clicks, 1);
    ClickArrow();
    EXPECT_EQ(m_menuShown, 1);
    EXPECT_EQ(m_clicks, 1);
}

TEST_F(ToolListButtonTest, UngreyRestoresTheHandlerAndGreyingTwiceKeepsTheFirst)
{
    m_button->Grey();
    // If the second call saved the already silenced handler over the first, Ungrey would bring
    // back nothing and the click below would not count.
    m_button->Grey();
    m_button->Ungrey();
    EXPECT_EQ(m_button->ImageIndex(), 3);
    EXPECT_FALSE(m_button->CaptionLabel()->isVisible());
    ClickMain();
    EXPECT_EQ(m_clicks, 1);
    // Ungreying a button that is not greyed changes only its look.
    m_button->Ungrey();
    ClickMain();
    EXPECT_EQ(m_clicks, 2);
}

TEST_F(ToolListButtonTest, PressingTheGreyedButtonSinksItsCaptionOnePixel)
{
    m_button->Grey();
    QPoint up = m_button->CaptionLabel()->pos();
    // The label's position is in host coordinates: the button's corner (10, 10) plus the caption
    // offset (25, 6) gives (35, 16), and (36, 17) while pressed.
    EXPECT_EQ(up, QPoint(10 + 25, 10 + 6));
    QTest::mousePress(m_button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(m_button->CaptionLabel()->pos(), up + QPoint(1, 1));
    QTest::mouseRelease(m_button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 20));
    EXPECT_EQ(m_button->CaptionLabel()->pos(), up);
}

// A button greyed before its screen is laid out, as the Save buttons are at start.
TEST(ToolListButtonLayoutTest, TheGreyCaptionStaysOnItsButtonThroughLayoutMovesAndDrawsAlone)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* bar = new QWidget(&host);
    auto* row = new QHBoxLayout(bar);
    row->addStretch();
    auto* button = new TToolListButton(bar, "SaveBtn");
    // The ampersand marks a shortcut letter, so the label is expected to show the text without it.
    button->setText("&Save");
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumWidth(90);
    row->addWidget(button);
    column->addStretch();
    column->addWidget(bar);
    button->Initialise(&host);
    button->Grey();
    QLabel* label = button->CaptionLabel();
    EXPECT_EQ(label->text(), "Save");

    // Worked out anew at each call, since the layout moves the button between the checks.
    auto onButton = [&] { return button->mapTo(&host, QPoint(25, 6)); };
    host.resize(300, 120);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->pos(), onButton());
    const QPoint before = label->pos();
    // The stretches before the button take up the extra width and height, so growing the host
    // pushes the button right and down.
    host.resize(420, 200);
    QApplication::processEvents();
    ASSERT_NE(onButton(), before) << "the layout should have moved the button";
    EXPECT_EQ(label->pos(), onButton());
    bar->hide();
    EXPECT_FALSE(label->isVisible()) << "a hidden button shows no caption";
    bar->show();
    EXPECT_TRUE(label->isVisible());

    // The greyed button draws as a button without a caption: its own text never shows through.
    QToolButton blank(&host);
    // Same style and size as the tested button, so a visible caption is what could make the two
    // pictures differ.
    blank.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    blank.setGeometry(QRect(QPoint(0, 0), button->size()));
    EXPECT_EQ(button->grab().toImage(), blank.grab().toImage());
    button->Ungrey();
    // The restored caption must show, which proves that the equality above could have failed.
    EXPECT_NE(button->grab().toImage(), blank.grab().toImage());
}
