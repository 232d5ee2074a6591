/*
 * Drives the meeting screen through its own widgets and checks both ends of an action: what the
 * shared meeting and archive hold, and what the widgets, message boxes and file dialogs show.
 * Modal questions would block a test, so their answers are queued before the action that raises
 * them, and the requests are recorded for checking afterwards. Updates that reach the widgets by a
 * posted call need a Drain before they can be checked. The meeting, archive and settings are
 * global, so a test sets up the state it relies on, mostly by starting with NewMeeting.
 */
#include "Frames/MeetingScreenFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <fstream>
#include <thread>

#include "Components/KVTStringGrid.h"
#include "Components/ToolListButton.h"
#include "Forms/ClassSelectForm.h"
#include "Model/Driver.h"
#include "support/FailingFolderSync.h"

namespace {
// The number is what the first argument of a Driver refers to, so the tests add the member before
// they book the entry. Adding one leaves the archive modified, which decides whether a later
// action also asks to save the archive.
void AddMember(uint16_t number, const char* name, uint8_t classIndex)
{
    GetArchive().AddMember(ArchiveMember(number, name, classIndex, 255, 50, 255, 255, 0, 0, 0), true);
}

// Types into a cell as the editor would hand it over.
void EditCell(TKVTStringGrid* grid, int col, int row, const char* text)
{
    // Going through setData with the edit role runs the same parsing, refusal and reformatting as
    // a real edit. Columns and rows are grid coordinates: row 0 holds the headings, so row 1 is
    // class 0 and row 3 is class 2.
    grid->model()->setData(grid->IndexOf(col, row), QString(text), Qt::EditRole);
}

// Clears an edit as the official does: everything selected, then Backspace.
void ClearEdit(QLineEdit* edit)
{
    // A real key press makes Qt emit textEdited as well as textChanged. QLineEdit::clear would
    // emit only textChanged, so code that reacts to user edits would not run.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
}

// Replaces the real connection with a flag, so the screen's buttons can be followed without a
// server. Connecting succeeds at once and never fails.
class FakeBroadcast : public IMeetingBroadcast
{
public:
    bool IsConnected() override { return connected; }
    void ConnectMeeting() override { connected = true; }
    void Disconnect() override
    {
        connected = false;
        // Counts calls, not dropped connections: the number rises even when nothing was connected.
        // The test relies on this to see a disconnect that changes no state.
        ++disconnects;
    }
    bool connected = false;
    int disconnects = 0;
};
} // namespace

TEST_F(MeetingScreenTest, DetailsFollowTheMeetingAndSaveFollowsItsState)
{
    // No meeting is loaded yet, so these checks have to come before NewMeeting.
    for (const char* name : {"DescriptionEdit", "QualRoundsEdit", "InterRoundGapEdit", "PracticeRoundsEdit"})
        EXPECT_FALSE(Find<QLineEdit>(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QDateEdit>("DatePicker")->isEnabled());
    EXPECT_FALSE(Find<TKVTStringGrid>("ClassesGrid")->GetEnabled());
    EXPECT_FALSE(Find<QPushButton>("SelectArchiveBtn")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("ConnectMeetingToVantorBtn")->isEnabled());
    auto* save = Find<TToolListButton>("SaveMeetingBtn");
    EXPECT_FALSE(save->isEnabled());

    NewMeeting();
    auto* description = Find<QLineEdit>("DescriptionEdit");
    EXPECT_TRUE(description->isEnabled());
    EXPECT_TRUE(Find<TKVTStringGrid>("ClassesGrid")->GetEnabled());
    EXPECT_EQ(Find<TKVTStringGrid>("ClassesGrid")->Cell(0, 1), "Class0");
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(save->IsGreyed()); // a new meeting is modified

    // Never saved: Save asks for a file; a cancel leaves it modified.
    m_files.SetNextCancel();
    save->click();
    // An assertion that stops the test is used wherever the next lines index the list; going on
    // with an empty one would read past its end.
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    FileDialogRequest request = m_files.AllShown()[0].request;
    EXPECT_TRUE(m_files.AllShown()[0].save);
    EXPECT_EQ(request.title, "Save Meeting");
    EXPECT_EQ(request.filters, "Zorvel Meeting (*.kmt)|*.kmt|Zorvel Meeting Template (*.ktp)|*.ktp");
    // The filter index counts from one: 1 selects the .kmt entry, and the template test below
    // expects 2 for .ktp.
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_EQ(request.defaultSuffix, "kmt");
    EXPECT_EQ(request.initialDir, Settings::Get().GetDataFolder());
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_TRUE(GetMeeting().IsModified());

    m_files.SetNextPath(m_folder.File("club.kmt"));
    save->click();
    // The button learns of the finished save through a posted update, so it is pumped before the
    // grey state is read.
    Drain();
    EXPECT_FALSE(GetMeeting().IsModified());
    // Greyed is a different state from disabled: without a meeting the button was disabled, while
    // after a save it is greyed. The menu item has no such state and is simply disabled.
    EXPECT_TRUE(save->IsGreyed());
    EXPECT_FALSE(MeetingScr->findChild<QAction*>("SaveMenuItem")->isEnabled());

    // Editing the description ungreys Save; the caption follows.
    description->setFocus();
    QTest::keyClicks(description, "club day");
    // Moving the focus away finishes the edit as leaving the field would. The typed lower case
    // words have to come back capitalised in the edit, the meeting and the window title alike.
    MeetingScr->setFocus();
    Drain();
    EXPECT_EQ(description->text(), "Club Day");
    EXPECT_STREQ(GetMeeting().GetDescription(), "Club Day");
    EXPECT_EQ(m_main->windowTitle(), "Zorvel - Club Day");
    EXPECT_FALSE(save->IsGreyed());

    // Ctrl+S anywhere in the screen saves everything.
    m_main->activateWindow();
    // Without an active window Qt reports no focus widget, and the key click below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Find<QLineEdit>("InterRoundGapEdit")->setFocus();
    // The key goes to whichever widget has the focus, here a line edit, to show that the shortcut
    // is not swallowed while the user is in a field.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    Drain();
    EXPECT_FALSE(GetMeeting().IsModified());
    EXPECT_TRUE(save->IsGreyed());
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MeetingScreenTest, ClassGridCellsStoreSecondsAndRefusalsRestore)
{
    NewMeeting();
    auto* grid = Find<TKVTStringGrid>("ClassesGrid");
    // How a bare number is read depends on its size and column. In the race gap 5 means minutes,
    // stored as 5 * 60 = 300 seconds, but 90 means seconds and is shown as 60 + 30, "1m30s". In
    // the minimum lap column 30 means seconds.
    EditCell(grid, 2, 1, "5");
    EXPECT_EQ(GetMeeting().GetClass(0).GetRaceGap(), 300);
    EXPECT_EQ(grid->Cell(2, 1), "5m");
    EditCell(grid, 2, 1, "90");
    EXPECT_EQ(GetMeeting().GetClass(0).GetRaceGap(), 90);
    EXPECT_EQ(grid->Cell(2, 1), "1m30s");
    EditCell(grid, 3, 2, "30");
    EXPECT_EQ(GetMeeting().GetClass(1).GetMinLap(), 30);
    EXPECT_EQ(grid->Cell(3, 2), "30s");
    EXPECT_TRUE(Boxes().empty());

    // A minimum lap of 5 minutes is refused (and does not wrap round to a byte).
    EditCell(grid, 3, 2, "300");
    // Cut down to a byte, 300 would become 300 - 256 = 44, a believable lap time stored without a
    // word. Hence the check that a box appears and that both the class and the cell still hold 30.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_EQ(GetMeeting().GetClass(1).GetMinLap(), 30);
    EXPECT_EQ(grid->Cell(3, 2), "30s");

    // A class name is capitalised and stored in the archive.
    EditCell(grid, 0, 3, "mini buggy");
    EXPECT_EQ(grid->Cell(0, 3), "Mini Buggy");
    EXPECT_STREQ(GetArchive().GetClassName(2), "Mini Buggy");

    auto* lengths = Find<TKVTStringGrid>("AdvancedGrid");
    EXPECT_EQ(lengths->Cell(0, 0), "A Final");
    EXPECT_EQ(Find<QLabel>("AdvancedLabel")->text(), "Final Lengths:");
}

TEST_F(MeetingScreenTest, EditsAreRefusedAndRestored)
{
    NewMeeting();
    auto* qualRounds = Find<QLineEdit>("QualRoundsEdit");
    qualRounds->setFocus();
    qualRounds->selectAll();
    // The rounds reach the meeting with each key typed: the value is already 2 while the edit
    // still has the focus.
    QTest::keyClicks(qualRounds, "2");
    EXPECT_EQ(GetMeeting().GetQualifyingRounds(), 2);
    auto* type = Find<QComboBox>("QualResultsBox");
    EXPECT_TRUE(type->isEnabled());
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // emitted by hand. Row 3 is "Consecutive Laps", which swaps the rounds edit for the laps edit
    // and renames its label.
    emit type->activated(3);
    EXPECT_EQ(GetMeeting().GetQualifyingType(), 3);
    auto* laps = Find<QLineEdit>("QualConsecLapsToCountEdit");
    EXPECT_TRUE(laps->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("QualCountRoundsEdit")->isVisible());
    EXPECT_EQ(Find<QLabel>("QualData1Label")->text(), "Consec Laps:");
    QString before = laps->text();

    // This edit refuses to be empty at once: the box appears on the key press, the old text
    // returns and the focus stays. The rounds edit below behaves differently and waits until it is
    // left.
    ClearEdit(laps);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(laps->text(), before);
    EXPECT_EQ(QApplication::focusWidget(), laps);

    // A cleared rounds edit changes nothing until it is left.
    ClearEdit(qualRounds);
    EXPECT_EQ(GetMeeting().GetQualifyingRounds(), 2);
    EXPECT_EQ(qualRounds->text(), "");
    // Leaving the empty edit is what restores it, from the 2 the meeting still holds.
    MeetingScr->setFocus();
    EXPECT_EQ(qualRounds->text(), "2");

    // Practice: "From Class" disables its edit; overall type 3 enables the laps.
    auto* practice = Find<QLineEdit>("PracticeRoundsEdit");
    practice->setFocus();
    practice->selectAll();
    QTest::keyClicks(practice, "1");
    auto* fromClass = Find<QCheckBox>("PracticeRaceLenFromQualiCheck");
    EXPECT_TRUE(fromClass->isEnabled());
    // The check box may start in either state, so it is first brought to off. The click further
    // down is then certain to switch it on.
    if (fromClass->isChecked())
        fromClass->click();
    EXPECT_FALSE(GetMeeting().GetPracticeRaceLengthFromClass());
    EXPECT_TRUE(Find<QLineEdit>("PracticeRaceLenEdit")->isEnabled());
    fromClass->click();
    EXPECT_TRUE(GetMeeting().GetPracticeRaceLengthFromClass());
    EXPECT_FALSE(Find<QLineEdit>("PracticeRaceLenEdit")->isEnabled());
    auto* overalls = Find<QComboBox>("PracticeOverallsCombo");
    // The type is stored as the item's data, which need not equal its row, so the row is looked up
    // with findData. Type 3 enables the laps edit and type 2 disables it again.
    emit overalls->activated(overalls->findData(3));
    EXPECT_TRUE(Find<QLineEdit>("PracticeConsecLapsToCountEdit")->isEnabled());
    EXPECT_TRUE(Find<QLabel>("PracticeBestLabel")->isEnabled());
    emit overalls->activated(overalls->findData(2));
    EXPECT_FALSE(Find<QLineEdit>("PracticeConsecLapsToCountEdit")->isEnabled());
}

TEST_F(MeetingScreenTest, TieBreakBoxAndItsDialog)
{
    NewMeeting();
    auto* box = Find<QComboBox>("FinalTieBreakBox");
    // The rounds are set directly in the meeting, so RefreshAll is needed before the widgets
    // reflect them. With a single final round there is nothing to choose, and the box shows no
    // item at all, index -1.
    GetMeeting().SetFinalRounds(1);
    MeetingScr->RefreshAll();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->currentIndex(), -1);

    GetMeeting().SetFinalRounds(3);
    MeetingScr->RefreshAll();
    EXPECT_TRUE(box->isEnabled());
    bool secondWasOff = false;
    // The script runs while the emit of activated below is still in progress, so it passes its
    // finding out through secondWasOff, captured by reference. A first choice of 1 must switch the
    // second box off and reset it to 0; a first choice of 2 must switch it on, and OK then accepts
    // the pair 2 and 3.
    m_dialogs.SetScript("FinalTieBreakDlg", [&](QDialog& dialog) {
        auto* first = dialog.findChild<QComboBox*>("TieBreak1Box");
        auto* second = dialog.findChild<QComboBox*>("TieBreak2Box");
        first->setCurrentIndex(first->findData(1));
        emit first->activated(first->currentIndex());
        secondWasOff = !second->isEnabled() && second->currentData().toInt() == 0 &&
                       !dialog.findChild<QLabel*>("TieBreak2Label")->isEnabled();
        first->setCurrentIndex(first->findData(2));
        emit first->activated(first->currentIndex());
        EXPECT_TRUE(second->isEnabled());
        second->setCurrentIndex(second->findData(3));
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    // Row 4 is "Other...", the item that opens the dialog instead of storing a value.
    emit box->activated(4);
    EXPECT_EQ(m_dialogs.Shown(), (std::vector<std::string>{"FinalTieBreakDlg"}));
    // The flag starts as false, so this also fails if the script never ran.
    EXPECT_TRUE(secondWasOff);
    EXPECT_EQ(GetMeeting().GetFinalTieBreak(), 2);
    EXPECT_EQ(GetMeeting().GetFinalTieBreak2(), 3);
    EXPECT_EQ(box->currentText(), "Other...");
    // After a refresh the box has only the stored pair to go by. The pair 2 and 3 matches no
    // listed item, so it has to show "Other..." again.
    MeetingScr->RefreshAll();
    EXPECT_EQ(box->currentText(), "Other...");

    // A listed item clears the second tie-break.
    emit box->activated(3);
    EXPECT_EQ(GetMeeting().GetFinalTieBreak(), 3);
    EXPECT_EQ(GetMeeting().GetFinalTieBreak2(), 0);
}

TEST_F(MeetingScreenTest, StoredDatesShowInThePicker)
{
    NewMeeting();
    auto* picker = Find<QDateEdit>("DatePicker");
    // The stored text is read day first, so 05-06 is 5 June, not 6 May. Dashes are accepted but
    // the picker shows slashes.
    GetMeeting().SetDate("05-06-2026");
    MeetingScr->RefreshAll();
    EXPECT_EQ(picker->date(), QDate(2026, 6, 5));
    EXPECT_EQ(picker->text(), "05/06/2026");
    // Text that is no date makes the picker fall back to today.
    GetMeeting().SetDate("Sat");
    MeetingScr->RefreshAll();
    EXPECT_EQ(picker->date(), QDate::currentDate());
    // Setting the date makes the picker emit its change signal, and the screen writes the date
    // back to the meeting in the slashed form, day first.
    picker->setDate(QDate(2027, 1, 2));
    EXPECT_STREQ(GetMeeting().GetDate(), "02/01/2027");
}

TEST_F(MeetingScreenTest, NewAsksToSaveAModifiedMeetingInTheRegionsWord)
{
    NewMeeting();
    // The answer No lets New go on without saving. The meeting it creates is modified from the
    // start, which is why the second call below asks again.
    m_boxes.SetNextAnswer(IDNO);
    MeetingScr->NewMeeting();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save the current Meeting?");
    EXPECT_EQ(Boxes()[0].caption, "Confirm");
    EXPECT_EQ(Boxes()[0].icon, MessageBoxIcon::Question);
    EXPECT_EQ(Boxes()[0].buttons, MessageBoxButtons::YesNo);

    // The region changes the word in the question from Meeting to Event.
    Settings::Get().SetRegion(eRegionUsaCanada);
    m_boxes.SetNextAnswer(IDNO);
    MeetingScr->NewMeeting();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Save the current Event?");
    // Settings are shared with the other tests, so the region is put back.
    Settings::Get().SetRegion(eRegionUnitedKingdom);
}

TEST_F(MeetingScreenTest, TemplatesKeepTheMeetingAndAskFirst)
{
    NewMeeting();
    m_files.SetNextPath(m_folder.File("club.kmt"));
    MeetingScr->SaveMeetingAs();
    // The change makes the saved meeting modified again, so the checks below can tell whether
    // saving a template wrongly clears that state or takes over the file name.
    GetMeeting().SetDescription("Changed");
    Drain();
    m_files.SetNextPath(m_folder.File("club.ktp"));
    MeetingScr->SaveAsTemplate();
    Drain();
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("club.ktp")));
    EXPECT_EQ(std::string(GetMeeting().GetFileName()), m_folder.File("club.kmt"));
    EXPECT_TRUE(GetMeeting().IsModified());
    EXPECT_EQ(m_files.AllShown().back().request.title, "Save Meeting");
    EXPECT_EQ(m_files.AllShown().back().request.filterIndex, 2);
    // The template dialogs never start on the meeting's own file.
    EXPECT_EQ(m_files.AllShown().back().request.fileName, "");

    m_boxes.SetNextAnswer(IDNO);
    m_files.SetNextPath(m_folder.File("club.ktp"));
    MeetingScr->NewFromTemplate();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save the current Meeting?");
    EXPECT_EQ(m_files.AllShown().back().request.title, "Load Meeting");
    EXPECT_EQ(m_files.AllShown().back().request.filterIndex, 2);
    EXPECT_TRUE(GetMeeting().IsLoaded());
    // A meeting made from a template has no file of its own, so its first save asks for one and
    // does not overwrite the template.
    EXPECT_FALSE(GetMeeting().HasFileName());
}

TEST_F(MeetingScreenTest, FileCommandsDuringARaceAndAFailedLoad)
{
    NewMeeting();
    AddMember(1, "Ann Lee", 0);
    GetMeeting().AddDriver(Driver(1, false, 0, 0, 0));
    // With the race locked, New, Load and Import each have to refuse. Exactly three boxes with
    // this text mean that none of them got as far as asking about unsaved changes.
    GetMeeting().LockCurrentRace();
    std::ofstream(m_folder.File("entries.csv")) << "Name,Class No\nAnn Lee,1\n";
    MeetingScr->NewMeeting();
    m_files.SetNextPath(m_folder.File("other.kmt"));
    MeetingScr->LoadMeeting();
    m_files.SetNextPath(m_folder.File("entries.csv"));
    MeetingScr->ImportCsv();
    ASSERT_EQ(Boxes().size(), 3u);
    for (const MessageBoxRequest& box : Boxes())
        EXPECT_EQ(box.text, "Please stop the race, countdown or practice first.");
    EXPECT_TRUE(GetMeeting().IsLoaded());
    // The lock is released so that the next load gets past the running race check.
    GetMeeting().UnlockRunningRace();

    // A damaged file: the screen shows the emptied meeting, then the error.
    std::ofstream(m_folder.File("bad.kmt")) << "not a meeting";
    m_files.SetNextPath(m_folder.File("bad.kmt"));
    // The order of refresh and error can only be seen at the moment the box is shown, so this
    // service samples the edit inside Show. The flag starts as true, so an error that never
    // appears fails the test too. Questions are answered No, so the load goes on without saving.
    struct WatchingBoxes : IMessageBoxService
    {
        int Show(const MessageBoxRequest& request) override
        {
            if (request.caption == "Error")
                detailsEnabledAtError = MeetingScr->findChild<QLineEdit*>("DescriptionEdit")->isEnabled();
            shown.push_back(request);
            return request.buttons == MessageBoxButtons::YesNo ? IDNO : IDOK;
        }
        std::vector<MessageBoxRequest> shown;
        bool detailsEnabledAtError = true;
    } watching;
    InstallMessageBoxService(&watching);
    MeetingScr->LoadMeeting();
    // The fixture's service is put back before the checks, since the watching one is a local
    // object and must not stay installed after the test ends.
    InstallMessageBoxService(&m_boxes);
    // The member added above left the archive modified: it is offered for saving too.
    ASSERT_EQ(watching.shown.size(), 3u);
    EXPECT_EQ(watching.shown[0].text, "Save the current Meeting?");
    EXPECT_EQ(watching.shown[1].text, "Save the current Archive?");
    EXPECT_EQ(watching.shown[2].caption, "Error");
    EXPECT_FALSE(watching.detailsEnabledAtError);
    EXPECT_FALSE(GetMeeting().IsLoaded());
}

TEST_F(MeetingScreenTest, CsvImportAsksForAClassAndReportsRowErrors)
{
    NewMeeting();
    std::ofstream(m_folder.File("entries.csv")) << "Name,Arc,Class No,Payment Status,Paid Status\n"
                                                   "ann lee,12,1,Paid,1\n"
                                                   "bob ray,13,,Paid,1\n";
    // Only the second row lacks a class, so the dialog asks on its behalf. Cancelling leaves out
    // member 13, while member 12, whose row names a class, stays booked.
    m_dialogs.SetScript("ClassSelectDlg", [](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLabel*>("PromptLabel")->text(),
                  "One or more drivers in the CSV do not have a class.\nPlease select a class for these drivers.");
        dialog.findChild<QPushButton*>("CancelBtn")->click();
    });
    m_files.SetNextPath(m_folder.File("entries.csv"));
    MeetingScr->ImportCsv();
    EXPECT_EQ(m_files.AllShown().back().request.title, "Choose CSV File to Import");
    EXPECT_EQ(m_files.AllShown().back().request.filters, "CSV Files|*.csv|All Files|*.*");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Aborted"), std::string::npos) << Boxes()[0].text;
    EXPECT_TRUE(GetMeeting().IsDriverBooked(12));
    EXPECT_FALSE(GetMeeting().IsDriverBooked(13));

    // A chosen class goes to the rows without one; a short row is an error, the good rows stay.
    std::ofstream(m_folder.File("more.csv")) << "Name,Arc,Class No,Payment Status,Paid Status\n"
                                                "cy day,14,,Paid,1\n"
                                                "dee,15\n";
    // The first click on OK finds no class chosen: it raises the "Please select a class" box and
    // leaves the dialog open. The script can then choose class 4 and confirm again.
    m_dialogs.SetScript("ClassSelectDlg", [](QDialog& dialog) {
        auto* combo = dialog.findChild<QComboBox*>("ClassCombo");
        dialog.findChild<QPushButton*>("OkBtn")->click(); // nothing chosen yet
        combo->setCurrentIndex(combo->findData(4));
        dialog.findChild<QPushButton*>("OkBtn")->click();
    });
    m_files.SetNextPath(m_folder.File("more.csv"));
    // The boxes of the first import are dropped so that the indexes below count from the second.
    m_boxes.Clear();
    MeetingScr->ImportCsv();
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "Please select a class");
    EXPECT_EQ(Boxes()[0].icon, MessageBoxIcon::Error);
    EXPECT_NE(Boxes()[1].text.find("Line 3: Line only has"), std::string::npos) << Boxes()[1].text;
    EXPECT_TRUE(GetMeeting().IsDriverBooked(14));
    EXPECT_EQ(GetArchive().GetMember(14).GetClass(), 4);
}

TEST_F(MeetingScreenTest, CsvImportOfUtf8SaysHowManyCharactersWereReplaced)
{
    NewMeeting();
    // UTF-8 as LibreOffice writes it; the last name has a character Windows-1252 lacks.
    std::ofstream(m_folder.File("utf8.csv"), std::ios::binary)
        << "Name,Arc,Class No\nzo\xC3\xAB bront\xC3\xAB,12,1\nli \xE4\xB8\xAD\xE6\x96\x87,13,1\n";
    m_files.SetNextPath(m_folder.File("utf8.csv"));
    MeetingScr->ImportCsv();
    // The two UTF-8 bytes C3 AB become the single Windows-1252 byte EB, and the first letters are
    // capitalised.
    EXPECT_EQ(std::string(GetArchive().GetMember(12).GetName()), "Zo\xEB Bront\xEB");
    // The last name holds six bytes but two characters of three bytes each. Each character becomes
    // one question mark, which gives the count of 2 in the message.
    EXPECT_EQ(std::string(GetArchive().GetMember(13).GetName()), "Li ??");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "2 characters of the file have no Windows-1252 counterpart and were imported as \"?\".");
    EXPECT_EQ(Boxes()[0].icon, MessageBoxIcon::Information);

    // A Windows-1252 file imports as it always did, without a word.
    std::ofstream(m_folder.File("cp1252.csv"), std::ios::binary) << "Name,Arc,Class No\nren\xE9"
                                                                    "e dupr\xE9,14,1\n";
    m_files.SetNextPath(m_folder.File("cp1252.csv"));
    m_boxes.Clear();
    MeetingScr->ImportCsv();
    // The literal is split because a hex escape takes in every hex digit that follows. Unsplit,
    // the letter e after E9 would become part of the escape.
    EXPECT_EQ(std::string(GetArchive().GetMember(14).GetName()), "Ren\xE9"
                                                                 "e Dupr\xE9");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MeetingScreenTest, LiveResultsFollowTheBroadcastManager)
{
    // The test keeps its own reference to the fake so that it can read the number of disconnects
    // at the end.
    auto broadcast = std::make_shared<FakeBroadcast>();
    SetMeetingBroadcast(broadcast);
    NewMeeting();
    auto* connect = Find<QPushButton>("ConnectMeetingToVantorBtn");
    auto* disconnect = Find<QPushButton>("DisconnectFromVantorBtn");
    auto* zero = Find<QPushButton>("ClearVantorMeetingCodeBtn");
    auto* status = Find<QLabel>("VantorStatusStatic");
    EXPECT_EQ(connect->text(), "Broadcast Meeting");
    EXPECT_EQ(status->text(), "Not Broadcasting");
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_FALSE(disconnect->isEnabled());
    EXPECT_FALSE(zero->isEnabled());

    connect->click();
    EXPECT_EQ(status->text(), "Broadcasting");
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_TRUE(disconnect->isEnabled());
    // Being connected is not enough to enable this button: the meeting has no code yet, so there
    // is nothing to zero.
    EXPECT_FALSE(zero->isEnabled());
    disconnect->click();
    EXPECT_EQ(status->text(), "Not Broadcasting");

    // The code is set directly and the meeting saved, so a modified meeting at the end can only
    // come from zeroing the code. RefreshAll then lets the screen pick up the code.
    GetMeeting().SetMeetingCode("M123");
    m_files.SetNextPath(m_folder.File("live.kmt"));
    MeetingScr->SaveMeeting();
    Drain();
    MeetingScr->RefreshAll();
    EXPECT_TRUE(zero->isEnabled());
    m_boxes.SetNextAnswer(IDYES);
    zero->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "This will zero the Vantor Meeting ID in the Meeting File.\n\nYou can then change the "
                               "Meeting Date or Description, and Broadcast to a new Vantor Meeting.\n\nAre you sure?");
    EXPECT_EQ(Boxes()[0].caption, "Confirm");
    EXPECT_FALSE(zero->isEnabled());
    EXPECT_FALSE(GetMeeting().HasMeetingCode());
    EXPECT_TRUE(GetMeeting().IsModified());
    // One disconnect comes from the button and one from zeroing the code, which disconnects even
    // though the connection was already down.
    EXPECT_EQ(broadcast->disconnects, 2);
}

TEST_F(MeetingScreenTest, ASaveStateFromAWorkerOnlyPosts)
{
    NewMeeting();
    m_files.SetNextPath(m_folder.File("worker.kmt"));
    MeetingScr->SaveMeeting();
    Drain();
    // The save button has to be ungreyed first, or the worker's save would cause no visible
    // change.
    GetMeeting().SetDescription("Ungreyed");
    Drain();
    auto* save = Find<TToolListButton>("SaveMeetingBtn");
    ASSERT_FALSE(save->IsGreyed());
    std::thread worker([] { GetMeeting().Save(); });
    // The worker waits for the GUI runner; the button is untouched until the test pumps it.
    EXPECT_FALSE(save->IsGreyed());
    // The pump has to come before the join. The worker waits for this thread to run its posted
    // call, so joining first would leave each waiting for the other.
    EXPECT_GE(m_gui.Pump(1), 1);
    worker.join();
    Drain();
    EXPECT_TRUE(save->IsGreyed());
}

TEST_F(MeetingScreenTest, ControlsCarryTheirCaptionsAndHints)
{
    struct Tool
    {
        const char* name;
        const char* caption;
        const char* hint;
    } tools[] = {
        {"SaveAllBtn", "&Save All", "Saves all unsaved data"},
        {"NewMeetingBtn", "&New", "Creates a new Meeting"},
        {"LoadMeetingBtn", "&Load", "Loads an existing Meeting from a file"},
        {"TemplateBtn", "&Template", "Creates a new Meeting using an existing Template"},
        {"ImportCsvBtn", "Import CSV", "Imports a list of drivers from a CSV file"},
        {"TimetableBtn", "Timetable", "Shows the Meeting Timetable screen"},
    };
    for (const Tool& tool : tools) {
        auto* button = Find<QToolButton>(tool.name);
        // The caption is read from the default action, whose text keeps the ampersand that marks
        // the shortcut letter.
        EXPECT_EQ(button->defaultAction()->text(), tool.caption) << tool.name;
        EXPECT_EQ(button->toolTip(), tool.hint) << tool.name;
    }
    auto* save = Find<TToolListButton>("SaveMeetingBtn");
    EXPECT_EQ(save->text(), "Save");
    EXPECT_EQ(save->toolTip(), "Saves the current Meeting");
    EXPECT_EQ(save->ImageGreyIndex, 4);
    EXPECT_EQ(save->ImageColourIndex, 3);
    QStringList saveMenu;
    for (QAction* action : save->menu()->actions())
        saveMenu << action->text();
    EXPECT_EQ(saveMenu, (QStringList{"Save", "Save &As"}));
    QStringList templateMenu;
    for (QAction* action : Find<QToolButton>("TemplateBtn")->menu()->actions())
        templateMenu << action->text();
    EXPECT_EQ(templateMenu, (QStringList{"New from &Template", "Save as Template"}));

    struct Keys
    {
        const char* caption;
        const char* keys;
    } keys[] = {{"&New", "Ctrl+N"},
                {"New from &Template", "Ctrl+T"},
                {"&Load", "Ctrl+L"},
                {"&Save", ""},
                {"&Save All", "Ctrl+S"}};
    // The actions are compared by position, so their order counts as well, and the size check
    // guards the indexing. "&Save" has no keys because Ctrl+S belongs to "&Save All".
    QList<QAction*> screenActions = MeetingScr->actions();
    ASSERT_EQ(screenActions.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(screenActions[i]->text(), keys[i].caption);
        EXPECT_EQ(screenActions[i]->shortcut().toString(), keys[i].keys);
    }

    EXPECT_EQ(Find<QPushButton>("SelectArchiveBtn")->text(), "Change Archive...");
    EXPECT_EQ(Find<QPushButton>("SelectArchiveBtn")->toolTip(), "Selects an Archive to use for this Meeting");
    EXPECT_EQ(Find<QPushButton>("SelectChampBtn")->text(), "Change Champ...");
    EXPECT_EQ(Find<QPushButton>("SelectChampBtn")->toolTip(), "Selects a Championship to use for this Meeting");
    EXPECT_EQ(Find<QPushButton>("DisconnectFromVantorBtn")->toolTip(),
              "Stops broadcasting results to the Vantor server");
    EXPECT_EQ(Find<QPushButton>("ClearVantorMeetingCodeBtn")->toolTip(),
              "Clears the Vantor Meeting ID in the Meeting File, allowing broadcasting to a new Vantor meeting.");
    EXPECT_EQ(Find<QPushButton>("ConnectMeetingToVantorBtn")->toolTip(),
              "Adds the event to the Vantor server and starts broadcasting race results");
    EXPECT_EQ(Find<QLineEdit>("DescriptionEdit")->maxLength(), 64);

    QStringList tieBreaks;
    // The order of these lists matters beyond their looks: other tests choose items by row, such
    // as 4 for "Other..." and 3 for "Consecutive Laps".
    auto* tieBreak = Find<QComboBox>("FinalTieBreakBox");
    for (int i = 0; i < tieBreak->count(); ++i)
        tieBreaks << tieBreak->itemText(i);
    EXPECT_EQ(tieBreaks, (QStringList{"None", "Qualifying Pos", "Best Points", "Countback", "Other..."}));
    QStringList rules;
    auto* rulesBox = Find<QComboBox>("RulesTypeCombo");
    for (int i = 0; i < rulesBox->count(); ++i)
        rules << rulesBox->itemText(i);
    EXPECT_EQ(rules, (QStringList{"BRCA Off-Road", "BRCA On-Road", "BRCA RallyX", "ROAR"}));
    QStringList qualifying;
    auto* qualBox = Find<QComboBox>("QualResultsBox");
    for (int i = 0; i < qualBox->count(); ++i)
        qualifying << qualBox->itemText(i);
    EXPECT_EQ(qualifying, (QStringList{"FTQ", "Round By Round", "Fastest Lap", "Consecutive Laps"}));
    auto* grid = Find<TKVTStringGrid>("ClassesGrid");
    std::vector<std::string> headings;
    for (int col = 0; col < grid->ColCount(); ++col)
        headings.push_back(grid->Cell(col, 0));
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Class Name", "Heat Len", "Race Gap", "Min Lap", "Last Lap", "Heat Start"}));
    // One heading row and 20 class rows.
    EXPECT_EQ(grid->RowCount(), 21);
    EXPECT_EQ(Find<TKVTStringGrid>("AdvancedGrid")->Cell(3, 0), "D-Z");
}

TEST_F(MeetingScreenTest, GridKeysHintsAndCtrlTab)
{
    NewMeeting();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    auto* classes = Find<TKVTStringGrid>("ClassesGrid");
    auto* lengths = Find<TKVTStringGrid>("AdvancedGrid");
    classes->setFocus();
    // The arguments are column, then row: the race gap of class 0.
    classes->SetCurrentCell(2, 1);
    Drain();
    EXPECT_EQ(m_main->StatusPanelText(2), "Press Ctrl+Tab to move to Final Lengths");
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // The letter x and the space are filtered out while typing, so "1x m" leaves "1m".
    QTest::keyClicks(editor, "1x m");
    // The focus widget is fetched again because typing may have opened an editor inside the grid.
    // It has to be a line edit for its text to be read.
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "1m");

    // Ctrl+Tab commits the cell and moves to the same class of the lengths grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    // The cell must be stored before the focus leaves it: "1m" becomes 60 seconds. The row is
    // kept, but the column goes back to 0.
    EXPECT_EQ(GetMeeting().GetClass(0).GetRaceGap(), 60);
    EXPECT_EQ(lengths->Row(), 1);
    EXPECT_EQ(lengths->Col(), 0);
    Drain();
    EXPECT_EQ(m_main->StatusPanelText(2), "Press Ctrl+Tab to move to Class Details");
    // From the last class it goes round to the first.
    lengths->SetCurrentCell(0, 20);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    // Row 20 is the last class, so the move wraps to row 1 and skips the heading row.
    EXPECT_EQ(classes->Row(), 1);
    EXPECT_EQ(classes->Col(), 0);
}

TEST_F(MeetingScreenTest, FileNamesShowAsTheFileSystemNamesThem)
{
    NewMeeting();
    // The folder name's bytes are UTF-8, as the desktop wrote them.
    const std::string folder = m_folder.File("Club\xC3\xA9");
    std::filesystem::create_directory(folder);
    GetArchive().Save((folder + "/club.kar").c_str());
    m_files.SetNextPath(folder + "/club.kar");
    Find<QPushButton>("SelectArchiveBtn")->click();
    // The label drops the .kar extension. The bytes C3 A9 are one character in UTF-8; read one
    // byte at a time they would show as two.
    EXPECT_EQ(Find<QLabel>("ArchiveFileEdit")->text(), QString::fromUtf8((folder + "/club").c_str()));
    EXPECT_TRUE(Find<QLabel>("ArchiveFileEdit")->text().contains(QString::fromUtf8("Club\xC3\xA9/")));
}

TEST_F(MeetingScreenTest, ChangeArchiveLoadsThroughTheFileDialog)
{
    NewMeeting();
    GetArchive().GetClass(0).SetName("Stock Buggy");
    GetArchive().Save(m_folder.File("club.kar").c_str());
    // The class is renamed in memory after the save, so finding "Stock Buggy" in the grid proves
    // that the file was really loaded.
    GetArchive().GetClass(0).SetName("Renamed");
    m_files.SetNextPath(m_folder.File("club.kar"));
    Find<QPushButton>("SelectArchiveBtn")->click();
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    FileDialogRequest request = m_files.AllShown()[0].request;
    EXPECT_EQ(request.title, "Load Archive");
    EXPECT_EQ(request.filters, "Zorvel Archive (*.kar)|*.kar");
    EXPECT_EQ(request.defaultSuffix, "kar");
    EXPECT_EQ(request.fileName, m_folder.File("club.kar")); // the archive's own file
    EXPECT_EQ(Find<TKVTStringGrid>("ClassesGrid")->Cell(0, 1), "Stock Buggy");
    EXPECT_EQ(Find<QLabel>("ArchiveFileEdit")->text().toStdString(), m_folder.File("club"));

    // A damaged file: the screen is refreshed, then the error shown.
    std::ofstream(m_folder.File("bad.kar")) << "garbage";
    m_files.SetNextPath(m_folder.File("bad.kar"));
    // Two answers of No are ready for questions that may come before the error. Only the last box
    // is checked, so the number of questions does not matter.
    m_boxes.SetNextAnswer(IDNO);
    m_boxes.SetNextAnswer(IDNO);
    Find<QPushButton>("SelectArchiveBtn")->click();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().caption, "Error");
}

// "Save the current Meeting?" answered Yes and the save not done (the dialog cancelled, the
// save failed): New, Load and the close stop, and the meeting stays as it was.
TEST_F(MeetingScreenTest, YesThenNoSaveKeepsTheMeetingForNewLoadAndClose)
{
    NewMeeting();
    // This first meeting is saved only to give the Load below an existing file to pick.
    m_files.SetNextPath(m_folder.File("other.kmt"));
    MeetingScr->SaveMeetingAs();
    NewMeeting();
    // An entry whose member is on the disk: only the meeting is unsaved.
    AddMember(1, "Ann Lee", 0);
    // Both members go into the archive before it is written. Booking the second one later then
    // changes only the meeting, and no question about the archive can mix in.
    AddMember(2, "Bob Ray", 0);
    GetArchive().SaveToFile(m_folder.File("club.kar").c_str());
    GetMeeting().AddDriver(Driver(1, false, 0, 0, 0));
    // The booked driver is the main evidence: a replaced meeting could also be loaded and
    // modified, but it would not have driver 1.
    const auto expectKept = [this] {
        EXPECT_TRUE(GetMeeting().IsLoaded());
        EXPECT_TRUE(GetMeeting().IsModified());
        EXPECT_TRUE(GetMeeting().IsDriverBooked(1));
        EXPECT_STREQ(GetMeeting().GetArchiveFile(), m_folder.File("club.kar").c_str());
    };

    m_boxes.SetNextAnswer(IDYES);
    m_files.SetNextCancel();
    MeetingScr->NewMeeting();
    expectKept();

    // The queued file answers are used in order. The Load dialog takes the path, then Yes leads to
    // the Save dialog, which takes the cancel and is therefore the last one shown.
    m_files.SetNextPath(m_folder.File("other.kmt"));
    m_boxes.SetNextAnswer(IDYES);
    m_files.SetNextCancel();
    MeetingScr->LoadMeeting();
    expectKept();
    EXPECT_EQ(m_files.AllShown().back().request.title, "Save Meeting");

    // The close asks the same question.
    m_boxes.SetNextAnswer(IDYES);
    m_files.SetNextCancel();
    // QWidget::close returns false when the window refuses to close.
    EXPECT_FALSE(m_main->close());
    EXPECT_TRUE(m_main->isVisible());
    expectKept();

    // A save that fails says so, and the new meeting waits for it.
    m_files.SetNextPath(m_folder.File("day.kmt"));
    MeetingScr->SaveMeetingAs();
    GetMeeting().AddDriver(Driver(2, false, 0, 1, 0));
    m_boxes.Clear();
    {
        FailingFolderSync failing;
        m_boxes.SetNextAnswer(IDYES);
        MeetingScr->NewMeeting();
    }
    // No question about the archive follows: the new meeting stopped at the failed save.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "Save the current Meeting?");
    EXPECT_EQ(Boxes()[1].caption, "Error");
    expectKept();
}

// Before a race starts the day's entries go to the disk: the archive they are members of, under
// a name asked for the first time, then the meeting that links to it. A cancelled name stops
// the start.
TEST_F(MeetingScreenTest, AStartingRaceSavesTheArchiveAndTheMeetingFirst)
{
    NewMeeting();
    AddMember(1, "Ann Lee", 0);
    GetMeeting().AddDriver(Driver(1, false, 0, 0, 0));
    // The rest depends on an archive that was never saved, because only then is a name asked for.
    ASSERT_FALSE(GetArchive().HasFileName());

    // The cancel meets the archive's dialog, which comes first, so the start is refused and the
    // archive still has no name.
    m_files.SetNextCancel();
    EXPECT_FALSE(SaveMeetingBeforeRace());
    EXPECT_FALSE(GetArchive().HasFileName());

    // The paths have to be queued in the order of the saves, archive first and meeting second. The
    // archive goes first because the meeting stores its path as the link checked below.
    m_files.SetNextPath(m_folder.File("club.kar"));
    m_files.SetNextPath(m_folder.File("day.kmt"));
    EXPECT_TRUE(SaveMeetingBeforeRace());
    EXPECT_EQ(m_files.AllShown().back().request.title, "Save Meeting");
    EXPECT_FALSE(GetMeeting().IsModified());
    EXPECT_FALSE(GetArchive().IsModified());
    EXPECT_STREQ(GetMeeting().GetArchiveFile(), m_folder.File("club.kar").c_str());

    // Once both have files, a later member is saved without a question.
    const size_t dialogs = m_files.AllShown().size();
    AddMember(2, "Bob Ray", 0);
    GetMeeting().AddDriver(Driver(2, false, 0, 1, 0));
    EXPECT_TRUE(SaveMeetingBeforeRace());
    EXPECT_EQ(m_files.AllShown().size(), dialogs);
    // The archive in memory is emptied before the load, so member 2 can only come back from the
    // file that the meeting links to. Without this the last check would pass on data that never
    // reached the disk.
    GetArchive().Clear(false);
    GetMeeting().Load(m_folder.File("day.kmt").c_str());
    EXPECT_EQ(GetMeeting().GetDriverCount(), 2u);
    EXPECT_TRUE(GetArchive().MemberExists(2));
}
