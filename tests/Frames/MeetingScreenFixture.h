#pragma once
// The main window with its Meeting screen shown, on the scripted boxes, file dialogs and modal
// runner, with a fresh meeting and an archive whose classes are named.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Debugging/AssertCheck.h"
#include "Debugging/DiagnosticInfo.h"
#include "Debugging/ThreadDatabase.h"
#include "Forms/MainForm.h"
#include "Foundation/Region.h"
#include "Frames/MeetingFrame.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "Platform/DataFolder.h"
#include "support/RecordingFileDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

class MeetingScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseDataFolderAsProgramFolder();
        RemoveSettingsFiles();
        Settings::Get().SetDefaults();
        Settings::Get().SetRegion(eRegionUnitedKingdom);
        Settings::Get().Save();
        // As the program does at start: loaded files pass their names to one another.
        Championship::InstallHooks();
        GetMeeting().UnlockRunningRace();
        GetArchive().Unlock();
        GetArchive().Clear(false);
        GetMeeting().Reset(false);
        m_reports = GetAssertionReportCount();

        m_main = MakeTestMainWindow();
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        Drain();
        m_boxes.Clear();
        ASSERT_EQ(m_main->CurrentScreen(), MeetingScr);
    }

    void TearDown() override
    {
        Drain();
        GetMeeting().UnlockRunningRace();
        m_main.reset();
        GetMeeting().Reset(false);
        SetMeetingBroadcast(nullptr);
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }

    void Drain() { m_gui.Pump(100000, std::chrono::milliseconds(150)); }

    template <typename T> T* Find(const char* name)
    {
        T* widget = MeetingScr->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A new meeting from the New button, its save state posted and run.
    // A new meeting closes the archive: a fresh one with named classes is opened after it.
    void NewMeeting()
    {
        MeetingScr->NewMeeting();
        GetArchive().New();
        for (uint8_t c = 0; c < 20; ++c)
            GetArchive().GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
        // Saved, so the archive screen's save question stays out of the meeting's boxes.
        GetArchive().SetSaved();
        MeetingScr->RefreshAll();
        Drain();
    }

    std::vector<MessageBoxRequest> Boxes() { return m_boxes.Shown(); }

    ScriptedMessageBox m_boxes;
    RecordingFileDialogs m_files;
    ScriptedModalRunner m_dialogs;
    TestGuiRunner m_gui;
    TempFolder m_folder;
    std::unique_ptr<TMainDlg> m_main;
    int m_reports = 0;
};
