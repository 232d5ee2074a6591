/*
 * Puts the real main window under test with its surroundings replaced: boxes, file dialogs and
 * modal dialogs are answered by the test, and member listings are recorded. SetUp brings settings,
 * meeting and archive into a known state before it builds the window, because they are reached
 * through shared accessors and outlive a test. The test then acts on widgets found by object name,
 * and Drain lets pending screen updates run before results are read. TearDown cleans up the shared
 * state and fails the test if an assertion was reported meanwhile.
 */
#pragma once
// The main window with its Archive screen shown, on the scripted boxes, file dialogs and modal
// runner; a fresh meeting, no archive, every member field in use and a recording members output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "Archive/Archive.h"
#include "Championship/Championship.h"
#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Forms/MainForm.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/Region.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ArchiveSubFrame.h"
#include "Frames/DriversSubFrame.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "support/RecordingFileDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"
#include "support/TestMainWindow.h"

// What the archive handed to the results output.
struct RecordedListing
{
    bool csv = false; // the driver list (CSV) rather than the members list
    OutputType type = ePrinterOutput;
    std::string fileName;
    std::vector<uint16_t> numbers;
};

class ArchiveScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseDataFolderAsProgramFolder();
        RemoveSettingsFiles();
        Settings& settings = Settings::Get();
        settings.SetDefaults();
        settings.SetRegion(eRegionUnitedKingdom);
        for (auto set : {&Settings::SetDisplayCarMake, &Settings::SetDisplayMemberType, &Settings::SetDisplayFormula,
                         &Settings::SetDisplayAssociationNumber, &Settings::SetDisplayPaid,
                         &Settings::SetDisplayExcludeFromFinals, &Settings::SetDisplayPersonalBests})
            (settings.*set)(1);
        settings.Save();
        Championship::InstallHooks();
        GetMeeting().UnlockRunningRace();
        GetArchive().Unlock();
        GetMeeting().Reset(false);
        GetArchive().Clear(false);
        // Makes one recorder for each output, told apart by the captured csv flag. The recorders
        // also capture this, so TearDown has to take them out again.
        auto record = [this](bool csv) {
            return [this, csv](const OutputDestination& destination, const std::vector<ArchiveMember*>& members) {
                RecordedListing listing{csv, destination.outputType, destination.fileName, {}};
                for (const ArchiveMember* member : members)
                    listing.numbers.push_back(member->GetNumber());
                m_listings.push_back(listing);
                return true;
            };
        };
        Archive::SetMembersOutput(record(false), record(true));
        // Counted after the shared state has been reset, so that only reports raised from here on
        // can fail the test in TearDown.
        m_reports = GetAssertionReportCount();

        m_main = MakeTestMainWindow();
        m_main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_main.get()));
        QCoreApplication::processEvents();
        Drain();
        m_main->ArchiveScreenBtnClick();
        Drain();
        // Boxes from opening the window are dropped, so Boxes()[0] is the first one the test
        // itself causes.
        m_boxes.Clear();
        ASSERT_EQ(m_main->CurrentScreen(), ArchiveScr);
    }

    void TearDown() override
    {
        Drain();
        GetMeeting().UnlockRunningRace();
        // A test may end with the archive still locked, so the locks are released before anything
        // is cleared.
        GetArchive().Unlock();
        m_main.reset();
        Archive::SetMembersOutput(nullptr, nullptr);
        GetMeeting().Reset(false);
        GetArchive().Clear(false);
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }

    void Drain() { m_gui.Pump(100000, std::chrono::milliseconds(150)); }

    template <typename T> T* Find(const char* name)
    {
        // A wrong name is reported with that name. EXPECT is used because the ASSERT macros need a
        // function that returns void.
        T* widget = ArchiveScr->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QToolButton* Tool(const char* name) { return Find<QToolButton>(name); }
    TArchiveSubScr* Editor() { return ArchiveScr->Editor(); }
    TKVTStringGrid* List() { return ArchiveScr->MemberList()->List(); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }

    static void AddMember(uint16_t number, const char* name, uint8_t classIndex, uint64_t association = 0,
                          uint32_t transponder1 = 0)
    {
        // 50 is the ability later checks expect, and 255 means no choice in a list field.
        GetArchive().AddMember(ArchiveMember(number, name, classIndex, 255, 50, 255, 255, transponder1, 0, association),
                               true);
    }

    // A new archive from the screen with named classes and four members, shown.
    void PrepareArchive()
    {
        ArchiveScr->NewArchive();
        Archive& archive = GetArchive();
        for (uint8_t c = 0; c < 4; ++c)
            archive.GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
        // Members 2 and 3 share a surname and an association number to make searches ambiguous.
        // Class 3 starts without members, and the lowest free number is 5.
        AddMember(1, "Ann Lee", 0, 0, 1000001);
        AddMember(2, "Bob Smith", 1, 12345);
        AddMember(3, "Cy Smith", 0, 12345);
        AddMember(4, "Dee Ray", 2, 777);
        ArchiveScr->Refresh();
        Drain();
    }

    // Types into the search box and presses Return.
    void Search(const char* text)
    {
        // The box is disabled while a member is in the editor, so a test calls Cancel1Click before
        // it searches again. The prompt is selected so that the typed text replaces it.
        QLineEdit* search = Edit("SearchEdit");
        ASSERT_TRUE(search->isEnabled());
        search->setFocus();
        search->selectAll();
        QTest::keyClicks(search, text);
        QTest::keyClick(search, Qt::Key_Return);
    }

    std::vector<MessageBoxRequest> Boxes() { return m_boxes.Shown(); }

    ScriptedMessageBox m_boxes;
    RecordingFileDialogs m_files;
    ScriptedModalRunner m_dialogs;
    TestGuiRunner m_gui;
    TempFolder m_folder;
    std::unique_ptr<TMainDlg> m_main;
    std::vector<RecordedListing> m_listings;
    int m_reports = 0;
};
