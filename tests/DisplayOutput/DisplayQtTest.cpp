// The spectator display on the program's screens (two offscreen screens from a file): the window
// opens frameless on the named screen at its size, and a race page drawn on the Qt page receives
// exactly the texts and rectangles that the recording page does.
#include <gtest/gtest.h>

#include "Components/QtSpectatorDisplays.h"
#include "Debugging/AssertCheck.h"
#include "DisplayOutput/DisplayController.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "DisplayTestSupport.h"
#include "support/FreshMeeting.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <map>

namespace {
// Records every call as the recording page does, with its fixed metrics, and draws each on the
// Qt page as well; counts the calls the Qt page refused.
class TeeSurface : public RecordingSurface
{
public:
    // The stock font needs an entry from the start, because drawing code can select it without
    // ever having created it.
    explicit TeeSurface(std::unique_ptr<DrawingSurface> inner) : m_inner(std::move(inner))
    {
        m_fonts[GetStockFont()] = m_inner->GetStockFont();
    }
    DrawingSurface& Inner() { return *m_inner; }
    // The page's own tally, added to the owner's total when the page is presented.
    int refused = 0;

    // Each surface hands out its own handles. The caller only ever sees the recording one, and the
    // map finds its Qt partner when the font is selected or deleted.
    DcFontHandle CreateFont(const DcFontSpec& request) override
    {
        DcFontHandle font = RecordingSurface::CreateFont(request);
        m_fonts[font] = m_inner->CreateFont(request);
        Check(m_fonts[font] != 0);
        return font;
    }
    DcFontHandle SelectFont(DcFontHandle font) override
    {
        // A handle missing from the map yields 0 here, as operator[] inserts a zero entry.
        Check(m_inner->SelectFont(m_fonts[font]) != 0);
        // The previous font is returned as a recording handle, so the caller can pass it back
        // later to restore it.
        return RecordingSurface::SelectFont(font);
    }
    bool DeleteFont(DcFontHandle font) override
    {
        // The recording page decides first, and the Qt font goes only if that succeeded, which
        // keeps the two sets of fonts in step.
        bool deleted = RecordingSurface::DeleteFont(font);
        if (deleted)
            Check(m_inner->DeleteFont(m_fonts[font]));
        return deleted;
    }
    uint32_t SetTextColour(uint32_t colour) override
    {
        // The previous colour that the Qt page returns is dropped and is not counted as a refusal;
        // the caller gets the recording page's.
        m_inner->SetTextColour(colour);
        return RecordingSurface::SetTextColour(colour);
    }
    bool TextOut(int32_t x, int32_t y, const char* text, uint32_t align) override
    {
        Check(m_inner->TextOut(x, y, text, align));
        // Returning the recording page's answer keeps the drawing code on the same path as in a
        // purely recorded run; a Qt failure shows up only in the refused count.
        return RecordingSurface::TextOut(x, y, text, align);
    }
    bool FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) override
    {
        Check(m_inner->FillRect(left, top, right, bottom, colour));
        return RecordingSurface::FillRect(left, top, right, bottom, colour);
    }
    bool SetBackgroundOpaque(bool opaque) override
    {
        m_inner->SetBackgroundOpaque(opaque);
        return RecordingSurface::SetBackgroundOpaque(opaque);
    }
    uint32_t SetBackgroundColour(uint32_t colour) override
    {
        m_inner->SetBackgroundColour(colour);
        return RecordingSurface::SetBackgroundColour(colour);
    }
    bool DrawText(const char* text, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t format) override
    {
        // Both pages receive the same box and format, but the result, and any layout built on it,
        // comes from the recording page's fixed metrics.
        Check(m_inner->DrawText(text, left, top, right, bottom, format));
        return RecordingSurface::DrawText(text, left, top, right, bottom, format);
    }
    bool Redraw(int32_t left, int32_t top, int32_t right, int32_t bottom) override
    {
        Check(m_inner->Redraw(left, top, right, bottom));
        return RecordingSurface::Redraw(left, top, right, bottom);
    }

private:
    void Check(bool done)
    {
        if (!done)
            ++refused;
    }
    std::unique_ptr<DrawingSurface> m_inner;
    // Recording handle to Qt handle.
    std::map<DcFontHandle, DcFontHandle> m_fonts;
};

// The Qt displays, with every page drawn through a TeeSurface and every frame kept.
class TeeDisplays : public DisplayDevices
{
public:
    // Only a reference is kept, so the Qt displays must outlive this object and the devices it
    // opens.
    explicit TeeDisplays(QtSpectatorDisplays& qt) : m_qt(qt) {}
    std::vector<ShownFrame> frames;
    // Summed over presented pages; a page dropped without being presented adds nothing.
    int refused = 0;

    std::unique_ptr<DisplayDevice> Open(const char* deviceName) override
    {
        std::unique_ptr<DisplayDevice> inner = m_qt.Open(deviceName);
        // Null is passed on, so a missing screen looks the same to the caller as it does without
        // the tee.
        return inner ? std::make_unique<Device>(*this, std::move(inner)) : nullptr;
    }

private:
    class Device : public DisplayDevice
    {
    public:
        Device(TeeDisplays& owner, std::unique_ptr<DisplayDevice> inner) : m_owner(owner), m_inner(std::move(inner)) {}
        int32_t GetHorzRes() override { return m_inner->GetHorzRes(); }
        int32_t GetVertRes() override { return m_inner->GetVertRes(); }
        std::unique_ptr<DrawingSurface> CreatePage() override
        {
            std::unique_ptr<DrawingSurface> page = m_inner->CreatePage();
            if (!page)
                return nullptr;
            auto tee = std::make_unique<TeeSurface>(std::move(page));
            // The same density that the recording displays give their pages; a different one would
            // change font sizes and make the two runs incomparable.
            tee->logPixels = 96;
            tee->horzRes = GetHorzRes();
            tee->vertRes = GetVertRes();
            return tee;
        }
        bool Present(DrawingSurface& surface, int32_t left, int32_t top, int32_t width, int32_t height) override
        {
            // Valid because the surfaces presented to this device are the ones its CreatePage
            // made.
            auto& tee = static_cast<TeeSurface&>(surface);
            m_owner.refused += tee.refused;
            // Copies the drawing lists, since the page may be destroyed after this call. Width and
            // height become right and bottom edges, and the device name stays blank because the
            // comparison does not use it.
            m_owner.frames.push_back(
                {"", {1, left, top, left + width, top + height, 0}, tee.boxTexts, tee.texts, tee.fills});
            // The Qt device must be given its own surface, not the wrapper around it.
            return m_inner->Present(tee.Inner(), left, top, width, height);
        }

    private:
        TeeDisplays& m_owner;
        std::unique_ptr<DisplayDevice> m_inner;
    };
    QtSpectatorDisplays& m_qt;
};

class DisplayQtTest : public FreshMeetingTest
{
protected:
    void SetUp() override
    {
        FreshMeetingTest::SetUp();
        ResetAssertionReportCountForTesting();
        Settings::Get().SetRaceDisplayDevice("Track");
    }
    void TearDown() override
    {
        // Uninstalled while the qt member still exists, because the installed displays may refer
        // to it.
        SetDisplayDevices(nullptr);
        Settings::Get().SetRaceDisplayDevice("");
        EXPECT_EQ(GetAssertionReportCount(), 0);
        FreshMeetingTest::TearDown();
    }

    // A race page of twenty running cars, the sixth just passed, at 1:35 into the race.
    static void DrawRacePage(std::shared_ptr<DisplayDevices> devices)
    {
        SetDisplayDevices(devices);
        // Filled through the raw pointer first; the controller takes ownership below.
        auto* source = new FakeRaceSource;
        for (int i = 0; i < 20; ++i)
            source->cars.push_back(
                MakeCar(0, static_cast<uint8_t>(i), 100 + i, static_cast<uint16_t>(20 - i / 3), 1800 + 7 * i));
        RaceDisplayController race(Settings::Get(), std::unique_ptr<RaceDisplaySource>(source));
        race.LiveRaceSwitched(4);
        // Second 30 makes the controller ask the source for the next race, which fills the Next Up
        // line.
        race.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 30);
        // Index and transponder both name car 5, the one to be highlighted.
        race.LiveResultsChanged(5, 105);
        race.LiveRaceStateOrTimeChanged(RaceDisplayState_Racing, 95);
    }

    QtSpectatorDisplays qt;
};

TEST_F(DisplayQtTest, TheTestPageOpensAFramelessWindowCoveringTheNamedScreen)
{
    // The window checks rely on a second screen, so there is no point in going on without it.
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(qt.Open("Elsewhere"), nullptr);
    std::unique_ptr<DisplayDevice> track = qt.Open("Track");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetHorzRes(), 1280);
    EXPECT_EQ(track->GetVertRes(), 1024);
    track.reset();

    // The empty deleter lends the fixture's member to the shared pointer without letting it be
    // deleted twice.
    SetDisplayDevices(std::shared_ptr<DisplayDevices>(&qt, [](DisplayDevices*) {}));
    TestDisplayController test(Settings::Get());
    test.Show();
    // QTRY_VERIFY would only return from the test: a window that never came must fail it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qt.GetWindow("Track") != nullptr && qt.GetWindow("Track")->isVisible(); }));
    QWidget* window = qt.GetWindow("Track");
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window->screen()->name(), "Track");
    // This screen begins at x = 1024, so a window with the right size but left at the origin would
    // fail.
    EXPECT_EQ(window->geometry(), QRect(1024, 0, 1280, 1024));
    EXPECT_EQ(qt.GetWindow("Office"), nullptr);
    QImage shown = qt.GetShownImage("Track");
    ASSERT_EQ(shown.size(), QSize(1280, 1024));
    // The logo's red layer starts at (25, 13).
    bool red = false;
    // Searches for one pixel of exact red, as smoothed letter edges blend with what lies beneath
    // them.
    for (int x = 25; x < 400 && !red; ++x)
        for (int y = 13; y < 110 && !red; ++y)
            red = shown.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
}

TEST_F(DisplayQtTest, ARacePageOnTheQtPageGetsWhatTheRecordingPageGets)
{
    InstalledDisplays recording;
    // Must equal the size of the Qt screen, or the coordinates of the two runs could not match.
    recording.displays->Add("Track", 1280, 1024);
    DrawRacePage(recording.displays);
    ShownFrame expected = recording.displays->LastFrame();
    // Asserted rather than expected, because the result is dereferenced further down.
    ASSERT_NE(expected.Find("6 \x95"), nullptr);
    ASSERT_NE(expected.Find("Next Up:  Race 2 - Heat 2"), nullptr);

    auto tee = std::make_shared<TeeDisplays>(qt);
    DrawRacePage(tee);
    ASSERT_FALSE(tee->frames.empty());
    const ShownFrame& drawn = tee->frames.back();
    // Checked separately because the recorded lists would match even if the Qt page had rejected
    // every call.
    EXPECT_EQ(tee->refused, 0);
    EXPECT_EQ(drawn.Texts(), expected.Texts());
    // Guards the loop below, which indexes both lists together.
    ASSERT_EQ(drawn.boxTexts.size(), expected.boxTexts.size());
    for (size_t i = 0; i < drawn.boxTexts.size(); ++i)
        EXPECT_EQ(drawn.boxTexts[i].box, expected.boxTexts[i].box) << drawn.boxTexts[i].text;
    EXPECT_EQ(drawn.fills, expected.fills);
    EXPECT_EQ(drawn.area, expected.area);

    // What was drawn reached the window: the highlighted position is not blank.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qt.GetWindow("Track") != nullptr; }));
    QImage shown = qt.GetShownImage("Track");
    // Page coordinates serve as window pixels here, since the page covers the whole screen.
    const RecordingSurface::Rect& box = expected.Find("6 \x95")->box;
    bool inked = false;
    // Any pixel that is not white will do, whether it belongs to a letter or to the highlight.
    for (int x = box.left; x < box.right && !inked; ++x)
        for (int y = box.top; y < box.bottom && !inked; ++y)
            inked = shown.pixelColor(x, y) != QColor(255, 255, 255);
    EXPECT_TRUE(inked);
}
} // namespace
