// The Drivers screen in the main window: booking, sorting, the race table, the times and the
// outputs, through the scripted boxes and the modal runner.
#include "Frames/MeetingScreenFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "Components/KVTStringGrid.h"
#include "Components/ToolListButton.h"
#include "Frames/ArchiveSubFrame.h"
#include "Frames/DriverTotalsFrame.h"
#include "Frames/DriversFrame.h"
#include "Frames/DriversSubFrame.h"
#include "Frames/RaceTableFrame.h"
#include "Frames/TimesFrame.h"
#include "ResultsOutput/IResultsOutput.h"
#include "ResultsOutput/VantorResultsOutput.h"

namespace {
// The open cell editor (closed ones linger hidden until deleted).
QLineEdit* CellEditor(TKVTStringGrid* grid)
{
    // More than one editor can sit under the viewport, so visibility picks the one in use. Callers
    // fetch it again before each batch of keys instead of keeping the pointer.
    for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return editor;
    }
    // Null means no cell is being edited. Typing into a cell therefore needs edit() or an editor
    // opened by the selection first.
    return nullptr;
}

// Both transponders default to 0. The booking test is the one that passes numbers, because it
// needs two members who clash.
void AddMember(uint16_t number, const char* name, uint8_t classIndex, uint32_t tr1 = 0, uint32_t tr2 = 0)
{
    GetArchive().AddMember(ArchiveMember(number, name, classIndex, 255, 50, 255, 255, tr1, tr2, 0), true);
}

class DriversScreenTest : public MeetingScreenTest
{
protected:
    // The order matters: the base builds the window and clears the archive, NewMeeting() then
    // opens a fresh archive with classes named Class0 to Class19, and only then is the Drivers
    // screen shown. Boxes are cleared last, so the counts in a test start from zero.
    void SetUp() override
    {
        MeetingScreenTest::SetUp();
        NewMeeting();
        m_main->SwitchToScreen(DriversScr);
        m_boxes.Clear();
    }

    // Searches below the Drivers screen by type and object name. EXPECT is used because ASSERT
    // can't return from a function with a result, so a wrong name is reported here and the null
    // still goes back to the caller.
    template <typename T> T* Get(const char* name)
    {
        T* widget = DriversScr->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Fires the action itself and not its button, so a test can reach a command whose button is
    // hidden or disabled.
    void Trigger(const char* actionName) { Get<QAction>(actionName)->trigger(); }

    // The texts of the boxes shown since the last Clear(), oldest first, so one comparison checks
    // wording, count and order together.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : m_boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }

    TRaceTableScr* Table() { return DriversScr->RaceTable(); }
};
} // namespace

TEST_F(DriversScreenTest, ToolButtonsCarryTheirCaptionsAndHints)
{
    // Rows are object name, caption and hint, listed in the order the buttons stand from left to
    // right. The position check below relies on that order.
    const char* table[][3] = {
        {"SaveAllBtn", "&Save All", "Saves all unsaved data"},
        {"BookInBtn", "&Book", "Books the current driver into the meeting"},
        {"UnbookBtn", "&Unbook", "Removes the current driver from the meeting"},
        {"NewMemberBtn", "&New ", "Creates a new member"},
        {"CopyMemberBtn", "Copy", "Creates a copy of the displayed member"},
        {"ListButton", "&List", "Displays all drivers as a list"},
        {"RaceTableBtn", "&Table", "Displays drivers in their races"},
        {"SortRacesBtn", "S&ort", "Sorts the drivers into races"},
        {"ReorderRacesBtn", "Reorder", "Changes the order of the races"},
        {"ModifyResultsBtn", "Penalty", "Applies a penalty to the selected driver"},
        {"EditTimetableBtn", "Timetable", "View and Edit Meeting Timetable"},
        {"RaceListingNotesBtn", "Notes", "Edit Race Listing Notes"},
        {"PrintBtn", "&Print", "Prints a race list"},
        {"BroadcastBtn", "Broadcast", "Broadcasts the race list to Vantor"},
    };
    // Starts below zero so that a first button at x = 0 still passes the greater-than check.
    int lastX = -1;
    for (auto& row : table) {
        auto* button = Get<QToolButton>(row[0]);
        ASSERT_NE(button, nullptr);
        // The "&" captions live on the actions, while the button's own text must not contain one.
        // The action's text is therefore preferred, and the button's is used where no default
        // action is set.
        QString text = button->defaultAction() ? button->defaultAction()->text() : button->text();
        EXPECT_EQ(text.toStdString(), row[1]);
        EXPECT_EQ(button->toolTip().toStdString(), row[2]);
        // Hidden buttons are left out of the position check, as the layout gives them no place of
        // their own.
        if (button->isVisible()) {
            EXPECT_GT(button->x(), lastX) << row[0];
            lastX = button->x();
        }
    }
    // Screen buttons take Ctrl keys: a shown "&" would make the button grab an Alt key.
    for (QToolButton* button : DriversScr->findChildren<QToolButton*>())
        EXPECT_FALSE(button->text().contains('&')) << button->objectName().toStdString();
    // No member is displayed yet, so there is nothing to copy or to book, and the list is the view
    // the screen opens with.
    EXPECT_TRUE(Get<QToolButton>("CopyMemberBtn")->isHidden());
    EXPECT_FALSE(Get<QToolButton>("BookInBtn")->isEnabled());
    EXPECT_TRUE(Get<QToolButton>("ListButton")->isChecked());
    // Ctrl+P may belong to one of the two print actions only. Qt treats a key shared by two active
    // actions as ambiguous and triggers neither.
    EXPECT_EQ(Get<QAction>("Print1")->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_TRUE(Get<QAction>("PrintRaceList1")->shortcut().isEmpty());
}

TEST_F(DriversScreenTest, BookingAsksOnlyAboutTheFirstClashingTransponder)
{
    // Ann and Bob share 2222222 as their second transponder in the same class, while their first
    // ones differ. Cy has none that clash.
    AddMember(1, "Ann Lee", 0, 1111111, 2222222);
    AddMember(2, "Bob Ray", 0, 3333333, 2222222);
    AddMember(3, "Cy Doe", 0);
    DriversScr->BookDriver(); // nothing shown
    EXPECT_EQ(GetMeeting().GetDriverCount(), 0u);

    // A successful booking empties the editor, so ShowMember() has to come before each further
    // booking.
    DriversScr->ShowMember(1);
    EXPECT_TRUE(Get<QToolButton>("BookInBtn")->isEnabled());
    EXPECT_FALSE(Get<QToolButton>("NewMemberBtn")->isVisible());
    Trigger("BookDriverIn1");
    EXPECT_TRUE(m_boxes.Shown().empty());
    // Row 0 of the list is the header, so the first booked driver stands in row 1.
    EXPECT_EQ(DriversScr->DriversList()->RowMember(1), 1);
    EXPECT_EQ(DriversScr->MemberEditor()->GetArchiveNo(), 0) << "cleared for the next booking";

    DriversScr->ShowMember(2);
    // The answer has to be set before the trigger, because the box is shown and answered inside
    // that call.
    m_boxes.SetNextAnswer(IDNO);
    Trigger("BookDriverIn1");
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text,
              "Transponder 2222222 in Class Class0 is already used by Ann Lee.\n\nBook in anyway?");
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Question");
    EXPECT_FALSE(GetMeeting().IsDriverBooked(2));
    DriversScr->ShowMember(2);
    m_boxes.SetNextAnswer(IDYES);
    Trigger("BookDriverIn1");
    EXPECT_TRUE(GetMeeting().IsDriverBooked(2));

    DriversScr->ShowMember(2);
    // Unbook and Book swap once the member shown is booked, so the buttons tell the two states
    // apart.
    EXPECT_TRUE(Get<QToolButton>("UnbookBtn")->isEnabled());
    EXPECT_FALSE(Get<QToolButton>("BookInBtn")->isEnabled());
    m_boxes.Clear();
    m_boxes.SetNextAnswer(IDYES);
    // The Book button is disabled at this point, but the action can still be triggered, so the
    // booking has to refuse a second entry by itself.
    Trigger("BookDriverIn1");
    EXPECT_EQ(Texts().back(), "This driver is already booked in.");

    // The editor's Paid box goes with the booking.
    AddMember(4, "Di Gray", 1);
    DriversScr->ShowMember(4);
    DriversScr->MemberEditor()->findChild<QCheckBox*>("PaidCheck")->setChecked(true);
    Trigger("BookDriverIn1");
    EXPECT_TRUE(GetMeeting().GetDriver(4).GetPaid());

    // With the race table shown the driver goes to the selected cell.
    Trigger("Table1");
    ASSERT_TRUE(Table()->isVisible());
    // Grid cells count from 1 because of the header row and column, and the model counts from 0.
    // Column 3, row 5 is therefore race index 2 and car index 4, as checked below.
    Table()->RaceGrid()->SetCurrentCell(3, 5);
    DriversScr->ShowMember(3);
    Trigger("BookDriverIn1");
    EXPECT_EQ(GetMeeting().GetDriver(3).GetRace(), 2);
    EXPECT_EQ(GetMeeting().GetDriver(3).GetCarNo(), 4);
    EXPECT_EQ(Table()->RaceGrid()->Cell(3, 5), "3");
    // Moving from row 5 to row 6 lets the next booking go to the next car without another click.
    EXPECT_EQ(Table()->RaceGrid()->Row(), 6) << "the selection moves on";

    DriversScr->ShowMember(3);
    Trigger("UnbookDriver1");
    EXPECT_FALSE(GetMeeting().IsDriverBooked(3));
    EXPECT_EQ(Table()->RaceGrid()->Cell(3, 5), "");
    // 255 is the race index of a driver who is booked but placed in no race. Member 1 was booked
    // while the list was showing, so no cell was there to take him.
    EXPECT_EQ(GetMeeting().GetDriver(1).GetRace(), 255) << "booked from the list: no race";
}

TEST_F(DriversScreenTest, SortAsksByStageAndOpensTheDialogOnlyWhenAModeIsChosen)
{
    Meeting& meeting = GetMeeting();
    // With neither qualifying nor final rounds the sort ends in the error box, before any dialog
    // is opened.
    meeting.SetQualifyingRounds(0);
    meeting.SetFinalRounds(0);
    Trigger("Sort1");
    EXPECT_EQ(Texts(), std::vector<std::string>{"Nothing to sort; add some more rounds from the Meeting screen."});
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Error");
    EXPECT_TRUE(m_dialogs.Shown().empty());

    meeting.SetPracticeRounds(1);
    meeting.SetQualifyingRounds(1);
    meeting.SetCurrentRoundType(ePracticeRound);
    for (uint16_t n = 1; n <= 11; ++n) {
        AddMember(n, ("Driver " + std::to_string(n)).c_str(), 0);
        // The drivers are added with a number only, so the sort has to create the races as well as
        // fill them.
        meeting.AddDriver(Driver(static_cast<int16_t>(n)));
    }
    m_boxes.Clear();
    // The script must be in place before the trigger, since the modal dialog runs inside it and
    // needs a button pressed to return.
    m_dialogs.SetScript("RaceSortDlg", [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Sort Practice");
        d.findChild<QPushButton*>("OKBtn")->click();
    });
    Trigger("Sort1");
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(meeting.GetNoOfRaces(), 2);
    EXPECT_TRUE(Table()->isVisible()) << "the table shows the sorted races";
    EXPECT_TRUE(Get<QToolButton>("RaceTableBtn")->isChecked());

    // Practice under way: Cancel opens nothing; No re-sorts practice, and Cancel there changes nothing.
    meeting.SetCurrentRaceAndRound(1, 0);
    // The first ten car slots of the second race are kept, to show later that a cancelled dialog
    // moved nobody.
    std::vector<uint16_t> before;
    for (uint8_t slot = 0; slot < 10; ++slot)
        before.push_back(meeting.GetRaceTableCar(1, slot));
    m_boxes.SetNextAnswer(IDCANCEL);
    Trigger("Sort1");
    EXPECT_EQ(m_boxes.Shown().back().caption, "Skip remaining practice races?");
    // The dialog record isn't cleared in this test. The count of 1 is still the first sort, and it
    // rises to 2 when the No answer opens the dialog again.
    EXPECT_EQ(m_dialogs.Shown().size(), 1u);
    m_boxes.SetNextAnswer(IDNO);
    m_dialogs.SetScript("RaceSortDlg", [](QDialog& d) { d.findChild<QPushButton*>("CancelBtn")->click(); });
    Trigger("Sort1");
    EXPECT_EQ(m_dialogs.Shown().size(), 2u);
    for (uint8_t slot = 0; slot < 10; ++slot)
        EXPECT_EQ(meeting.GetRaceTableCar(1, slot), before[slot]);
}

TEST_F(DriversScreenTest, RaceTableTypingPlacesAndBooksAndRefusesWhatItMust)
{
    Meeting& meeting = GetMeeting();
    AddMember(5, "Eve Hart", 0);
    AddMember(6, "Finn Cole", 0);
    // Race index 0 and car index 0 show up as column 1, row 1 of the grid.
    meeting.AddDriver(Driver(5, false, 0, 0));
    Trigger("Table1");
    TKVTStringGrid* grid = Table()->RaceGrid();
    EXPECT_EQ(grid->Cell(1, 1), "5");

    // Typed into race 2, car 3 and left: moved there.
    grid->SetCurrentCell(2, 3);
    grid->edit(grid->IndexOf(2, 3));
    QTest::keyClicks(CellEditor(grid), "5");
    // Return commits the number and steps down a row, from 3 to 4. The next edit starts on that
    // cell.
    QTest::keyClick(CellEditor(grid), Qt::Key_Return);
    EXPECT_EQ(meeting.GetDriver(5).GetRace(), 1);
    EXPECT_EQ(meeting.GetDriver(5).GetCarNo(), 2);
    EXPECT_EQ(grid->Cell(1, 1), "");
    EXPECT_EQ(grid->Row(), 4);

    // An unbooked member typed in is booked, unpaid.
    grid->edit(grid->IndexOf(2, 4));
    QTest::keyClicks(CellEditor(grid), "6");
    // Here the cell is left by moving the selection, without Return. That has to commit the typed
    // number too.
    grid->SetCurrentCell(2, 6);
    ASSERT_TRUE(meeting.IsDriverBooked(6));
    EXPECT_EQ(meeting.GetDriver(6).GetCarNo(), 3);
    // The info grid lines up with the race grid: row 4 carries the name of the driver in car 4 of
    // the selected race.
    EXPECT_EQ(Table()->InfoGrid()->Cell(0, 4), "Finn Cole");

    // Delete Space on a taken slot: the message only.
    grid->SetCurrentCell(2, 3);
    // Car index 2 is taken by member 5, so closing up the slot would drop a driver. The position
    // is checked afterwards to show that nothing moved.
    Get<QAction>("DeleteSpace1")->trigger();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "This can only be used on a blank slot");
    EXPECT_EQ(m_boxes.Shown()[0].icon, MessageBoxIcon::Error);
    EXPECT_EQ(meeting.GetDriver(5).GetCarNo(), 2);
    // On the empty car 1 it closes the gap.
    grid->SetCurrentCell(2, 1);
    Get<QAction>("DeleteSpace1")->trigger();
    // Each driver below the removed slot moves up by one: car index 2 becomes 1 and 3 becomes 2.
    // The order between them stays the same.
    EXPECT_EQ(meeting.GetDriver(5).GetCarNo(), 1);
    EXPECT_EQ(meeting.GetDriver(6).GetCarNo(), 2);

    // A number not in the archive is refused and the cell shows the meeting's number again.
    m_boxes.Clear();
    grid->edit(grid->IndexOf(2, 1));
    QTest::keyClicks(CellEditor(grid), "77");
    // Leaving the cell triggers the check of 77. The slot was empty before, so the cell goes back
    // to blank and the meeting still holds 0, its value for a free slot.
    grid->SetCurrentCell(2, 5);
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(grid->Cell(2, 1), "");
    EXPECT_EQ(meeting.GetRaceTableCar(1, 0), 0);

    grid->setFocus();
    // Column 20, row 100 is the last cell, and Return there wraps round to the first one instead
    // of leaving the grid.
    grid->SetCurrentCell(20, 100);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->Col(), 1);
    EXPECT_EQ(grid->Row(), 1);
}

TEST_F(DriversScreenTest, ReorderIsRefusedWhileARaceRuns)
{
    Meeting& meeting = GetMeeting();
    AddMember(5, "Eve Hart", 0);
    meeting.AddDriver(Driver(5, false, 0, 0));
    meeting.GetRaceEntry(0).SetClassGroup(0);
    // The lock makes the race count as running. It lives in the shared meeting, and the fixture's
    // TearDown takes it off again for the next test.
    meeting.LockCurrentRace();
    Get<QToolButton>("ReorderRacesBtn")->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"Please stop the race, countdown or practice first."});
    // The refusal must come before the reorder dialog opens, not after it has been filled in.
    EXPECT_TRUE(m_dialogs.Shown().empty());
}

TEST_F(DriversScreenTest, TimesShowEveryRoundAndStoreEachKeystroke)
{
    Meeting& meeting = GetMeeting();
    meeting.SetPracticeRounds(2);
    meeting.SetQualifyingRounds(3);
    meeting.SetFinalRounds(1);
    AddMember(5, "Eve Hart", 0);
    meeting.AddDriver(Driver(5, false, 0, 0));
    std::vector<uint16_t> sentLaps;
    // The hook is static and captures locals of this test by reference, so it has to be removed
    // before they go out of scope. It reads the laps at the moment it is called, which shows that
    // the result was stored before it was sent on.
    Meeting::SetRebroadcastHook(
        [&](uint8_t round, uint8_t) { sentLaps.push_back(meeting.GetDriver(5).GetRaceResult(round).GetLaps()); });
    TTimesScr* times = DriversScr->Times();
    TKVTStringGrid* grid = times->TimesGrid();
    // Number 0 shows no member, and without a driver there are no times to edit.
    DriversScr->ShowMember(0);
    EXPECT_FALSE(grid->GetEnabled());
    DriversScr->ShowMember(5);
    ASSERT_TRUE(grid->GetEnabled());
    std::vector<std::string> names;
    for (int row = 1; row < grid->RowCount(); ++row)
        names.push_back(grid->Cell(0, row));
    // The rounds run through all stages in one sequence. With two practice rounds, "Qual 1" is
    // grid row 3 and round index 2.
    EXPECT_EQ(names, (std::vector<std::string>{"Prac 1", "Prac 2", "Qual 1", "Qual 2", "Qual 3", "Final 1"}));
    grid->setFocus();
    // Selecting the cell is enough to open the editor here; no edit() call is needed.
    grid->SetCurrentCell(1, 3);
    auto* editor = CellEditor(grid);
    ASSERT_NE(editor, nullptr);
    // Selecting the old text makes the first key replace it, so the laps are exactly what is
    // typed.
    editor->selectAll();
    // The 1 stores 1 lap, the letter is refused and sends nothing, and the 2 makes it 12. Two
    // calls of the hook are expected for three keys.
    QTest::keyClicks(editor, "1a2");
    EXPECT_EQ(sentLaps, (std::vector<uint16_t>{1, 12}));
    EXPECT_EQ(meeting.GetDriver(5).GetRaceResult(2).GetLaps(), 12);
    Meeting::SetRebroadcastHook(nullptr);
}

TEST_F(DriversScreenTest, NotesCaptionAndCopySourceFollowTheRoundType)
{
    Meeting& meeting = GetMeeting();
    // Only practice gets a note, so the title found under qualifying at the end can have come from
    // nowhere but the copy.
    meeting.GetNotes(ePracticeRound).resize(1);
    meeting.GetNotes(ePracticeRound)[0].SetTitle("Fuel");
    meeting.SetCurrentRoundType(eQualifyingRound);
    std::string caption;
    bool copyShown = false;
    m_dialogs.SetScript("ResultOutputNotesDlg", [&](QDialog& d) {
        caption = d.windowTitle().toStdString();
        auto* copy = d.findChild<QPushButton*>("CopyNotesFromBtn");
        // isHidden() looks at the button's own state, while isVisible() would also depend on the
        // dialog being on screen.
        copyShown = !copy->isHidden() && copy->text() == "Copy from Practice";
        copy->click();
        d.findChild<QPushButton*>("OkBtn")->click();
    });
    Get<QToolButton>("RaceListingNotesBtn")->click();
    EXPECT_EQ(caption, "Qualifying Listing Notes");
    EXPECT_TRUE(copyShown);
    ASSERT_EQ(meeting.GetNotes(eQualifyingRound).size(), 1u);
    EXPECT_STREQ(meeting.GetNotes(eQualifyingRound)[0].GetTitle(), "Fuel");

    meeting.SetCurrentRoundType(ePracticeRound);
    m_dialogs.SetScript("ResultOutputNotesDlg", [&](QDialog& d) {
        caption = d.windowTitle().toStdString();
        // Practice has no earlier stage to copy from, so the button has to be hidden.
        copyShown = !d.findChild<QPushButton*>("CopyNotesFromBtn")->isHidden();
        d.findChild<QPushButton*>("CancelBtn")->click();
    });
    Get<QToolButton>("RaceListingNotesBtn")->click();
    EXPECT_EQ(caption, "Practice Listing Notes");
    EXPECT_FALSE(copyShown);
}

TEST_F(DriversScreenTest, PrintingARaceListWithoutRacesShowsTheMeetingsMessage)
{
    Trigger("Print1");
    EXPECT_EQ(Texts(), std::vector<std::string>{"There are only 0 races."});
    // A null override cursor means that no busy cursor is left behind when printing stops at the
    // message.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

namespace {
// The broadcast as the screen sees it: connects when told to, or fails with the service's text.
class FakeBroadcastConnection : public IBroadcastConnection
{
public:
    bool IsConnected() override { return connected; }
    void ConnectMeeting() override
    {
        // Counted before the failure is raised, so a failed attempt shows in the count as well.
        ++connects;
        if (failWith)
            throw VantorException(failWith);
        connected = true;
    }

    bool connected = false;
    int connects = 0;
    // Null lets the connection succeed. With a text set, the call throws it and the state stays
    // unconnected.
    const char* failWith = nullptr;
};

// Installs a fresh fake connection for one scope. The answer to the offer is remembered outside
// the test, so it is reset on both ends: a No from an earlier scope can't silence this one, and
// none is left for the next test. Without a connection, printing makes no offer, which the tests
// outside such a scope rely on.
struct BroadcastOffer
{
    FakeBroadcastConnection* operator->() { return connection.get(); }

    // Initialised before the constructor body runs, so the pointer is valid when it is handed
    // over. It is shared, which lets the test read the counter while the connection is installed.
    std::shared_ptr<FakeBroadcastConnection> connection = std::make_shared<FakeBroadcastConnection>();
    BroadcastOffer()
    {
        ResetAskBroadcastMeetingForTesting();
        SetBroadcastConnection(connection);
    }
    ~BroadcastOffer()
    {
        SetBroadcastConnection(nullptr);
        ResetAskBroadcastMeetingForTesting();
    }
};
} // namespace

TEST_F(DriversScreenTest, RaceListsOfferTheBroadcastFirstAndGoOutWhateverTheAnswer)
{
    // The meeting has no races, so the second text stands for the list itself: it shows that the
    // printing was reached after the offer.
    const std::vector<std::string> offerThenList{"Broadcast the Meeting to Vantor?", "There are only 0 races."};
    {
        BroadcastOffer offer;
        m_boxes.SetNextAnswer(IDYES);
        Trigger("Print1");
        EXPECT_EQ(Texts(), offerThenList);
        EXPECT_EQ(m_boxes.Shown()[0].caption, "Broadcast?");
        EXPECT_EQ(m_boxes.Shown()[0].icon, MessageBoxIcon::Question);
        EXPECT_EQ(m_boxes.Shown()[0].buttons, MessageBoxButtons::YesNo);
        EXPECT_EQ(offer->connects, 1);
        m_boxes.Clear();
        // No new answer is set, because a connected meeting must not ask.
        Trigger("Print1");
        EXPECT_EQ(offer->connects, 1) << "connected: not asked again";
        EXPECT_EQ(Texts(), std::vector<std::string>{"There are only 0 races."});
    }
    {
        BroadcastOffer offer;
        offer->failWith = "Service unavailable";
        m_boxes.Clear();
        m_boxes.SetNextAnswer(IDYES);
        Trigger("Print1");
        EXPECT_EQ(offer->connects, 1);
        // The three boxes are the offer, the failure with the service's text, and the message of
        // the list.
        ASSERT_EQ(Texts().size(), 3u);
        EXPECT_EQ(Texts()[0], offerThenList[0]);
        EXPECT_NE(Texts()[1].find("Service unavailable"), std::string::npos) << Texts()[1];
        EXPECT_EQ(Texts()[2], offerThenList[1]) << "the list goes out after the failure";
    }
    {
        BroadcastOffer offer;
        m_boxes.Clear();
        m_boxes.SetNextAnswer(IDNO);
        // The offer is answered No through the Broadcast button and then tested through Print, so
        // the remembered answer has to be common to both.
        Get<QToolButton>("BroadcastBtn")->click();
        ASSERT_FALSE(Texts().empty());
        EXPECT_EQ(Texts()[0], offerThenList[0]) << "broadcasting a list offers it too";
        m_boxes.Clear();
        Trigger("Print1");
        EXPECT_EQ(Texts(), std::vector<std::string>{"There are only 0 races."}) << "a No holds for the run";
        EXPECT_EQ(offer->connects, 0);
    }
}

TEST_F(DriversScreenTest, TotalsAndListFollowTheBookedDrivers)
{
    TKVTStringGrid* totals = DriversScr->Entries()->TotalsGrid();
    // One header row and the total. Classes get a row when a driver of theirs is booked.
    ASSERT_EQ(totals->RowCount(), 2);
    EXPECT_EQ(totals->Cell(0, 1) + " " + totals->Cell(1, 1), "Total 0");
    TKVTStringGrid* list = DriversScr->DriversList()->List();
    EXPECT_EQ(list->RowCount(), 2) << "the header and the empty row";

    AddMember(1, "Ann Lee", 2);
    AddMember(2, "Bob Ray", 2);
    AddMember(3, "Cy Doe", 0);
    for (uint16_t n = 1; n <= 3; ++n) {
        DriversScr->ShowMember(n);
        Trigger("BookDriverIn1");
    }
    std::vector<std::string> rows;
    for (int row = 1; row < totals->RowCount(); ++row)
        rows.push_back(totals->Cell(0, row) + " " + totals->Cell(1, row));
    // Classes follow in index order, not booking order: Class2 was booked first but stands after
    // Class0. Class1 has no drivers and no row.
    EXPECT_EQ(rows, (std::vector<std::string>{"Total 3", "Class0 1", "Class2 2"}));

    // A booked driver whose member left the archive is left out when the list is filled again.
    GetArchive().DeleteMember(2);
    // The booking of member 2 still exists in the meeting. The refill drops him for want of a
    // member, leaving the header, members 1 and 3, and the empty row: 4 rows, with member 3 moved
    // up to row 2.
    DriversScr->DriversList()->FillList(TDriversSubScr::cDefaultOrder, true);
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(DriversScr->DriversList()->RowMember(2), 3);

    // The list's Delete key unbooks the shown member.
    DriversScr->ShowMember(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(GetMeeting().IsDriverBooked(1));
    EXPECT_EQ(list->RowCount(), 3);
}

TEST_F(DriversScreenTest, DroppingOnATakenSlotPushesThatCarAndTheOnesBelowDown)
{
    Meeting& meeting = GetMeeting();
    for (uint16_t n = 1; n <= 3; ++n)
        AddMember(n, ("Driver " + std::to_string(n)).c_str(), 0);
    meeting.AddDriver(Driver(1, false, 0, 0));
    meeting.AddDriver(Driver(2, false, 0, 1));
    meeting.AddDriver(Driver(3, false, 1, 0));
    Trigger("Table1");
    // Driver 3 is dropped on column 1, row 1, which is race index 0, car index 0. Drivers 1 and 2
    // move down to car indexes 1 and 2, and race index 1, where he came from, is left empty.
    Table()->DropDriver(3, 1, 1);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 0), 3);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 1), 1);
    EXPECT_EQ(meeting.GetRaceTableCar(0, 2), 2);
    EXPECT_EQ(meeting.GetRaceTableCar(1, 0), 0);
    EXPECT_EQ(Table()->RaceGrid()->Cell(2, 1), "");
    EXPECT_EQ(Table()->RaceGrid()->Cell(1, 3), "2");

    // Insert Space above cars 99 and 100: 99 moves to 100 and the old car 100 loses its place.
    CarPosition previous;
    // The indexes count from 0, so 98 and 99 are cars 99 and 100, the end of the race's table. The
    // previous position is handed back through the last argument and isn't needed here.
    meeting.PutDriverInRace(1, 98, 1, previous);
    meeting.PutDriverInRace(1, 99, 2, previous);
    // The meeting was changed directly, so the grid has to be filled again before a command works
    // on its cells.
    Table()->FillTable();
    Table()->RaceGrid()->SetCurrentCell(2, 99);
    Get<QAction>("InsertSpace1")->trigger();
    EXPECT_EQ(meeting.GetRaceTableCar(1, 99), 1);
    EXPECT_EQ(meeting.GetRaceTableCar(1, 98), 0);
    EXPECT_TRUE(meeting.IsDriverBooked(2));
    // Pushed off the end, driver 2 loses his place but not his booking: the race index goes to
    // 255, and no question is asked.
    EXPECT_EQ(meeting.GetDriver(2).GetRace(), 255);
    EXPECT_TRUE(m_boxes.Shown().empty());
}
