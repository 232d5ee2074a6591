// Every heading and caption of every screen and dialog fits its cell or control in the
// program's font: the main window is built as at start, each screen is shown in turn and each
// dialog laid out, and every text is measured against the room it has.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <map>
#include <sstream>
#include <vector>

#include "Components/ControlHelpers.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/MainForm.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/DriversFrame.h"
#include "Frames/KVTBaseScr.h"
#include "Frames/MeetingFrame.h"
#include "Frames/PersonalBestFrame.h"
#include "Frames/PracticeFrame.h"
#include "Frames/RaceFrame.h"
#include "Frames/ResultsFrame.h"
#include "Frames/SettingsFrame.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "support/LayoutFitChecker.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

using layoutfit::FitChecker;

TEST(LayoutFitTest, EveryHeadingAndCaptionOfEveryScreenAndDialogFits)
{
    UseDataFolderAsProgramFolder();
    RemoveSettingsFiles();
    Settings::Get().SetDefaults();
    Settings::Get().Save();
    ScriptedMessageBox boxes;
    ScriptedModalRunner dialogs;
    TestGuiRunner gui;
    {
        TMainDlg main(TestWindowDependencies());
        CreateApplicationDialogs(main);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // A meeting is loaded, so the screens show the controls an official works with.
        GetMeeting().NewMeeting(false);
        gui.Pump(100000, std::chrono::milliseconds(150));

        // Measured at the size the window takes on each screen: a start on a small screen
        // narrows it to the screen, inside its frame (the test's own screen may be smaller).
        const int frameWidth = main.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
        const QMargins frame(frameWidth, main.style()->pixelMetric(QStyle::PM_TitleBarHeight) + frameWidth, frameWidth,
                             frameWidth);
        for (const QSize screenSize : {QSize(1024, 768), QSize(1280, 800)}) {
            const QSize size =
                StartWindowGeometry(QSize(ScaleX(956), ScaleY(608)), QRect(QPoint(), screenSize), frame).size();
            SCOPED_TRACE(testing::Message() << "screen " << screenSize.width() << "x" << screenSize.height()
                                            << ", window " << size.width() << "x" << size.height());
            main.resize(size);
            const int reports = GetAssertionReportCount();
            QCoreApplication::processEvents();
            gui.Pump(100000, std::chrono::milliseconds(50));

            FitChecker checker;
            for (TKVTBaseScr* screen :
                 std::initializer_list<TKVTBaseScr*>{MeetingScr, DriversScr, PracticeScr, RaceScr, ResultsScr,
                                                     ArchiveScr, ChampScr, PersonalBestScr, SettingsScr}) {
                main.SwitchToScreen(screen);
                QCoreApplication::processEvents();
                gui.Pump(100000, std::chrono::milliseconds(50));
                ASSERT_TRUE(screen->isVisible()) << screen->objectName().toStdString();
                const int before = checker.Checked();
                checker.Check(screen);
                EXPECT_GT(checker.Checked(), before) << "nothing measured on " << screen->objectName().toStdString();
            }
            // The Drivers screen's race table, with the race list beside it.
            main.SwitchToScreen(DriversScr);
            DriversScr->findChild<QToolButton*>("RaceTableBtn")->click();
            QCoreApplication::processEvents();
            ASSERT_TRUE(DriversScr->findChild<QWidget*>("RaceTableScr")->isVisible());
            checker.Check(DriversScr);
            DriversScr->findChild<QToolButton*>("ListButton")->click();
            EXPECT_EQ(GetAssertionReportCount(), reports);
            // Each dialog is shown, without running it, so its layouts place its controls. Shown
            // out of the flow that opens it, a dialog may meet a state it never meets in use: its
            // internal checks are not this test's concern.
            for (QDialog* dialog : main.findChildren<QDialog*>()) {
                dialog->show();
                QCoreApplication::processEvents();
                checker.Check(dialog);
                dialog->hide();
                gui.Pump(100000, std::chrono::milliseconds(20));
            }
            EXPECT_EQ(checker.Failures(), "");
        }
        gui.Pump(100000, std::chrono::milliseconds(50));
    }
    GetMeeting().Reset(false);
}
