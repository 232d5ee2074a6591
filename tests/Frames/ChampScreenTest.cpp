/*
 * Tests the championship screen through its widgets, after a first test of the plain rule
 * functions behind it. A test opens the screen, builds a championship over a small archive, then
 * clicks, types or calls the screen's methods and compares the widgets with the championship data.
 * Answers to message boxes, file dialogs and scripted dialogs are set before the action that opens
 * them, and what was shown is read back from the recorders afterwards. Drain() stands between a
 * change and the checks of widgets that follow it later.
 */
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/RecordScreensFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Components/KVTStringGrid.h"
#include "Components/ToolListButton.h"
#include "Forms/ChampSelectForm.h"
#include "Frames/ArchiveFrame.h"
#include "Frames/ChampDetailsFrame.h"
#include "Frames/ChampFrame.h"
#include "Frames/ChampPointsFrame.h"
#include "Frames/ChampScreenRules.h"

TEST(ChampScreenRulesTest, TextsAndNumbers)
{
    uint8_t all[20];
    std::fill(all, all + 20, 1);
    std::string names[20] = {"Senior", "Junior", "Veteran"};
    // With all 20 flags set the names are not listed at all. Otherwise each chosen name is
    // followed by a comma and a space, the last one too, so flags 1, 0, 1 give the trailing
    // separator expected below.
    EXPECT_EQ(GetMemberTypesText(all, names), "All Member Types");
    uint8_t some[20] = {1, 0, 1};
    EXPECT_EQ(GetMemberTypesText(some, names), "Senior, Veteran, ");

    // The text counts rounds from 1 and the result from 0, so "3" gives 2. Empty text means the
    // first round, and 255 stands for a number that cannot be used.
    EXPECT_EQ(ReadChampRoundNumber(""), 0);
    EXPECT_EQ(ReadChampRoundNumber("3"), 2);
    EXPECT_EQ(ReadChampRoundNumber("0"), 255);
    EXPECT_EQ(ReadChampRoundNumber("257"), 255); // not wrapped round to round 1

    EXPECT_EQ(GetPointsHeading(false, 2), "R2");
    EXPECT_EQ(GetPointsHeading(true, 10), "B10");
    // A championship with no rounds still gets one points column.
    EXPECT_EQ(GetPointsRoundColumns(0), 1);
    // Both arguments set give index 2, the place of "Qualifying + Finals" in PointsForBox.
    EXPECT_EQ(GetPointsForIndex(1, 1), 2);
    EXPECT_EQ(GetPointsForIndex(0, 1), 1);
    EXPECT_EQ(GetPointsForIndex(1, 0), 0);
}

namespace {
// Adds the steps common to the screen's tests. Each test calls Show() first and, where it needs
// data, NewChampionship() after it.
class ChampScreenTest : public RecordScreensTest
{
protected:
    void Show()
    {
        m_main->ChampScreenBtnClick();
        // A failed ASSERT only leaves this helper; the calling test goes on.
        ASSERT_EQ(m_main->CurrentScreen(), ChampScr);
        Drain();
    }

    // A championship of three rounds over a saved archive with three members of class 0.
    void NewChampionship()
    {
        // The archive is filled and saved as club.kar before the championship is created, and the
        // details frame later shows that path without its extension.
        NewMeetingAndArchive();
        AddMember(1, "Ann Able", 0);
        AddMember(2, "Bob Baker", 0);
        AddMember(3, "Cid Cole", 0);
        GetArchive().Save(m_folder.File("club.kar").c_str());
        ChampScr->NewChampionship();
        GetChampionship().SetNumberOfRounds(3);
        GetChampionship().SetRoundsToCount(3);
        Drain();
    }

    QToolButton* Tool(const char* name) { return Find<QToolButton>(ChampScr, name); }
    TKVTStringGrid* Points() { return Find<TKVTStringGrid>(ChampScr, "PointsGrid"); }
    // Row 0 is included, so the expected lists start with the column's heading.
    std::vector<std::string> Column(int col)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < Points()->RowCount(); ++row)
            texts.push_back(Points()->Cell(col, row));
        return texts;
    }
};

// Writes through the model with the edit role, the way a Qt item view hands over the text of a
// closed editor. The grid's own handling of an edit therefore runs, refusals included, without an
// editor being opened.
void EditCell(TKVTStringGrid* grid, int col, int row, const char* text)
{
    grid->model()->setData(grid->IndexOf(col, row), QString(text), Qt::EditRole);
}
} // namespace

TEST_F(ChampScreenTest, ControlsCarryTheirCaptionsHintsAndKeys)
{
    Show();
    struct ToolText
    {
        const char* name;
        const char* caption;
        const char* hint;
    } tools[] = {
        {"SaveAllBtn", "&Save All", "Saves all unsaved data"},
        {"CreateChampBtn", "Ne&w", "Creates a new Championship"},
        {"LoadChampBtn", "&Load", "Loads a Championship from a file"},
        {"AddPointsBtn", "&Add", "Adds points from the current Meeting"},
        {"DetailsBtn", "De&tails", "Displays the Championship details"},
        {"PointsBtn", "P&oints", "Displays the Championship points"},
        {"PrintBtn", "&Print", "Prints the Championship points"},
        {"BroadcastBtn", "Broadcast", "Broadcast the Championship results to Vantor, under the current meeting"},
    };
    // The caption is compared with the action's text, which keeps its "&"; the button's own text
    // must not contain one, as the loop further down checks.
    for (const auto& tool : tools) {
        EXPECT_EQ(Tool(tool.name)->defaultAction()->text(), tool.caption) << tool.name;
        EXPECT_EQ(Tool(tool.name)->toolTip(), tool.hint) << tool.name;
    }
    auto* save = Find<TToolListButton>(ChampScr, "SaveChampBtn");
    EXPECT_EQ(save->text(), "Save");
    EXPECT_EQ(save->toolTip(), "Saves the current Championship");
    auto* insert = Find<TToolListButton>(ChampScr, "InsertMemberBtn");
    EXPECT_EQ(insert->defaultAction()->text(), "I&nsert");
    // Screen buttons take Ctrl keys: a shown "&" would make the button grab an Alt key.
    for (QToolButton* button : ChampScr->findChildren<QToolButton*>())
        EXPECT_FALSE(button->text().contains('&')) << button->objectName().toStdString();
    EXPECT_FALSE(insert->isEnabled());
    // Text and hint are joined with a bar, so one comparison covers the order, the wording and the
    // number of entries.
    QStringList saveMenu;
    for (QAction* action : save->menu()->actions())
        saveMenu << action->text() + "|" + action->toolTip();
    EXPECT_EQ(saveMenu, (QStringList{"&Save|Saves the current Championship",
                                     "Save &As|Saves the Championship to a different file",
                                     "Save As &Web|Saves the Championship points as HTML",
                                     "Save As CSV|Saves the Championship points as a CSV file"}));
    QStringList editMenu;
    for (QAction* action : insert->menu()->actions())
        editMenu << action->text() + "|" + action->shortcut().toString();
    // Nothing after the bar means that the action has no shortcut, as with Remove.
    EXPECT_EQ(editMenu, (QStringList{"I&nsert|Ctrl+N", "Remove|"}));
    QStringList keys;
    for (QAction* action : ChampScr->findChild<QMenu*>("ShortcutMenu")->actions())
        keys << action->text() + "|" + action->shortcut().toString();
    // Insert Member has no key in this menu, while Ctrl+N sits on the Insert action of the
    // button's menu. Qt triggers neither action when two active ones share a shortcut.
    EXPECT_EQ(keys, (QStringList{"Ne&w Championship|Ctrl+W", "&Load Championship|Ctrl+L", "&Add Points|Ctrl+A",
                                 "Championship De&tails|Ctrl+T", "Championship P&oints|Ctrl+O", "&Print Points|Ctrl+P",
                                 "&Save All|Ctrl+S", "I&nsert Member|"}));

    // Without a championship the table commands and both frames are disabled.
    for (const char* name : {"AddPointsBtn", "DetailsBtn", "PointsBtn", "PrintBtn", "BroadcastBtn"})
        EXPECT_FALSE(Tool(name)->isEnabled()) << name;
    EXPECT_FALSE(Find<QLineEdit>(ChampScr, "DescriptionEdit")->isEnabled());
    // The details frame is the one in front even when there is no championship.
    EXPECT_EQ(ChampScr->CurrentSubScreen(), ChampScr->DetailsFrame());

    auto* tables = Find<TKVTStringGrid>(ChampScr, "TablesGrid");
    std::vector<std::string> headings;
    for (int col = 0; col < tables->ColCount(); ++col)
        headings.push_back(tables->Cell(col, 0));
    EXPECT_EQ(headings, (std::vector<std::string>{"Class Name", "Overall", "F1", "F2", "F3", "F4", "F5"}));
    QStringList tieBreaks;
    auto* tieBreak = Find<QComboBox>(ChampScr, "TieBreakBox");
    for (int i = 0; i < tieBreak->count(); ++i)
        tieBreaks << tieBreak->itemText(i);
    EXPECT_EQ(tieBreaks,
              (QStringList{"None", "Countback (to dropped scores)", "Best Points (most wins, most 2nds etc)"}));
    auto* pointsFor = Find<QComboBox>(ChampScr, "PointsForBox");
    EXPECT_EQ(pointsFor->itemText(2), "Qualifying + Finals");
    EXPECT_EQ(Find<QCheckBox>(ChampScr, "AFinalWinPointCheck")->text(), "Extra Point For A-Final Win?");
    EXPECT_EQ(Find<QRadioButton>(ChampScr, "OrderByPointsCheck")->toolTip(),
              "Displays each drivers points ordered from best to worst");
}

TEST_F(ChampScreenTest, AddNeedsAMeetingAndInsertThePointsFrame)
{
    Show();
    NewChampionship();
    ChampScr->Refresh();
    EXPECT_TRUE(Tool("AddPointsBtn")->isEnabled());
    EXPECT_TRUE(Tool("DetailsBtn")->defaultAction()->isChecked());
    auto* insert = Find<TToolListButton>(ChampScr, "InsertMemberBtn");
    EXPECT_FALSE(insert->isEnabled());
    // Remove and Insert do nothing on the details frame.
    ChampScr->InsertMember();
    // The call above went past the disabled button, so the empty list shows that InsertMember()
    // itself checks which frame is in front.
    EXPECT_TRUE(m_dialogs.Shown().empty());

    Tool("PointsBtn")->click();
    EXPECT_TRUE(insert->isEnabled());
    EXPECT_EQ(ChampScr->CurrentSubScreen(), ChampScr->PointsFrame());
    Tool("DetailsBtn")->click();
    EXPECT_FALSE(insert->isEnabled());
    // The two frame buttons exclude each other: going back to the details unchecks the points
    // button.
    EXPECT_FALSE(Tool("PointsBtn")->defaultAction()->isChecked());

    // Without a meeting there is nothing to add.
    GetMeeting().Reset(false);
    ChampScr->Refresh();
    EXPECT_FALSE(Tool("AddPointsBtn")->isEnabled());
    // Printing needs the championship only, so it stays available without a meeting.
    EXPECT_TRUE(Tool("PrintBtn")->isEnabled());
}

// A document without a file of its own opens its dialogs in the meeting's folder with no name, so
// that Return does not name a championship or archive after the meeting.
TEST_F(ChampScreenTest, ANewDocumentsDialogsOpenInTheMeetingsFolderWithoutItsName)
{
    Show();
    NewChampionship();
    // Gives the meeting a folder and a name: the folder must turn up in the dialogs below, the
    // name "ClubDay" must not.
    GetMeeting().SaveAs(m_folder.File("ClubDay.kmt").c_str());
    m_boxes.SetNextAnswer(IDNO); // the modified championship is not saved first
    ChampScr->NewChampionship();
    // The archive was saved as club.kar by the helper. Starting a new one leaves it without a
    // file, like the championship above.
    GetArchive().New();
    Drain();
    // The three dialogs are found relative to this count, whatever was shown during the setup.
    const size_t before = m_files.AllShown().size();
    // A cancel is queued before each of the three calls. The cancelled dialogs are recorded all
    // the same, and nothing gets a file name that would change where the next one opens.
    m_files.SetNextCancel();
    ChampScr->SaveChampionshipAs();
    m_files.SetNextCancel();
    ChampScr->ChooseAndLoadChampionship();
    m_files.SetNextCancel();
    ArchiveScr->SaveArchiveAs();
    const std::vector<RecordingFileDialogs::Shown> shown = m_files.AllShown();
    ASSERT_EQ(shown.size(), before + 3);
    for (size_t i = before; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].request.fileName, "") << shown[i].request.title;
        EXPECT_EQ(shown[i].request.initialDir, m_folder.Path()) << shown[i].request.title;
    }
}

TEST_F(ChampScreenTest, NewSaveAndCsvDialogs)
{
    Show();
    NewChampionship();
    auto* save = Find<TToolListButton>(ChampScr, "SaveChampBtn");
    // A championship that was just created counts as unsaved, so Save is available at once.
    EXPECT_FALSE(save->IsGreyed());

    // New with a modified championship asks to save it first.
    m_boxes.SetNextAnswer(IDNO);
    Tool("CreateChampBtn")->click();
    // The ASSERT ends the test here if no box was shown, before Boxes()[0] would read past the
    // end.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save the current Championship?");
    EXPECT_EQ(Boxes()[0].caption, "Confirm");
    EXPECT_EQ(Boxes()[0].buttons, MessageBoxButtons::YesNo);

    // Never saved: Save turns into Save As.
    m_files.SetNextPath(m_folder.File("series"));
    save->click();
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    FileDialogRequest request = m_files.AllShown()[0].request;
    EXPECT_EQ(request.title, "Save Championship");
    EXPECT_EQ(request.filters, "Zorvel Championship (*.kch)|*.kch");
    EXPECT_EQ(request.defaultSuffix, "kch");
    EXPECT_TRUE(request.overwritePrompt);
    // The dialog starts in the data folder here; in the test above, where the meeting has a file,
    // it starts in the meeting's folder.
    EXPECT_EQ(request.initialDir, Settings::Get().GetDataFolder());
    // The path was given as "series" and gets the default suffix.
    EXPECT_EQ(std::string(GetChampionship().GetFileName()), m_folder.File("series.kch"));
    Drain();
    EXPECT_TRUE(save->IsGreyed());
    // The menu entry follows the state of the button, so neither offers to save an unchanged
    // championship.
    EXPECT_FALSE(ChampScr->findChild<QAction*>("SaveMenuItem")->isEnabled());
    // The greyed button does nothing.
    save->click();
    EXPECT_EQ(m_files.AllShown().size(), 1u);

    // A CSV name typed without an extension gets ".csv"; the dialog starts in the web folder,
    // made when missing, offering the championship's name.
    const std::string webFolder = Settings::Get().GetWebFolder();
    // The folder is removed first, so that finding it after the command proves the command created
    // it.
    std::filesystem::remove_all(webFolder);
    m_files.SetNextPath(m_folder.File("points"));
    ChampScr->findChild<QAction*>("SaveAsCsvMenuItem")->trigger();
    FileDialogRequest csv = m_files.AllShown()[1].request;
    EXPECT_EQ(csv.title, "Save As CSV");
    EXPECT_EQ(csv.filters, "CSV File (*.csv)|*.csv");
    EXPECT_EQ(csv.initialDir, webFolder);
    EXPECT_TRUE(std::filesystem::is_directory(webFolder));
    // The name offered is that of series.kch with the extension exchanged.
    EXPECT_EQ(csv.fileName, webFolder + "/series.csv");
    // The export arrives at the recorder in m_output, which keeps its type and file name for these
    // checks.
    ASSERT_EQ(m_output->calls.size(), 1u);
    EXPECT_EQ(m_output->calls[0].type, eCsvFileOutput);
    EXPECT_EQ(m_output->calls[0].fileName, m_folder.File("points.csv"));
    // Only class tables: no question which.
    EXPECT_TRUE(m_dialogs.Shown().empty());
    // The next CSV dialog starts where the last one saved.
    m_files.SetNextCancel();
    ChampScr->SaveChampionshipAsCsv();
    // points.csv went to the test folder, so the dialog no longer opens in the web folder.
    EXPECT_EQ(m_files.AllShown()[2].request.initialDir, m_folder.Path());

    // Save All saves the modified championship.
    GetChampionship().SetDescription("Winter Series");
    Drain();
    EXPECT_FALSE(save->IsGreyed());
    EXPECT_TRUE(Tool("SaveAllBtn")->isEnabled());
    ChampScr->SaveAllBtnClick();
    Drain();
    EXPECT_FALSE(GetChampionship().IsModified());
    EXPECT_TRUE(save->IsGreyed());
}

TEST_F(ChampScreenTest, LoadsAskAboutAbilitiesFromAnotherChampionship)
{
    Show();
    NewChampionship();
    GetChampionship().Save(m_folder.File("winter.kch").c_str());
    // The archive names summer.kch as the source of its abilities, while winter.kch is about to be
    // loaded. This difference is what raises the question.
    GetArchive().SetAbilitiesChampionship(m_folder.File("summer.kch").c_str());
    // With the championship and the archive both saved, the abilities question is the only box
    // expected during the load.
    GetArchive().Save(m_folder.File("club.kar").c_str());
    m_files.SetNextPath(m_folder.File("winter.kch"));
    m_boxes.SetNextAnswer(IDNO);
    Tool("LoadChampBtn")->click();
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    EXPECT_EQ(m_files.AllShown()[0].request.title, "Load Championship");
    ASSERT_EQ(Boxes().size(), 1u);
    // The box names the other championship by its file name, without the folder.
    EXPECT_EQ(Boxes()[0].text,
              "Abilities are from a different championship:\n  summer.kch\n\nUpdate abilities using the loaded "
              "championship?");
    EXPECT_EQ(Boxes()[0].caption, "Update Abilities?");
    // Answering No declines the update of the abilities only; the championship is loaded
    // regardless.
    EXPECT_TRUE(GetChampionship().IsLoaded());

    // A damaged file: the screen shows no championship, then the error.
    std::ofstream(m_folder.File("bad.kch")) << "garbage";
    ChampScr->LoadChampionship(m_folder.File("bad.kch").c_str());
    // The championship loaded before is not kept when the next load fails.
    EXPECT_FALSE(GetChampionship().IsLoaded());
    EXPECT_FALSE(Tool("PrintBtn")->isEnabled());
    EXPECT_EQ(Boxes().back().caption, "Error");
}

TEST_F(ChampScreenTest, AddPointsProposesTheNextRoundAndLegs)
{
    Show();
    NewChampionship();
    // Ten rounds leave room for every step below: round 1, then 3 to 5, a proposal of 6, and 11 as
    // the first number out of range.
    GetChampionship().SetNumberOfRounds(10);
    // One final round: the leg choice is greyed and unchecked, the leg mode stays.
    GetChampionship().SetLegMode(2);
    GetMeeting().SetFinalRounds(1);
    // The flags start with the opposite of what is expected, so the checks fail if the script
    // never runs.
    bool checkedAny = true;
    bool greyed = false;
    QString round;
    // The script reads the widgets into the captured locals before it clicks OK, because the
    // checks run after the dialog has closed.
    m_dialogs.SetScript("ChampSelectDlg", [&](QDialog& dialog) {
        round = dialog.findChild<QLineEdit*>("RoundNoEdit")->text();
        auto* one = dialog.findChild<QRadioButton*>("OneChampRoundRadio");
        auto* several = dialog.findChild<QRadioButton*>("MultiChampRoundsRadio");
        checkedAny = one->isChecked() || several->isChecked();
        greyed = !one->isEnabled() && !several->isEnabled();
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Tool("AddPointsBtn")->click();
    EXPECT_EQ(round, "1");
    EXPECT_FALSE(checkedAny);
    EXPECT_TRUE(greyed);
    // The stored per-leg mode stays; the single final scores one round.
    EXPECT_EQ(GetChampionship().GetLegMode(), 2);
    // Leg mode 2 would score one round per final leg, yet with a single final only round 1 is
    // filled.
    EXPECT_EQ(GetChampionship().GetRoundsAdded(), 1);
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;

    // Three legs in multi-round mode: round 3 fills 3, 4, 5; the next showing proposes 6.
    GetMeeting().SetFinalRounds(3);
    m_dialogs.SetScript("ChampSelectDlg", [&](QDialog& dialog) {
        round = dialog.findChild<QLineEdit*>("RoundNoEdit")->text();
        auto* several = dialog.findChild<QRadioButton*>("MultiChampRoundsRadio");
        greyed = !several->isEnabled();
        checkedAny = several->isChecked();
        EXPECT_EQ(dialog.findChild<QLabel*>("MultiLegFinalsGroupLabel")->text(), "Multi-Leg Finals");
        EXPECT_EQ(several->text(), "Multiple Championship rounds (one for each Final leg)");
        auto* edit = dialog.findChild<QLineEdit*>("RoundNoEdit");
        // Selecting the text first lets the typed characters replace the proposed 2. The x checks
        // that a letter does not spoil the number.
        edit->selectAll();
        QTest::keyClicks(edit, "x3");
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Tool("AddPointsBtn")->click();
    // One round has been added so far, so the next one is proposed.
    EXPECT_EQ(round, "2");
    EXPECT_FALSE(greyed);
    EXPECT_TRUE(checkedAny);
    // Three legs from round 3 end at 3 + 3 - 1 = 5. Round 2 was passed over, so the value is the
    // last round filled and not the number of rounds filled, which is four.
    EXPECT_EQ(GetChampionship().GetRoundsAdded(), 5);
    m_dialogs.SetScript("ChampSelectDlg", [&](QDialog& dialog) {
        round = dialog.findChild<QLineEdit*>("RoundNoEdit")->text();
        dialog.findChild<QPushButton*>("CancelBtn")->click();
    });
    Tool("AddPointsBtn")->click();
    EXPECT_EQ(round, "6");

    // A round beyond the championship's is refused with the message.
    m_dialogs.SetScript("ChampSelectDlg", [&](QDialog& dialog) {
        // 11 is one more than the ten rounds set at the start.
        dialog.findChild<QLineEdit*>("RoundNoEdit")->setText("11");
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Tool("AddPointsBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    // The refused round has added nothing: the value is still the 5 from the multi-leg step.
    EXPECT_EQ(GetChampionship().GetRoundsAdded(), 5);
}

TEST_F(ChampScreenTest, PointsGridEditsSortsAndNamesDeletedMembers)
{
    Show();
    NewChampionship();
    ChampTable& table = GetChampionship().GetClassTable(0);
    table.InsertMember(1);
    table.InsertMember(2);
    table.InsertMember(3);
    // The arguments are member, round counted from 0, and points: Bob gets 90 and Ann 80 in round
    // 1.
    table.SetPoints(2, 0, 90);
    table.SetPoints(1, 0, 80);
    // Cid leaves the archive but stays in the table. The table still knows his number, yet his
    // name can no longer be found, hence the placeholder in the grid.
    GetArchive().DeleteMember(3);
    Tool("PointsBtn")->click();
    EXPECT_EQ(Find<QComboBox>(ChampScr, "ClassBox")->currentText(), "Class0");
    EXPECT_EQ(Find<QComboBox>(ChampScr, "FormulaBox")->currentText(), "Overall");
    // Rows are ordered by the Best column: Bob 90, Ann 80, then the deleted member with 0.
    EXPECT_EQ(Column(0), (std::vector<std::string>{"Pos", "1", "2", "3"}));
    EXPECT_EQ(Column(1), (std::vector<std::string>{"Name", "Bob Baker", "Ann Able", "???Deleted Member???"}));
    EXPECT_EQ(Column(3), (std::vector<std::string>{"Best", "90", "80", "0"}));
    EXPECT_EQ(Points()->Cell(4, 0), "R1");
    // Four leading columns and three rounds; round r, counted from 1, is in column r + 3.
    EXPECT_EQ(Points()->ColCount(), 7);

    // Ann's round 2 edited to 100: stored at once, sorted only when her row is left.
    Points()->setFocus();
    // Column 5 is R2, and row 2 is Ann's while Bob leads.
    Points()->SetCurrentCell(5, 2);
    EditCell(Points(), 5, 2, "100");
    EXPECT_EQ(table.GetDriver(1).GetPoints(1, false), 100);
    EXPECT_EQ(Points()->Cell(1, 1), "Bob Baker");
    // Moving along the same row must not sort yet, or the row would jump away while its other
    // rounds are being entered.
    Points()->SetCurrentCell(6, 2);
    EXPECT_EQ(Points()->Cell(1, 1), "Bob Baker");
    // Changing the row triggers the sort. Ann now has 80 + 100 = 180 and moves above Bob to row 1.
    Points()->SetCurrentCell(6, 1);
    EXPECT_EQ(Points()->Cell(1, 1), "Ann Able");
    EXPECT_EQ(Points()->Cell(3, 1), "180");

    // Points above the table's most per round are refused with the message.
    EditCell(Points(), 4, 1, "150");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Error");
    EXPECT_EQ(table.GetDriver(1).GetPoints(0, false), 80);

    // Best to worst: B headings, and typing tells why nothing is edited.
    Find<QRadioButton>(ChampScr, "OrderByPointsCheck")->click();
    EXPECT_EQ(Points()->Cell(4, 0), "B1");
    // Ann's 100 comes from round 2 but stands first here, so a column in this order no longer
    // tells which round it belongs to.
    EXPECT_EQ(Points()->Cell(4, 1), "100");
    m_main->activateWindow();
    // Key presses need an active window, and the window system activates it with a delay, so the
    // test waits before it sets the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Points()->setFocus();
    Points()->SetCurrentCell(5, 1);
    QTest::keyClick(Points(), Qt::Key_7);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].text, "Points must be ordered by round to allow editing.");
    EXPECT_EQ(Boxes()[1].caption, "Information");
    Find<QRadioButton>(ChampScr, "OrderByRoundCheck")->click();
    EXPECT_EQ(Points()->Cell(4, 0), "R1");

    // Removing a member still in the archive asks; a deleted one goes without a question.
    Points()->SetCurrentCell(5, 3);
    ChampScr->RemoveMember();
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_FALSE(table.HasMember(3));
    m_boxes.SetNextAnswer(IDNO);
    // Ann is in row 1 after the sort. The queued No must leave her in the table.
    Points()->SetCurrentCell(5, 1);
    ChampScr->RemoveMember();
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[2].text, "Are you sure you want to remove Ann Able from this championship table?");
    EXPECT_TRUE(table.HasMember(1));

    // Insert through the find dialog; the new member's row is the last and current.
    AddMember(4, "Dan Drew", 0);
    m_dialogs.SetScript("MemberFindDlg", [](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("SearchEdit")->setText("4");
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    ChampScr->InsertMember();
    EXPECT_TRUE(table.HasMember(4));
    // Row 0 holds the headings, so the last member is at RowCount() - 1.
    EXPECT_EQ(Points()->Row(), Points()->RowCount() - 1);
    EXPECT_EQ(Points()->Cell(1, Points()->Row()), "Dan Drew");
    // A formula table without drivers shows one empty row.
    auto* formula = Find<QComboBox>(ChampScr, "FormulaBox");
    // Qt emits activated() only when the user picks an entry, not when code sets the index, so the
    // test emits it by hand. Index 0 is "Overall", so 1 is the first formula.
    formula->setCurrentIndex(1);
    emit formula->activated(1);
    // The two rows are the heading and one blank line.
    EXPECT_EQ(Points()->RowCount(), 2);
    EXPECT_EQ(Points()->Cell(1, 1), "");
}

TEST_F(ChampScreenTest, DetailsWriteTheRules)
{
    Show();
    NewChampionship();
    ChampScr->Refresh();
    auto* description = Find<QLineEdit>(ChampScr, "DescriptionEdit");
    EXPECT_TRUE(description->isEnabled());
    EXPECT_EQ(Find<QLabel>(ChampScr, "ArchiveFileEdit")->text().toStdString(), m_folder.File("club"));
    EXPECT_EQ(Find<QLabel>(ChampScr, "PointsForMembersEdit")->text(), "All Member Types");
    description->setFocus();
    QTest::keyClicks(description, "winter series");
    // Moving the focus away finishes the edit. Only then is the text capitalised and stored, so
    // both the field and the championship are checked afterwards.
    Find<QLineEdit>(ChampScr, "RoundsEdit")->setFocus();
    EXPECT_EQ(description->text(), "Winter Series");
    EXPECT_STREQ(GetChampionship().GetDescription(), "Winter Series");

    // Fewer rounds than are counted lowers the count shown beside it.
    auto* rounds = Find<QLineEdit>(ChampScr, "RoundsEdit");
    rounds->selectAll();
    QTest::keyClicks(rounds, "2");
    QTest::keyClick(rounds, Qt::Key_Return);
    // The championship started with three rounds, all counted; going down to 2 takes the counted
    // rounds down as well.
    EXPECT_EQ(GetChampionship().GetNumberOfRounds(), 2);
    EXPECT_EQ(Find<QLineEdit>(ChampScr, "CountRoundsEdit")->text(), "2");
    // A refused number is put back.
    rounds->selectAll();
    QTest::keyClicks(rounds, "60");
    QTest::keyClick(rounds, Qt::Key_Return);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(rounds->text(), "2");

    auto* tables = Find<TKVTStringGrid>(ChampScr, "TablesGrid");
    EXPECT_EQ(tables->Cell(0, 1), "Class0");
    EXPECT_EQ(tables->Cell(1, 1), "100");
    // Column 3 is headed F2, the formula with index 1, and row 2 is the class with index 1, since
    // row 0 holds the headings.
    EditCell(tables, 3, 2, "40");
    EXPECT_EQ(GetChampionship().GetFormulaTable(1, 1).GetPointsForWinner(), 40);
    // Column 1 is the Overall value of the first class. 300 is refused with a second box and the
    // stored 100 remains.
    EditCell(tables, 1, 1, "300");
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(GetChampionship().GetClassTable(0).GetPointsForWinner(), 100);

    // Two of three named member types chosen.
    for (uint8_t slot = 0; slot < 20; ++slot)
        GetArchive().GetMemberType(slot).SetName("");
    // All 20 names have just been cleared, so these three are the only named types and the dialog
    // lists exactly three.
    GetArchive().GetMemberType(0).SetName("Senior");
    GetArchive().GetMemberType(1).SetName("Junior");
    GetArchive().GetMemberType(2).SetName("Veteran");
    m_dialogs.SetScript("SelectMemberTypesDlg", [](QDialog& dialog) {
        auto* list = dialog.findChild<QListWidget*>("MemberTypesCheckList");
        ASSERT_EQ(list->count(), 3);
        // Item 1 is Junior, the type in slot 1.
        list->item(1)->setCheckState(Qt::Unchecked);
        dialog.findChild<QPushButton*>("OkayBtn")->click();
    });
    Find<QPushButton>(ChampScr, "SelectMemberTypesBtn")->click();
    EXPECT_EQ(Find<QLabel>(ChampScr, "PointsForMembersEdit")->text(), "Senior, Veteran, ");
    uint8_t flags[20] = {};
    GetChampionship().GetMemberTypes(flags);
    EXPECT_EQ(flags[1], 0);
    // Slot 3 has no name and was not offered in the dialog, so its flag stays set. The text above
    // leaves such nameless slots out.
    EXPECT_EQ(flags[3], 1);
}

TEST_F(ChampScreenTest, ASaveStateFromAWorkerOnlyPosts)
{
    Show();
    NewChampionship();
    GetChampionship().Save(m_folder.File("series.kch").c_str());
    GetChampionship().SetDescription("Ungreyed");
    // Brings the button up to date with the new description first, so that any later change can
    // only come from the worker's save.
    Drain();
    auto* save = Find<TToolListButton>(ChampScr, "SaveChampBtn");
    ASSERT_FALSE(save->IsGreyed());
    std::thread worker([this] { GetChampionship().Save(m_folder.File("series.kch").c_str()); });
    // The worker waits for the GUI runner; the button is untouched until the test pumps it.
    EXPECT_FALSE(save->IsGreyed());
    // The posted task must run before join(). Joining first would block both threads for good,
    // this one waiting for the worker and the worker waiting for the GUI runner.
    EXPECT_GE(m_gui.Pump(1), 1);
    worker.join();
    Drain();
    EXPECT_TRUE(save->IsGreyed());
}
