/*
 * Drives the member search and the timetable dialog by script. A script is registered under a
 * dialog's name and runs when that dialog opens modally, so it has to be set before the call or
 * click that opens it. The member tests use dialogs of their own and the shared archive, and a
 * search with several matches opens the selection dialog from inside the find dialog. The
 * timetable tests go through the main window's button, edit grid cells through the model, and then
 * compare the stored timetable after OK and Cancel.
 */
#include "Frames/MeetingScreenFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "Components/KVTStringGrid.h"
#include "Forms/MemberFindForm.h"
#include "Forms/MemberSelectForm.h"
#include "Forms/TimetableEditForm.h"
#include "Frames/TimetableEditFrame.h"
#include "Model/Driver.h"

namespace {
void AddMember(uint16_t number, const char* name, uint8_t classIndex)
{
    GetArchive().AddMember(ArchiveMember(number, name, classIndex, 255, 50, 255, 255, 0, 0, 0), true);
}

// Finds a row by its caption in column 0, because the rows depend on the rounds the meeting has.
// The first match wins, and -1 means the caption isn't there.
int RowOf(TKVTStringGrid* grid, const char* caption)
{
    for (int row = 0; row < grid->RowCount(); ++row) {
        if (grid->Cell(0, row) == caption)
            return row;
    }
    return -1;
}

void EditCell(TKVTStringGrid* grid, int row, const char* text)
{
    // Values stand in column 1. Setting them with the edit role takes the path a closing cell
    // editor uses, without any keystrokes.
    grid->model()->setData(grid->IndexOf(1, row), QString(text), Qt::EditRole);
}

// Four members of whom three share a surname, two of them the whole name.
class MemberDialogsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetArchive().Unlock();
        GetArchive().New();
        for (uint8_t c = 0; c < 20; ++c)
            GetArchive().GetClass(c).SetName(("Class" + std::to_string(c)).c_str());
        AddMember(1, "Ann Smith", 1);
        AddMember(2, "Bob Smith", 0);
        AddMember(3, "Ann Smith", 0);
        AddMember(4, "Carl Jones", 2);
        // The find dialog reaches the list through this global pointer, so it has to point at the
        // test's own dialog before a search runs. TearDown clears it before that dialog is
        // destroyed.
        MemberSelectDlg = &m_select;
    }
    void TearDown() override { MemberSelectDlg = nullptr; }

    // The find dialog with its search text and OK pressed; the chosen number.
    int Find(const char* text)
    {
        m_dialogs.SetScript("MemberFindDlg", [text](QDialog& dialog) {
            dialog.findChild<QLineEdit*>("SearchEdit")->setText(text);
            dialog.findChild<QPushButton*>("OKBtn")->click();
        });
        // Returns once the script has run. The number is then read from the dialog object, which
        // outlives its modal run.
        ExecModal(m_find);
        return m_find.GetMemberNo();
    }

    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    TMemberSelectDlg m_select;
    TMemberFindDlg m_find;
};
} // namespace

TEST_F(MemberDialogsTest, NumbersAndSingleMatchesNeedNoList)
{
    // A number is taken as it stands: no member 12 exists in this archive, and 12 still comes
    // back. A name is matched without regard to case, and a single hit closes the dialog at once.
    EXPECT_EQ(Find("12"), 12);
    EXPECT_EQ(Find("jones"), 4);
    EXPECT_EQ(m_dialogs.Shown(), (std::vector<std::string>{"MemberFindDlg", "MemberFindDlg"}));
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(MemberDialogsTest, SeveralMatchesAreListedBySurnameFirstNameAndClass)
{
    std::vector<std::string> arcs;
    m_dialogs.SetScript("MemberSelectDlg", [&](QDialog& dialog) {
        auto* list = dialog.findChild<TKVTStringGrid*>("MemberList");
        for (int row = 1; row < list->RowCount(); ++row)
            arcs.push_back(list->Cell(0, row) + " " + list->Cell(2, row));
        EXPECT_FALSE(dialog.findChild<QPushButton*>("CreateCopyBtn")->isEnabled());
        // Row 0 is the header, so row 3 is the third match, member 2. The double click chooses it
        // and closes the list.
        list->SetCurrentCell(0, 3);
        emit list->doubleClicked(list->IndexOf(0, 3));
    });
    EXPECT_EQ(Find("smith"), 2);
    // Both Ann Smiths come before Bob, and between them the class decides: member 3 in Class0
    // stands before member 1 in Class1.
    EXPECT_EQ(arcs, (std::vector<std::string>{"3 Class0", "1 Class1", "2 Class0"}));
}

TEST_F(MemberDialogsTest, AnEmptySearchAndACancelledListKeepTheDialogOpen)
{
    // An empty text brings an error box and no number, so the result is -1.
    EXPECT_EQ(Find(""), -1);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].caption, "Error");
    EXPECT_EQ(m_dialogs.StayedOpen(), (std::vector<std::string>{"MemberFindDlg"}));

    QString textAfterCancel;
    m_dialogs.SetScript("MemberSelectDlg",
                        [](QDialog& dialog) { dialog.findChild<QPushButton*>("CancelBtn")->click(); });
    m_dialogs.SetScript("MemberFindDlg", [&](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("SearchEdit")->setText("smith");
        dialog.findChild<QPushButton*>("OKBtn")->click();
        // Read after the nested list was cancelled: the find dialog is still open and keeps the
        // text for another try.
        textAfterCancel = dialog.findChild<QLineEdit*>("SearchEdit")->text();
    });
    ExecModal(m_find);
    EXPECT_EQ(textAfterCancel, "smith");
    // The record covers both runs of this test, one dialog left open by the empty search and one
    // by the cancelled list.
    EXPECT_EQ(m_dialogs.StayedOpen().size(), 2u);
    EXPECT_EQ(m_find.GetMemberNo(), -1);
}

TEST_F(MemberDialogsTest, CopyToNewMemberWhenAllowed)
{
    m_dialogs.SetScript("MemberSelectDlg", [](QDialog& dialog) {
        auto* copy = dialog.findChild<QPushButton*>("CreateCopyBtn");
        EXPECT_TRUE(copy->isEnabled());
        copy->click();
    });
    // The true allows copying, which enables the button that the ordinary search leaves disabled.
    MemberSelectResult result = m_select.SelectMember({2, 4}, true);
    EXPECT_EQ(result.archiveNumber, 4); // Jones is listed first
    EXPECT_EQ(result.copyToNewMember, 1);
}

class TimetableDialogTest : public MeetingScreenTest
{
protected:
    // Two qualifying races of four 5-minute heats with a 2-minute race gap.
    void PrepareRaces()
    {
        NewMeeting();
        for (uint16_t m = 1; m <= 8; m++) {
            AddMember(m, ("Racer " + std::to_string(m)).c_str(), 0);
            // Integer division gives the race and the remainder the car. Members 1 to 4 fill race
            // index 0, and member 6 gets 5 / 4 = 1 and 5 % 4 = 1, the second car of race index 1.
            GetMeeting().AddDriver(Driver(static_cast<int16_t>(m), false, static_cast<uint8_t>((m - 1) / 4),
                                          static_cast<uint8_t>((m - 1) % 4), 0));
        }
        GetMeeting().SetQualifyingRounds(3);
        // This is the default that the timetable's empty round gap falls back to, shown later as
        // the watermark 15.
        GetMeeting().SetInterRoundGap(15);
        GetMeeting().GetClass(0).SetHeatLength(RaceDuration("5m"));
        GetMeeting().GetClass(0).SetRaceGap(120);
        GetMeeting().GetClass(0).SetStartType(1);
    }

    void OpenTimetable(std::function<void(TKVTStringGrid*)> script, bool ok = true)
    {
        // Script and flag are captured by value, as the dialog runs them later, inside the click
        // below. One of the two buttons is always pressed, so the modal run ends.
        m_dialogs.SetScript("TimetableEditDlg", [script, ok](QDialog& dialog) {
            script(dialog.findChild<TKVTStringGrid*>("TimetableGrid"));
            dialog.findChild<QPushButton*>(ok ? "OkBtn" : "CancelBtn")->click();
        });
        Find<QToolButton>("TimetableBtn")->click();
    }
};

TEST_F(TimetableDialogTest, StartTimesGapsAndRefusals)
{
    PrepareRaces();
    std::vector<std::string> shown;
    std::string watermark;
    OpenTimetable([&](TKVTStringGrid* grid) {
        int start = RowOf(grid, "Start Time");
        ASSERT_GE(start, 0);
        // An hour alone, a dot as separator and spaces around the text are all accepted and
        // rewritten as hours and minutes.
        for (const char* text : {"9", "14.30", " 8:15 "}) {
            EditCell(grid, start, text);
            shown.push_back(grid->Cell(1, start));
        }
        EditCell(grid, start, "ab");
        // The refused text leaves the last good value, so 8:15 appears twice in the expected list.
        shown.push_back(grid->Cell(1, start));
        int gap = RowOf(grid, "Round Gap (mins)");
        EditCell(grid, gap, "5");
        shown.push_back(grid->Cell(1, gap));
        // Delete empties the cell: the gap goes back to the default.
        grid->setFocus();
        grid->SetCurrentCell(1, gap);
        QTest::keyClick(grid, Qt::Key_Delete);
        shown.push_back(grid->Cell(1, gap));
        watermark = grid->GetWatermark(1, gap);
        // Read last, when the gap of 5 is gone again, so the end time is worked out with the
        // default gap.
        shown.push_back(grid->Cell(1, RowOf(grid, "Quali Ends")));
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"9:00", "14:30", "8:15", "8:15", "5", "", "9:23"}));
    EXPECT_EQ(watermark, "15");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "ab is not a valid Start Time.");
    Timetable& timetable = GetMeeting().GetTimetable();
    EXPECT_EQ(timetable.GetStartTime().GetSeconds(), 8 * 3600 + 15 * 60);
    // An emptied cell is stored as "use the default" and not as a gap of zero.
    EXPECT_TRUE(timetable.GetQualifyingRoundGap().IsDefault());

    // Cancel leaves the meeting's timetable as it was.
    OpenTimetable([&](TKVTStringGrid* grid) { EditCell(grid, RowOf(grid, "Start Time"), "11"); }, false);
    EXPECT_EQ(timetable.GetStartTime().GetSeconds(), 8 * 3600 + 15 * 60);
}

TEST_F(TimetableDialogTest, WithoutRacesTheValueIsStoredThenCodeNineAndUnchangedCellsDoNothing)
{
    NewMeeting();
    GetMeeting().SetPracticeRounds(1);
    std::vector<std::string> captions;
    std::string afterRefusal;
    size_t boxesBeforeLeaving = 0;
    OpenTimetable([&](TKVTStringGrid* grid) {
        for (int row = 0; row < grid->RowCount(); ++row)
            captions.push_back(grid->Cell(0, row));
        int start = RowOf(grid, "Start Time");
        EditCell(grid, start, "10");
        afterRefusal = grid->Cell(1, start);
        // Taken before the second entry. An equal count after closing shows that neither that
        // entry nor OK brought another box.
        boxesBeforeLeaving = Boxes().size();
        // The cell already shows 10:00, so this changes nothing and must not start another
        // calculation.
        EditCell(grid, start, "10:00");
    });
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Practice", "Round Length", "", "Summary", "Start Time", "Practice Ends"}));
    // The opening recalculation and the one after the entry each refuse with code 9.
    EXPECT_EQ(boxesBeforeLeaving, 2u);
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "There are no races created.");
    // The start time is kept although the end couldn't be worked out: 10 hours are stored as 36000
    // seconds.
    EXPECT_EQ(afterRefusal, "10:00");
    EXPECT_EQ(GetMeeting().GetTimetable().GetStartTime().GetSeconds(), 36000);
}
