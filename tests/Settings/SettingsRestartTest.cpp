// The Linux-only settings edited on the Settings screen of the whole program: saved at close,
// in force at the next start.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Forms/MainForm.h"
#include "Frames/SettingsFrame.h"
#include "HardwareIO/ComPortMap.h"
#include "Model/Meeting.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "Platform/DataFolder.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

namespace {
// Starts and closes the real main window against a temporary settings folder, so one test can play
// two program runs. Settings, platform settings and the port map are process-wide and outlive the
// window; SetUp and TearDown therefore put them back to defaults themselves.
class SettingsRestartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A settings folder of its own: other window tests run beside this one.
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        // Keeps "not set" apart from "set but empty", so that TearDown can remove the variable
        // again instead of leaving an empty one.
        m_oldXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        setenv("XDG_CONFIG_HOME", m_dataHome.Path().c_str(), 1);
        // Both folders must be noted before the next call but one replaces them.
        m_oldConfigFolder = ApplicationInfo::Get().GetConfigDirectory();
        m_oldFolder = ApplicationInfo::Get().GetDirectory();
        UseDataFolderAsProgramFolder();
        std::filesystem::remove(PlatformSettings::GetFileName());
        Settings::Get().SetDefaults();
        Settings::Get().Save();
        PlatformSettings::Get().SetDefaults();
        // Taken once the setup is done; TearDown compares with it, so an assertion report raised
        // during the test fails the test.
        m_reports = GetAssertionReportCount();
    }
    void TearDown() override
    {
        // The window goes first, while the folders still point to the temporary place.
        Destroy();
        std::filesystem::remove(PlatformSettings::GetFileName());
        PlatformSettings::Get().SetDefaults();
        for (uint8_t port = 1; port <= cMaxComPort; ++port)
            ComPortMap::Get().RestoreDefault(port);
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
        ApplicationInfo::Get().SetDirectories(m_oldConfigFolder.c_str(), m_oldFolder.c_str());
        if (m_oldXdg)
            setenv("XDG_CONFIG_HOME", m_oldXdg->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    // The ASSERT inside leaves this helper, not the test, so the test checks the current screen
    // itself before it goes on.
    void Start()
    {
        m_main = MakeTestMainWindow();
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        QCoreApplication::processEvents();
        m_gui.Pump(100000, std::chrono::milliseconds(150));
        m_main->SettingsScreenBtnClick();
    }
    // Does nothing without a window, so a test may call it between two runs and TearDown can call
    // it again. The meeting is global and is reset to keep it out of the next run.
    void Destroy()
    {
        if (!m_main)
            return;
        m_gui.Pump(100000, std::chrono::milliseconds(150));
        m_main.reset();
        GetMeeting().Reset(false);
    }
    // SettingsScr is a global that belongs to the window, so this is for use between Start and
    // Destroy.
    QLineEdit* Edit(const char* name) { return SettingsScr->findChild<QLineEdit*>(name); }

    TempFolder m_dataHome;
    std::optional<std::string> m_oldXdg;
    std::string m_oldConfigFolder;
    std::string m_oldFolder;
    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    TestGuiRunner m_gui;
    // Declared after the scripted boxes and runners, so it would be destroyed before them.
    std::unique_ptr<TMainDlg> m_main;
    int m_reports = 0;
};

TEST_F(SettingsRestartTest, ComDeviceAndServiceHostAreSavedAtCloseAndUsedAtTheNextStart)
{
    Start();
    ASSERT_EQ(m_main->CurrentScreen(), SettingsScr);
    Edit("ComDeviceEdit4")->setText("/dev/ttyUSB3");
    // Setting the text moves no focus, so the handler for leaving the box is called by hand.
    SettingsScr->ComDeviceEditExit(4);
    Edit("ResultsServiceHostEdit")->setText("results.example.net");
    SettingsScr->ResultsServiceHostEditExit();
    EXPECT_TRUE(m_main->close());
    Destroy();

    // A separate object loaded from disk shows what was saved, not what the global object still
    // holds.
    PlatformSettings reread;
    ASSERT_TRUE(reread.Load(PlatformSettings::GetFileName()));
    EXPECT_EQ(reread.GetComPortPath(4), "/dev/ttyUSB3");
    EXPECT_EQ(reread.GetResultsServiceHost(), "results.example.net");

    // What is in force comes from the file alone.
    PlatformSettings::Get().SetDefaults();
    ComPortMap::Get().RestoreDefault(4);
    Start();
    EXPECT_EQ(ComPortMap::Get().GetDevicePath(4), "/dev/ttyUSB3");
    EXPECT_EQ(PlatformSettings::Get().GetResultsServiceHost(), "results.example.net");
    EXPECT_EQ(Edit("ComDeviceEdit4")->text(), "/dev/ttyUSB3");
    EXPECT_EQ(Edit("ResultsServiceHostEdit")->text(), "results.example.net");
    EXPECT_TRUE(m_boxes.Shown().empty());
}
} // namespace
