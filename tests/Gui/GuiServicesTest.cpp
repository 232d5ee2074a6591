/*
 * Exercises the Qt side of the program: text conversion between Windows-1252 bytes and QString,
 * message boxes, work handed from other threads to the GUI thread, modal dialogs, file dialogs,
 * and helpers for edit controls and handler errors. A modal call blocks the GUI thread in a nested
 * event loop, so its answer is arranged beforehand with a timer that fires inside that loop. Where
 * a worker waits for the GUI thread, the test processes events or stops the hand-over before
 * joining it, as a join alone would leave both threads waiting.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <string>
#include <vector>

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/QtFileDialogService.h"
#include "Components/TextCodec.h"
#include "Debugging/ThreadDatabase.h"
#include "Forms/QtMessageBoxService.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Frames/GuiHandOver.h"
#include "Gui/GuiTestSupport.h"
#include "Platform/GuiRunner.h"
#include "Platform/PlatformThread.h"
#include "Platform/PlatformTime.h"
#include "Platform/Text.h"
#include "support/RecordingFileDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/TempFolder.h"

#include <stdexcept>

TEST(TextCodecTest, EveryByteOfTheUpperHalfRoundTripsTheUnassignedOnesIncluded)
{
    // The counter is an int because a char type cannot pass 0xFF, and the loop would then not end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        std::string text(1, static_cast<char>(byte));
        QString converted = FromWindows1252(text);
        ASSERT_EQ(converted.size(), 1) << byte;
        EXPECT_EQ(ToWindows1252(converted), text) << byte;
    }
    // Windows-1252 puts the euro sign at 0x80 while Unicode has it at U+20AC, so the number
    // changes; 0xE9 is the same letter in both and keeps its number.
    EXPECT_EQ(FromWindows1252("\x80")[0].unicode(), 0x20AC);
    EXPECT_EQ(FromWindows1252("\xE9")[0].unicode(), 0xE9);
    // Windows-1252 gives these five bytes no character. They become the code point of the same
    // number, 0x81 giving U+0081, which is what lets them survive the round trip above.
    for (int unassigned : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(FromWindows1252(std::string(1, static_cast<char>(unassigned)))[0].unicode(), unassigned);
}

TEST(TextCodecTest, CharactersWithoutAByteBecomeOneQuestionMark)
{
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("a\u4E2Db")), "a?b");
    // QString holds U+1F600 as two surrogate units; the single question mark shows that the pair
    // counts as one character.
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("x\U0001F600y")), "x?y");
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("\u20AC\u2122")), "\x80\x99");
    size_t replaced = 0;
    EXPECT_EQ(ToWindows1252(QString::fromUtf8("\u4E2D \U0001F600 \u00E9"), &replaced), "? ? \xE9");
    // The ideograph and the emoji are counted once each; the spaces and the accented letter have
    // bytes of their own and are not.
    EXPECT_EQ(replaced, 2u);
    // The screens and the core convert alike: a lone surrogate has no byte either.
    EXPECT_EQ(ToWindows1252(QString(QChar(0xD800))), "?");
    for (int byte = 1; byte <= 0xFF; ++byte) {
        std::string text(1, static_cast<char>(byte));
        // The way through QString and the way through UTF-8 must agree for the same byte: 0xE9
        // becomes C3 A9 in UTF-8 on both ways and comes back as 0xE9.
        EXPECT_EQ(ToWindows1252(FromWindows1252(text)), Utf8ToWindows1252(Windows1252ToUtf8(text))) << byte;
        EXPECT_EQ(FromWindows1252(text).toStdString(), Windows1252ToUtf8(text)) << byte;
    }
}

namespace {
// Presses a button of the next modal message box once it is open, on the GUI thread.
class BoxAnswerer : public QObject
{
public:
    // Create it on the GUI thread before the box opens: the call that shows the box does not
    // return until it is closed, and the timer then ticks in the box's own event loop.
    explicit BoxAnswerer(std::function<void(QMessageBox*)> answer) : m_answer(std::move(answer))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // With no modal widget, or one that is not a message box, the cast gives null and the
            // timer tries again 5 ms later.
            if (!box || !box->isVisible())
                return;
            // Stopped before answering, so one object answers one box and a later box needs a new
            // one.
            m_timer.stop();
            onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            m_answer(box);
        });
        m_timer.start();
    }
    // Stays false when no box was answered, so a check on it fails in that case too.
    bool onGuiThread = false;

private:
    QTimer m_timer;
    std::function<void(QMessageBox*)> m_answer;
};
} // namespace

TEST(QtMessageBoxTest, ABoxAskedOnAWorkerIsShownAndAnsweredOnTheGuiThread)
{
    QtMessageBoxService service;
    QString shownText;
    BoxAnswerer answerer([&](QMessageBox* box) {
        shownText = box->text();
        box->button(QMessageBox::Yes)->click();
    });
    // No button has the id -1, so it stands for "not answered yet". Atomic, as the worker writes
    // it while the GUI thread polls it.
    std::atomic<int> answer{-1};
    ThreadHandle worker = CreateNamedThread("BoxAskingThread", [&] {
        answer =
            ShowMessageBox({"Continue anyway?", "Question", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDNO});
    });
    // The box opens on this thread, so events must run here before the join; joining first would
    // block the thread the worker is waiting for.
    ASSERT_TRUE(ProcessEventsUntil([&] { return answer != -1; }));
    worker->Join();
    EXPECT_EQ(answer, IDYES);
    EXPECT_TRUE(answerer.onGuiThread);
    EXPECT_EQ(shownText, "Continue anyway?");
}

// Both questions have Yes as their default, so an Escape that merely pressed the default button
// would return IDYES and fail. With a lone OK button, Escape gives that button's answer.
TEST(QtMessageBoxTest, EscapeAnswersNoOnYesNoAndCancelOnYesNoCancel)
{
    struct Case
    {
        MessageBoxButtons buttons;
        int defaultButton;
        int expected;
    } cases[] = {
        {MessageBoxButtons::YesNo, IDYES, IDNO},
        {MessageBoxButtons::YesNoCancel, IDYES, IDCANCEL},
        {MessageBoxButtons::Ok, IDOK, IDOK},
    };
    for (const Case& c : cases) {
        BoxAnswerer answerer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        int answer = ShowQtMessageBox({"Sure?", "Confirm", MessageBoxIcon::Question, c.buttons, c.defaultButton});
        EXPECT_EQ(answer, c.expected) << static_cast<int>(c.buttons);
    }
}

// No is the default here, so IDNO shows that the requested default reached the box and that Return
// did not simply take Yes.
TEST(QtMessageBoxTest, ReturnPressesTheDefaultButton)
{
    BoxAnswerer answerer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_EQ(ShowQtMessageBox({"Stop?", "Confirm", MessageBoxIcon::Question, MessageBoxButtons::YesNo, IDNO}), IDNO);
}

TEST(QtGuiRunnerTest, AnItemThatOpensAModalDialogKeepsLaterItemsWaiting)
{
    auto runner = std::make_unique<QtGuiRunner>();
    auto visual = std::make_unique<VisualThread>();
    visual->SetGuiThreadId(GetCurrentThreadId());
    std::vector<std::string> log;
    visual->Post([&] {
        log.push_back("A opens");
        QDialog dialog;
        // Long enough for a wrongly unblocked queue to hand the next item over.
        QTimer::singleShot(150, &dialog, [&] {
            log.push_back("A closes");
            dialog.reject();
        });
        // The nested loop goes on processing events while this item is unfinished, which is where
        // the second item could slip in too early.
        dialog.exec();
        log.push_back("A done");
    });
    visual->Post([&] { log.push_back(visual->AmOnVisualThread() ? "B on GUI thread" : "B elsewhere"); });
    ASSERT_TRUE(ProcessEventsUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::string>{"A opens", "A closes", "A done", "B on GUI thread"}));
    // Torn down in the reverse order of construction, after the runner has been stopped; the
    // unique_ptrs make that order explicit.
    runner->Stop();
    visual.reset();
    runner.reset();
}

TEST(QtGuiRunnerTest, StoppingReleasesAWorkerWaitingForTheGuiThread)
{
    GuiHandOver handOver;
    std::atomic<int> result{-1};
    bool ran = false;
    ThreadHandle worker =
        CreateNamedThread("HandOverWaiter", [&] { result = handOver.Run([&] { ran = true; }) ? 1 : 0; });
    // The GUI thread does not run its events: the hand-over waits until it is stopped.
    handOver.Stop();
    worker->Join();
    // Work left in the queue would run here and set the flag. It must not, because the call that
    // owned it has already returned on the worker.
    QCoreApplication::processEvents();
    EXPECT_EQ(result, ran ? 1 : 0);
    EXPECT_FALSE(ran);
}

// Work handed to the GUI thread without waiting runs in the nested loop of a modal box that is
// open, as a race's end does while a question is on screen.
TEST(QtGuiRunnerTest, PostedWorkRunsWhileAModalDialogIsOpen)
{
    QtGuiRunner runner;
    QDialog dialog;
    std::atomic<bool> ran{false};
    std::atomic<bool> posted{false};
    QTimer::singleShot(0, &dialog, [&] {
        ThreadHandle poster = CreateNamedThread("HandOverPoster", [&] {
            posted = RunOrPostOnGuiThread([&] {
                ran = true;
                dialog.accept();
            });
        });
        // This join blocks the GUI thread, so it returns only because the worker posts its work
        // without waiting for it to run.
        poster->Join();
    });
    // A fallback: if the posted work does not run, the dialog is rejected after ten seconds and
    // the test fails with mrCancel instead of hanging.
    QTimer::singleShot(10000, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(ExecModal(dialog), mrOk);
    EXPECT_TRUE(posted);
    EXPECT_TRUE(ran);
}

// The same dialog is run twice, so the cancel of the first run must not linger in the result of
// the second.
TEST(ModalRunnerTest, RejectedGivesCancelAndAcceptedGivesOk)
{
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    EXPECT_EQ(ExecModal(dialog), mrCancel);
    QTimer::singleShot(0, &dialog, [&] { dialog.accept(); });
    EXPECT_EQ(ExecModal(dialog), mrOk);
}

TEST(FileDialogTest, FiltersAndWindowsStartFoldersAreTranslated)
{
    // Descriptions and patterns alternate between the bars. Semicolons between patterns become
    // spaces, and the finished filters are joined with two semicolons.
    EXPECT_EQ(ToQtNameFilters("Meeting Files|*.kmt|Template Files|*.ktp;*.kmt"),
              "Meeting Files (*.kmt);;Template Files (*.ktp *.kmt)");
    // A description that already names its patterns shows them once.
    EXPECT_EQ(ToQtNameFilters("Zorvel Archive (*.kar)|*.kar"), "Zorvel Archive (*.kar)");
    EXPECT_EQ(ToQtNameFilters("Web Page (*.htm; *.html)|*.htm;*.html|CSV (*.csv)|*.csv"),
              "Web Page (*.htm *.html);;CSV (*.csv)");
    // Brackets without a pattern in them belong to the description, so the pattern is still added
    // behind them.
    EXPECT_EQ(ToQtNameFilters("Results (final)|*.txt"), "Results (final) (*.txt)");
    // The home folder takes the place of the drive letter and backslashes become slashes; a bare
    // drive root leaves the home folder itself, and a local absolute path passes unchanged.
    EXPECT_EQ(ToLocalFolder("C:\\Race Data\\Web"), QDir::home().filePath("Race Data/Web"));
    EXPECT_EQ(ToLocalFolder("C:\\"), QDir::home().filePath(""));
    EXPECT_EQ(ToLocalFolder("/srv/races"), "/srv/races");
}

// A name typed without an extension takes the extension of the filter shown, whichever filter the
// dialog opened on or the official picks; a filter of all files keeps the request's own.
TEST(FileDialogTest, TheDefaultSuffixFollowsTheChosenFilter)
{
    // The first pattern decides, so "*.htm *.html" gives htm; a wildcard extension or no pattern
    // at all falls back to the second argument.
    const std::pair<const char*, const char*> cases[] = {
        {"Zorvel Meeting Template (*.ktp)", "ktp"},
        {"Web Page (*.htm *.html)", "htm"},
        {"All Files (*.*)", "kmt"},
        {"All Files (*)", "kmt"},
        {"No patterns", "kmt"},
    };
    for (const auto& [filter, suffix] : cases)
        EXPECT_EQ(SuffixOfNameFilter(filter, "kmt"), suffix) << filter;

    TempFolder folder;
    FileDialogRequest request;
    request.title = "Save Meeting";
    request.filters = "Zorvel Meeting (*.kmt)|*.kmt|Zorvel Meeting Template (*.ktp)|*.ktp|All Files|*.*";
    // Counted from one: 2 is the template filter, so the dialog must start with ktp although the
    // request's own suffix is kmt. The combo box below counts from zero.
    request.filterIndex = 2;
    request.defaultSuffix = "kmt";
    request.initialDir = folder.Path();
    QFileDialog dialog;
    ConfigureFileDialog(dialog, request, true);
    EXPECT_EQ(dialog.defaultSuffix(), "ktp");
    // Looked up by the object names Qt gives the controls of its own widget-based dialog.
    auto* combo = dialog.findChild<QComboBox*>("fileTypeCombo");
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(combo && name);
    auto typeAndAccept = [&](int filter) {
        // As a choice in the list: the combo's index and its activation.
        combo->setCurrentIndex(filter);
        // Setting the index from code does not emit textActivated, which Qt keeps for a user's
        // choice, so it is emitted by hand.
        emit combo->textActivated(combo->itemText(filter));
        name->setText("club day");
        static_cast<QDialog&>(dialog).accept(); // QFileDialog's own accept is protected
        return QFileInfo(dialog.selectedFiles().value(0)).fileName();
    };
    EXPECT_EQ(typeAndAccept(1), "club day.ktp");
    EXPECT_EQ(typeAndAccept(0), "club day.kmt");
    EXPECT_EQ(typeAndAccept(2), "club day.kmt");
}

TEST(FileDialogTest, DialogsGoThroughTheInstalledServiceAndAreCancelledWithoutOne)
{
    FileDialogRequest request;
    request.title = "Load Archive";
    request.filters = "Archive Files|*.kar";
    request.initialDir = "C:\\Race Data\\";
    EXPECT_FALSE(ShowOpenFileDialog(request).has_value());
    {
        RecordingFileDialogs dialogs;
        dialogs.SetNextPath("/home/club/members.kar");
        EXPECT_EQ(ShowOpenFileDialog(request), std::optional<std::string>("/home/club/members.kar"));
        // The path set above served the first dialog; the second has none and counts as cancelled.
        EXPECT_FALSE(ShowSaveFileDialog(request).has_value());
        auto shown = dialogs.AllShown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_FALSE(shown[0].save);
        EXPECT_EQ(shown[0].request.title, "Load Archive");
        // The Windows folder reaches the service as it was given, not yet translated to a local
        // one.
        EXPECT_EQ(shown[0].request.initialDir, "C:\\Race Data\\");
        EXPECT_TRUE(shown[1].save);
    }
    EXPECT_FALSE(ShowOpenFileDialog(request).has_value());
}

TEST(ControlHelpersTest, ExitHandlerRunsOnLeavingAndReturnButNotWhenABoxTakesTheFocus)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    window.show();
    // Focus changes take effect only in the active window, so the test cannot go on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int exits = 0;
    SetOnExit(edit, [&] { ++exits; });
    edit->setFocus();
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(exits, 1);

    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(exits, 2);

    // Qt uses this reason when another window becomes active. Sending the event directly imitates
    // an opening box; if it counted as leaving, a handler that shows a box would run again because
    // of that box.
    QFocusEvent boxOpening(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(edit, &boxOpening);
    EXPECT_EQ(exits, 2);

    TriggerOnExit(edit);
    EXPECT_EQ(exits, 3);
    TriggerOnExit(other); // no handler: nothing
    SetOnExit(edit, nullptr);
    TriggerOnExit(edit);
    EXPECT_EQ(exits, 3);
}

TEST(ControlHelpersTest, EnableAndDisableSetTheStateAndTheBackground)
{
    QLineEdit edit;
    DisableControl(&edit);
    EXPECT_FALSE(edit.isEnabled());
    // Compared with the application's palette rather than fixed colours, so the check holds under
    // any style.
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    EnableControl(&edit);
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(edit.palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
}

TEST(ControlHelpersTest, NumericBoxesTakeDigitsAndEditingKeysOnly)
{
    QLineEdit edit;
    SetNumericKeyFilter(&edit);
    SetNumericKeyFilter(&edit); // once is enough
    QTest::keyClicks(&edit, "1a2-3 ");
    EXPECT_EQ(edit.text(), "123");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "12");
    // The cursor moves between 1 and 2, so Delete removes the 2.
    QTest::keyClick(&edit, Qt::Key_Left);
    QTest::keyClick(&edit, Qt::Key_Delete);
    EXPECT_EQ(edit.text(), "1");
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier); // select all passes
    // The 7 replaces the selected 1; had Ctrl+A been filtered out, the text would be "17".
    QTest::keyClicks(&edit, "7");
    EXPECT_EQ(edit.text(), "7");
}

TEST(GuardedTest, ExceptionsOfHandlersAreShownAndGoNoFurther)
{
    ScriptedMessageBox boxes;
    // Zero means that nothing was thrown; otherwise the result is the answer to the error box.
    EXPECT_EQ(Guarded([] {}), 0);
    EXPECT_EQ(Guarded([] { throw KVTException(28); }), IDOK);
    EXPECT_EQ(Guarded([] { throw std::runtime_error("disk full"); }), IDOK);
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Please stop the race, countdown or practice first.");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[1].text, "disk full");
    EXPECT_EQ(shown[1].icon, MessageBoxIcon::Error);
}
