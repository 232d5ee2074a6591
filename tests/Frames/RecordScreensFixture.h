/*
 * Gives each screen test a real main window over global data that has just been emptied, with
 * boxes, file dialogs and modal dialogs answered by scripts instead of a person. SetUp prepares
 * the settings and data before it builds the window; TearDown destroys the window before it clears
 * the data again. In between, a test queues its answers, clicks, and reads back what was recorded.
 * Each test must also end with as many assertion reports as it began with.
 */
#pragma once
// The main window on the scripted boxes, file dialogs and modal runner, with a fresh meeting and
// an archive whose classes are named, a personal-best file in the test's folder, and recording
// club-records outputs; a test switches to the screen it checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Debugging/AssertCheck.h"
#include "Forms/MainForm.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/Region.h"
#include "Model/Meeting.h"
#include "Model/OutputServices.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "support/RecordingFileDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

// Records what the championship and the personal-best store hand to the results output.
class RecordingRecordsOutput : public IRecordsResultsOutput
{
public:
    // One output request. The titles are table titles for a championship and class names for
    // personal bests.
    struct Call
    {
        OutputType type;
        std::string fileName;
        std::vector<std::string> titles;
        bool bestToWorst = false;
    };
    bool OutputChampionship(const OutputDestination& destination, const std::vector<PrintableChampTable>& tables,
                            uint8_t, uint8_t, bool bestToWorst, uint8_t) override
    {
        Call call{destination.outputType, destination.fileName, {}, bestToWorst};
        for (const auto& table : tables)
            call.titles.push_back(table.title);
        calls.push_back(call);
        // Reports success without writing anything, so no file appears even for a file output.
        return true;
    }
    bool OutputPersonalBests(const OutputDestination& destination,
                             const std::vector<CPersonalBestResultList>& lists) override
    {
        // Personal bests have no such order, so the flag is simply false.
        Call call{destination.outputType, destination.fileName, {}, false};
        for (const auto& list : lists)
            call.titles.push_back(list.GetClassName());
        calls.push_back(call);
        return true;
    }
    std::vector<Call> calls;
};

class RecordScreensTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseDataFolderAsProgramFolder();
        RemoveSettingsFiles();
        Settings::Get().SetDefaults();
        Settings::Get().SetRegion(eRegionUnitedKingdom);
        Settings::Get().SetPersonalBestFile(m_folder.File("PersonalBests.kpb").c_str());
        Settings::Get().Save();
        Championship::InstallHooks();
        // The meeting, archive, championship and store are global and outlive a test. Locks an
        // earlier test may have left are released before the data are cleared.
        GetMeeting().UnlockRunningRace();
        GetArchive().Unlock();
        GetArchive().Clear(false); // an earlier test's edits would ask to be saved
        GetMeeting().Reset(false);
        GetChampionship().Clear(false);
        GetPersonalBestManager().Clear();
        m_output = std::make_shared<RecordingRecordsOutput>();
        SetRecordsResultsOutput(m_output);
        // Taken before the window is built, so that reports raised while building it count against
        // the test as well.
        m_reports = GetAssertionReportCount();

        m_main = MakeTestMainWindow();
        m_main->show();
        // If this fails, the test body is skipped but TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        QCoreApplication::processEvents();
        Drain();
        // Drops whatever came up during start-up, so a test's first box is at index 0.
        m_boxes.Clear();
    }

    void TearDown() override
    {
        // Pending work runs while the window still exists; then the window goes, and only then the
        // data it shows.
        Drain();
        GetMeeting().UnlockRunningRace();
        m_main.reset();
        GetMeeting().Reset(false);
        GetArchive().Clear(false);
        GetChampionship().Clear(false);
        GetPersonalBestManager().Clear();
        SetRecordsResultsOutput(nullptr);
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }

    void Drain() { m_gui.Pump(100000, std::chrono::milliseconds(100)); }

    template <typename T> T* Find(QWidget* screen, const char* name)
    {
        T* widget = screen->findChild<T*>(name);
        // Names the missing widget in the failure. ASSERT is not possible here because the
        // function returns a value, so the caller gets null.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // A new meeting and a fresh archive with named classes (a new meeting closes the archive).
    void NewMeetingAndArchive()
    {
        GetMeeting().NewMeeting(false);
        GetArchive().New();
        for (uint8_t c = 0; c < 20; ++c)
            GetArchive().GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
        Drain();
    }

    static void AddMember(uint16_t number, const char* name, uint8_t classIndex)
    {
        GetArchive().AddMember(ArchiveMember(number, name, classIndex, 255, 50, 255, 255, 0, 0, 0), true);
    }

    std::vector<MessageBoxRequest> Boxes() { return m_boxes.Shown(); }

    // The scripted helpers are declared before m_main, and members are destroyed in reverse order,
    // so they outlive the window.
    ScriptedMessageBox m_boxes;
    RecordingFileDialogs m_files;
    ScriptedModalRunner m_dialogs;
    TestGuiRunner m_gui;
    TempFolder m_folder;
    std::shared_ptr<RecordingRecordsOutput> m_output;
    std::unique_ptr<TMainDlg> m_main;
    int m_reports = 0;
};
