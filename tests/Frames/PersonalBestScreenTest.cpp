/*
 * Drives the personal-best screen by clicking its real buttons and selecting rows in its grids,
 * then checks the grids, the message boxes and the store behind them. A test first puts a
 * meeting's results in place, through the screen's own button or straight into the store, and
 * shows the screen afterwards so that its grids fill from them. Selecting in one grid decides what
 * the delete buttons act on, so the order of selections matters. The last test adds results from a
 * second thread while the screen refreshes.
 */
#include "Frames/RecordScreensFixture.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "Components/KVTStringGrid.h"
#include "Frames/PersonalBestFrame.h"
#include "Model/Driver.h"
#include "support/TimedResult.h"

namespace {
class PersonalBestScreenTest : public RecordScreensTest
{
protected:
    void Show()
    {
        // Goes through the main window's own handler, so the switch itself is tested as well. A
        // failed ASSERT here leaves just this helper, and the test carries on.
        m_main->PbScreenBtnClick();
        ASSERT_EQ(m_main->CurrentScreen(), PersonalBestScr);
    }

    // Members 1..count of class 0 in race 0 on track 0: member m does 20 - m laps in each of
    // two qualifying rounds.
    void QualifyingMeeting(uint16_t count, const char* description = "Club Day")
    {
        // This has to come first: it starts the archive afresh, so members added before it would
        // be lost.
        NewMeetingAndArchive();
        Meeting& meeting = GetMeeting();
        meeting.SetDate("01/03/2026");
        meeting.SetDescription(description);
        meeting.SetTrack(0);
        meeting.SetQualifyingRounds(2);
        // Keep count at 20 or below. For member 21 the lap sum is -1, which the cast to uint16_t
        // turns into 65535 laps.
        for (uint16_t m = 1; m <= count; ++m) {
            AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
            meeting.AddDriver(Driver(static_cast<int16_t>(m), false, 0, static_cast<uint8_t>(m - 1), 0));
            // Both rounds have the same laps and the second is one second slower (30000 and 30100
            // hundredths), so the first round is the personal best. Member 1 gets 19 laps in
            // 300.00 and again in 301.00.
            for (uint8_t round = 0; round < 2; ++round)
                GiveResult(meeting.GetDriver(m), meeting.GetOverallRoundNo(eQualifyingRound, round),
                           static_cast<uint16_t>(20 - m), 30000 + 100 * round);
        }
    }

    // Cells are addressed column first and then row. Row 0 is the heading, so the data begin at
    // row 1 and RowCount() is one more than the number of entries.
    TKVTStringGrid* Grid(const char* name) { return Find<TKVTStringGrid>(PersonalBestScr, name); }
    QPushButton* Button(const char* name) { return Find<QPushButton>(PersonalBestScr, name); }
    // Moves the current cell as a user's click would. The grid that depends on this one follows
    // without a further call.
    void Select(TKVTStringGrid* grid, int row) { grid->SetCurrentCell(0, row); }
};
} // namespace

TEST_F(PersonalBestScreenTest, AnEmptyStoreShowsOneEmptyRowInEachGrid)
{
    // SetUp has cleared the store and nothing is added here, so the grids show their empty state.
    Show();
    struct Tool
    {
        const char* name;
        const char* caption;
        const char* hint;
    } tools[] = {{"AddResultsBtn", "Add Results", "Adds Personal Best times using current Meeting results"},
                 {"PrintBtn", "Print", "Prints all Personal Best times"},
                 {"BroadcastBtn", "Broadcast", "Broadcast the PBs to Vantor, under the current meeting"},
                 {"SaveAsHtmlBtn", "Save As Web", "Save all Personal Best times as HTML"}};
    for (const auto& tool : tools) {
        auto* button = Find<QToolButton>(PersonalBestScr, tool.name);
        EXPECT_EQ(button->defaultAction()->text(), tool.caption);
        EXPECT_EQ(button->toolTip(), tool.hint);
    }
    auto* pages = Find<QTabWidget>(PersonalBestScr, "PageControl");
    EXPECT_EQ(pages->tabText(0), "Results");
    EXPECT_EQ(pages->tabText(1), "Overview");
    EXPECT_EQ(pages->currentIndex(), 0);
    for (const char* name : {"BestResultGrid", "DriverResultGrid", "ClassGrid", "MeetingGrid"}) {
        // An empty grid keeps one blank row under the heading. A row count of 2 can therefore mean
        // one entry or none, and it takes the cell text to tell which.
        EXPECT_EQ(Grid(name)->RowCount(), 2) << name;
        EXPECT_EQ(Grid(name)->Cell(0, 1), "") << name;
    }
    EXPECT_EQ(Grid("DriverResultGrid")->Cell(1, 0), "Meeting");
    EXPECT_EQ(Grid("BestResultGrid")->ColWidth(0), 119);
    // The track list does not depend on the results: it is full even with nothing stored.
    EXPECT_EQ(Find<QComboBox>(PersonalBestScr, "ResultTrackCombo")->count(), 30);
    // Nothing to delete: no question.
    Button("DeleteClassBtn")->click();
    Button("DeleteResultBtn")->click();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PersonalBestScreenTest, AddResultsBrowseAndDelete)
{
    QualifyingMeeting(3);
    Show();
    Find<QToolButton>(PersonalBestScr, "AddResultsBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Results added from current meeting");
    EXPECT_EQ(Boxes()[0].caption, "Success");
    // Adding the results also writes the file that the fixture named in the settings, with no
    // separate save.
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("PersonalBests.kpb")));
    auto* best = Grid("BestResultGrid");
    // Driver 1 has the most laps and leads. The average is 30000 / 19 = 1578.9 hundredths, shown
    // cut to 15.78 and not rounded to 15.79.
    EXPECT_EQ(best->Cell(0, 1), "Driver 1");
    EXPECT_EQ(best->Cell(1, 1), "19 / 300.00");
    EXPECT_EQ(best->Cell(2, 1), "15.78");
    EXPECT_EQ(best->RowCount(), 4);
    EXPECT_EQ(Grid("ClassGrid")->Cell(0, 1), "Class0");
    EXPECT_EQ(Grid("MeetingGrid")->Cell(1, 1), "Club Day");

    // The same meeting again replaces its results.
    Find<QToolButton>(PersonalBestScr, "AddResultsBtn")->click();
    // Three drivers give three results; if the second add had appended instead, there would be
    // six.
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 3u);
    EXPECT_EQ(best->RowCount(), 4);

    // A driver's results; deleting the only one leaves one empty row.
    Select(best, 2);
    auto* driver = Grid("DriverResultGrid");
    EXPECT_EQ(driver->Cell(0, 1), "01/03/2026");
    EXPECT_EQ(driver->Cell(1, 1), "Club Day");
    EXPECT_EQ(driver->RowCount(), 2);
    Select(driver, 1);
    // The two adds have each left a box behind. Without this the delete question would not be at
    // index 0.
    m_boxes.Clear();
    // No answer is scripted, and the question is then taken as agreed to: the count falls from 3
    // to 2.
    Button("DeleteResultBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "This will delete the selected result.\n\nThis cannot be undone. Are you sure?");
    EXPECT_EQ(Boxes()[0].caption, "Are You Sure?");
    EXPECT_EQ(driver->RowCount(), 2);
    EXPECT_EQ(driver->Cell(1, 1), "");
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 2u);

    // Removing a driver, with No first.
    Select(best, 1);
    // The answer holds for one question only. The first click below changes nothing, and the
    // second, with no answer set, goes through.
    m_boxes.SetNextAnswer(IDNO);
    Button("DeleteDriverBtn")->click();
    EXPECT_EQ(Boxes().back().text, "This will delete Personal Best times for 'Driver 1' (for this track and "
                                   "class)\n\nThis cannot be undone. Are you sure?");
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 2u);
    Button("DeleteDriverBtn")->click();
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 1u);
    // Deleting Driver 2's only result did not remove the driver's row, so Driver 2 moves to the
    // top once Driver 1 is gone. The one result left in the store is Driver 3's.
    EXPECT_EQ(best->Cell(0, 1), "Driver 2");

    // Deleting the meeting empties the store; the refresh goes back to the first track and class.
    auto* track = Find<QComboBox>(PersonalBestScr, "ResultTrackCombo");
    track->setCurrentIndex(3);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to make the screen react to the new track.
    emit track->activated(3);
    Select(Grid("MeetingGrid"), 1);
    Button("DeleteMeetingBtn")->click();
    EXPECT_EQ(Boxes().back().text,
              "This will delete all Personal Best times for 'Club Day'\n\nThis cannot be undone. Are you sure?");
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 0u);
    EXPECT_EQ(track->currentIndex(), 0);
}

TEST_F(PersonalBestScreenTest, AFailedSaveIsShownAndTheGridsStillFollowTheDelete)
{
    QualifyingMeeting(2);
    GetPersonalBestManager().AddMeetingResults(GetArchive(), GetMeeting(), false);
    // The folder does not exist, so the saves that follow the deletes fail. SetUp writes the path
    // again for each test, which keeps this one from reaching the next.
    Settings::Get().SetPersonalBestFile(m_folder.File("no such folder/PersonalBests.kpb").c_str());
    Show();
    auto* best = Grid("BestResultGrid");
    Select(best, 1);
    auto* driver = Grid("DriverResultGrid");
    Select(driver, 1);
    m_boxes.Clear();
    Button("DeleteResultBtn")->click();
    // The first box is the question and the second is the failed save, which names the path. The
    // result has left the store in memory all the same, so the count goes from 2 to 1.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_NE(Boxes()[1].text.find("no such folder"), std::string::npos) << Boxes()[1].text;
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 1u);
    EXPECT_EQ(driver->Cell(1, 1), "") << "the deleted result is no longer shown";

    // The same again for a whole meeting: question, failed save, and grids that match the emptied
    // store.
    Select(Grid("MeetingGrid"), 1);
    m_boxes.Clear();
    Button("DeleteMeetingBtn")->click();
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(GetPersonalBestManager().GetMeetingCount(), 0u);
    EXPECT_EQ(Grid("MeetingGrid")->Cell(1, 1), "");
    EXPECT_EQ(best->Cell(0, 1), "");
}

TEST_F(PersonalBestScreenTest, MergeDialogsRefuseEmptyAndEqualChoices)
{
    QualifyingMeeting(2);
    GetPersonalBestManager().AddMeetingResults(GetArchive(), GetMeeting(), false);
    // A second class is needed for a merge. Class0, from the meeting, is entry 0 in the lists and
    // Buggy is entry 1.
    GetPersonalBestManager().GetOrAddClass("Buggy");
    Show();
    // Opens a merge dialog, makes the two choices and presses OK. It is also used further down for
    // merges that are accepted. The script is kept in m_dialogs, so it captures by copy and does
    // not rely on this call's arguments.
    auto refuse = [&](const char* dialogName, const char* button, int source, int target) {
        m_dialogs.SetScript(dialogName, [=](QDialog& dialog) {
            auto combos = dialog.findChildren<QComboBox*>();
            ASSERT_EQ(combos.size(), 2);
            // The first combo box found is the source and the second the target; an index of -1
            // leaves nothing chosen. The script has to be set before the click, which runs the
            // dialog.
            combos[0]->setCurrentIndex(source);
            combos[1]->setCurrentIndex(target);
            dialog.findChild<QPushButton*>("OkBtn")->click();
        });
        Button(button)->click();
    };
    refuse("MergePersonalBestClassDlg", "MergeClassesBtn", -1, 0);
    refuse("MergePersonalBestClassDlg", "MergeClassesBtn", 1, 1);
    refuse("MergePersonalBestDriversDlg", "MergeDriversBtn", 0, -1);
    refuse("MergePersonalBestDriversDlg", "MergeDriversBtn", 0, 0);
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Boxes()[0].text, "Please select a Source and Target class");
    EXPECT_EQ(Boxes()[1].text, "Source and Target cannot be the same");
    EXPECT_EQ(Boxes()[2].text, "Please select a Source and Target driver");
    EXPECT_EQ(Boxes()[3].caption, "Error");
    // A refused OK leaves the dialog open, and the runner notes it. The count stays at 4 after the
    // next merge because that one closes its dialog.
    EXPECT_EQ(m_dialogs.StayedOpen().size(), 4u);

    // Driver 2 merged into Driver 1: one name left.
    refuse("MergePersonalBestDriversDlg", "MergeDriversBtn", 1, 0);
    EXPECT_EQ(m_dialogs.StayedOpen().size(), 4u);
    std::vector<std::string> names;
    GetPersonalBestManager().GetDriverNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Driver 1"}));
    // The class merge moves Class0 into Buggy and deletes it.
    refuse("MergePersonalBestClassDlg", "MergeClassesBtn", 0, 1);
    EXPECT_EQ(Grid("ClassGrid")->Cell(0, 1), "Buggy");
    EXPECT_EQ(Grid("ClassGrid")->RowCount(), 2);
}

TEST_F(PersonalBestScreenTest, OutputsAndTheWebDialog)
{
    QualifyingMeeting(1);
    GetPersonalBestManager().AddMeetingResults(GetArchive(), GetMeeting(), false);
    Show();
    Find<QToolButton>(PersonalBestScr, "PrintBtn")->click();
    // The path must be waiting before the click, since the file dialog is answered during it.
    m_files.SetNextPath(m_folder.File("pbs.htm"));
    Find<QToolButton>(PersonalBestScr, "SaveAsHtmlBtn")->click();
    // Printing asks for no file, so the first file dialog shown belongs to the web export.
    FileDialogRequest request = m_files.AllShown()[0].request;
    EXPECT_EQ(request.title, "Save As Web");
    EXPECT_EQ(request.initialDir, GetHomeFolder() + "Race Data/Web");
    EXPECT_EQ(request.defaultSuffix, "htm");
    ASSERT_EQ(m_output->calls.size(), 2u);
    EXPECT_EQ(m_output->calls[0].type, ePrinterOutput);
    EXPECT_EQ(m_output->calls[1].type, eHtmlFileOutput);
    EXPECT_EQ(m_output->calls[1].fileName, m_folder.File("pbs.htm"));
}

TEST_F(PersonalBestScreenTest, AWorkerAddingResultsWhileTheListsShow)
{
    QualifyingMeeting(6);
    GetPersonalBestManager().AddMeetingResults(GetArchive(), GetMeeting(), false);
    Show();
    // The race thread at a meeting's end adds the results again and again while the official
    // browses; the screen reads only what the store hands out.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 30; ++i)
            GetPersonalBestManager().AddMeetingResults(GetArchive(), GetMeeting(), false);
        done = true;
    });
    auto* best = Grid("BestResultGrid");
    int refreshes = 0;
    // Runs until the worker has finished and at least three refreshes are done, so the screen is
    // exercised even if the worker ends first.
    while (!done || refreshes < 3) {
        PersonalBestScr->Refresh();
        // Walks through rows 1 to 6 and starts over: refresh 0 selects row 1, refresh 5 row 6 and
        // refresh 6 row 1 again.
        Select(best, 1 + refreshes % 6);
        ++refreshes;
    }
    // The thread must be joined before the test returns, because destroying a joinable std::thread
    // ends the program. For that reason no ASSERT, which could return early, stands between its
    // start and this line.
    worker.join();
    // The last refresh in the loop may have come before the worker's last add, so the grid is
    // filled once more before it is checked. Thirty repeats still leave six results, because each
    // add replaces the one before.
    PersonalBestScr->Refresh();
    EXPECT_EQ(best->RowCount(), 7);
    EXPECT_EQ(best->Cell(0, 6), "Driver 6");
    EXPECT_EQ(GetPersonalBestManager().GetResultCount(), 6u);
}
