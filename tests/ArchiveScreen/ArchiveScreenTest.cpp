/*
 * Works the Archive screen by clicks, keys and direct calls, then checks that the widgets, the
 * shared archive and the recorded dialogs agree. An action goes from a widget to the screen and on
 * to the archive; updates can come back as posted events, which is why Drain often stands between
 * a change and its check. Box answers, file paths and dialog scripts must be set before the action
 * that needs them, because they are used while that action is still running. The records of boxes
 * and file dialogs add up within a test, so their indexes and counts include earlier steps.
 */
#include "ArchiveScreen/ArchiveScreenFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <thread>

#include "Components/ToolListButton.h"
#include "Frames/ArchiveDetailsFrame.h"
#include "Model/Driver.h"

TEST_F(ArchiveScreenTest, ControlsCarryTheirCaptionsHintsAndKeys)
{
    struct Control
    {
        const char* name;
        const char* caption;
        const char* hint;
    } tools[] = {
        {"SaveAllBtn", "&Save All", "Saves all unsaved data"},
        {"NewArchiveBtn", "Ne&w Archive", "Creates a new Archive"},
        {"LoadArchiveBtn", "&Load", "Loads an Archive from a file"},
        {"MergeArchiveBtn", "Merge", "Merges another Archive into the current Archive"},
        {"ResetMemberFieldsBtn", "Multi-Clear", "Clears one or more fields for ALL members"},
        {"NewMemberBtn", "&New ", "Creates a new member"},
        {"CopyMemberBtn", "Copy", "Creates a copy of the displayed member"},
        {"AddMemberBtn", "&Add", "Adds the current member to the Archive"},
        {"DeleteMemberBtn", "Dele&te", "Deletes the current member"},
    };
    // The tool bar's buttons in order.
    QStringList order;
    QLayout* bar = Find<QWidget>("ToolBar")->layout();
    for (int i = 0; i < bar->count(); ++i) {
        // The layout gives the order on the bar. An item that holds no tool button is passed over;
        // its widget may be null, which qobject_cast hands back as null.
        if (auto* button = qobject_cast<QToolButton*>(bar->itemAt(i)->widget()))
            order << button->objectName();
    }
    EXPECT_EQ(order, (QStringList{"SaveAllBtn", "NewArchiveBtn", "LoadArchiveBtn", "MergeArchiveBtn",
                                  "ResetMemberFieldsBtn", "SaveArchiveBtn", "NewMemberBtn", "CopyMemberBtn",
                                  "AddMemberBtn", "DeleteMemberBtn", "PrintMemberListBtn"}));
    for (const Control& tool : tools) {
        // The comparison is exact: the ampersand marks the shortcut letter and is part of the
        // text, as is the space at the end of "&New ".
        EXPECT_EQ(Tool(tool.name)->defaultAction()->text(), tool.caption) << tool.name;
        EXPECT_EQ(Tool(tool.name)->toolTip(), tool.hint) << tool.name;
    }
    // Save is checked apart from the table because its menu entries have captions and hints of
    // their own. Print is the same kind of button but has no menu.
    auto* save = Find<TToolListButton>("SaveArchiveBtn");
    EXPECT_EQ(save->defaultAction()->text(), "Save");
    EXPECT_EQ(save->toolTip(), "Saves the current Archive");
    QStringList menu, menuHints;
    for (QAction* action : save->menu()->actions()) {
        menu << action->text();
        menuHints << action->toolTip();
    }
    EXPECT_EQ(menu, (QStringList{"&Save", "Save &As", "Save As CSV"}));
    EXPECT_EQ(menuHints, (QStringList{"Saves the current Archive", "Saves the current Archive to a different file",
                                      "Saves the current Archive to a CSV file"}));
    auto* print = Find<TToolListButton>("PrintMemberListBtn");
    EXPECT_EQ(print->defaultAction()->text(), "&Print");
    EXPECT_EQ(print->toolTip(), "Prints a list of archive members");
    EXPECT_EQ(print->menu(), nullptr);

    QStringList keys;
    // Joining text and shortcut lets one comparison cover captions, keys and their order. Ctrl+S
    // belongs to Save All, not to Save.
    for (QAction* action : ArchiveScr->actions())
        keys << action->text() + "=" + action->shortcut().toString();
    EXPECT_EQ(keys,
              (QStringList{"Ne&w=Ctrl+W", "&Load=Ctrl+L", "&Save All=Ctrl+S", "Cancel=Esc", "&New Archive No=Ctrl+N",
                           "&Add To Archive=Ctrl+A", "Dele&te From Archive=Ctrl+T", "&Print Member List=Ctrl+P"}));

    // The editor: headings, hints and the region's association label.
    EXPECT_EQ(Find<QLabel>("MainLabel")->text(), "Member Details:");
    EXPECT_EQ(ArchiveScr->MemberList()->Label()->text(), "Archive Members:");
    EXPECT_EQ(Edit("SearchEdit")->text(), "Enter name or number");
    EXPECT_EQ(Edit("SearchEdit")->toolTip(),
              "Type a driver's name or archive number and press Enter to display their details");
    EXPECT_EQ(Find<QLabel>("GovBodyLabel")->text(), "BRCA:");
    EXPECT_EQ(Find<QPushButton>("SelectTrBtn")->toolTip(),
              "Displays a list of unregistered transponders for this driver's race");
    EXPECT_EQ(Edit("LastRacedDateEdit")->toolTip(), "Date the driver last booked in");
    EXPECT_EQ(Edit("PersonalBestEdit")->toolTip(), "Drivers PB result for this class and track");
    QStringList formulas;
    auto* formula = Find<QComboBox>("FormulaBox");
    for (int i = 0; i < formula->count(); ++i)
        formulas << formula->itemText(i);
    EXPECT_EQ(formulas, (QStringList{" ", "F1", "F2", "F3", "F4", "F5"}));
    // The paid and exclude boxes belong to booking drivers, not to the archive.
    EXPECT_FALSE(Find<QCheckBox>("PaidCheck")->isVisible());
    EXPECT_FALSE(Find<QCheckBox>("ExcludeFromFinalsSortCheck")->isVisible());
    std::vector<std::string> headings;
    for (int col = 0; col < 3; ++col)
        headings.push_back(List()->Cell(col, 0));
    EXPECT_EQ(headings, (std::vector<std::string>{"Name", "Class", "Archive"}));
    EXPECT_EQ(Find<QPushButton>("EditClassOrderBtn")->text(), "Class Running Order...");
    EXPECT_EQ(Find<QLabel>("Label2")->text(), "Class Names:");
}

TEST_F(ArchiveScreenTest, WithoutAnArchiveOnlyNewLoadAndSaveAllWork)
{
    for (const char* name : {"NewMemberBtn", "MergeArchiveBtn", "ResetMemberFieldsBtn", "AddMemberBtn",
                             "DeleteMemberBtn", "SaveArchiveBtn", "PrintMemberListBtn"})
        EXPECT_FALSE(Tool(name)->isEnabled()) << name;
    EXPECT_TRUE(Tool("NewArchiveBtn")->isEnabled());
    EXPECT_TRUE(Tool("LoadArchiveBtn")->isEnabled());
    EXPECT_FALSE(List()->GetEnabled());
    EXPECT_FALSE(Find<TKVTStringGrid>("ClassesGrid")->GetEnabled());
    EXPECT_FALSE(Find<QPushButton>("EditClassOrderBtn")->isEnabled());
    EXPECT_FALSE(Edit("NameEdit")->isEnabled());

    Tool("NewArchiveBtn")->click();
    Drain();
    EXPECT_TRUE(GetArchive().IsLoaded());
    EXPECT_TRUE(List()->GetEnabled());
    EXPECT_TRUE(Find<TKVTStringGrid>("ClassesGrid")->GetEnabled());
    EXPECT_TRUE(Tool("NewMemberBtn")->isEnabled());
    EXPECT_TRUE(Tool("SaveAllBtn")->isEnabled()); // a new archive is modified
    // Two rows are an empty list: the heading and the empty last row.
    EXPECT_EQ(List()->RowCount(), 2);
    // The new archive's default car makes are in the details.
    EXPECT_EQ(Find<TKVTStringGrid>("CarNamesGrid")->Cell(0, 0), GetArchive().GetCarMake(0).GetName());

    // While a race holds the archive, New is refused with the program's message.
    GetArchive().Lock();
    Tool("NewArchiveBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Please stop the race, countdown or practice first.");
    EXPECT_TRUE(GetArchive().IsLoaded());
}

TEST_F(ArchiveScreenTest, SaveFollowsTheArchivesState)
{
    PrepareArchive();
    auto* save = Find<TToolListButton>("SaveArchiveBtn");
    EXPECT_FALSE(save->IsGreyed());
    // A new archive has no file: Save asks for one in the data folder; Cancel leaves it modified.
    m_files.SetNextCancel();
    ArchiveScr->SaveArchive();
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    FileDialogRequest request = m_files.AllShown()[0].request;
    EXPECT_TRUE(m_files.AllShown()[0].save);
    EXPECT_EQ(request.title, "Save Archive");
    EXPECT_EQ(request.filters, "Zorvel Archive (*.kar)|*.kar");
    EXPECT_EQ(request.defaultSuffix, "kar");
    EXPECT_EQ(request.initialDir, Settings::Get().GetDataFolder());
    EXPECT_NE(request.initialDir.find("Race Data"), std::string::npos) << request.initialDir;
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_TRUE(GetArchive().IsModified());

    m_files.SetNextPath(m_folder.File("club.kar"));
    save->click();
    Drain();
    // Once Drain has let the new state reach the buttons, Save, its menu entry and Save All go off
    // together.
    EXPECT_FALSE(GetArchive().IsModified());
    EXPECT_TRUE(save->IsGreyed());
    EXPECT_FALSE(ArchiveScr->findChild<QAction*>("SaveMenuItem")->isEnabled());
    EXPECT_FALSE(Tool("SaveAllBtn")->isEnabled());

    // An unchanged archive: the greyed button and Save do nothing; Save As still asks.
    save->click();
    ArchiveScr->SaveArchive();
    EXPECT_EQ(m_files.AllShown().size(), 2u);
    m_files.SetNextPath(m_folder.File("copy.kar"));
    ArchiveScr->findChild<QAction*>("SaveAsMenuItem")->trigger();
    ASSERT_EQ(m_files.AllShown().size(), 3u);
    // Save As starts from the present name, club.kar. Afterwards the archive goes on under
    // copy.kar, which is where the next plain save writes.
    EXPECT_EQ(m_files.AllShown()[2].request.fileName, m_folder.File("club.kar"));
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("copy.kar")));
    EXPECT_STREQ(GetArchive().GetFileName(), m_folder.File("copy.kar").c_str());

    // A change ungreys Save; Save All of the main window saves the archive under its name.
    GetArchive().GetClass(5).SetName("Touring");
    Drain();
    EXPECT_FALSE(save->IsGreyed());
    EXPECT_TRUE(Tool("SaveAllBtn")->isEnabled());
    m_main->SaveAllData();
    Drain();
    EXPECT_FALSE(GetArchive().IsModified());
    // Still three dialogs: the archive has a file name by now, so Save All does not ask for one.
    EXPECT_EQ(m_files.AllShown().size(), 3u);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ArchiveScreenTest, SaveAllAsksANameForANewArchiveAndNewAsksToSave)
{
    PrepareArchive();
    m_files.SetNextPath(m_folder.File("all.kar"));
    // Shortcuts need an active window, hence the wait. The focus is put in the search box to show
    // that Ctrl+S also works while an edit field has it.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Edit("SearchEdit")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    Drain();
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    EXPECT_EQ(m_files.AllShown()[0].request.title, "Save Archive");
    EXPECT_FALSE(GetArchive().IsModified());

    GetArchive().GetClass(6).SetName("Drift");
    // No lets the new archive take over at once. No file dialog opens, and the name Drift is given
    // up with the old archive.
    m_boxes.SetNextAnswer(IDNO);
    Tool("NewArchiveBtn")->click();
    Drain();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Save the current Archive?");
    EXPECT_EQ(Boxes()[0].caption, "Confirm");
    EXPECT_EQ(Boxes()[0].icon, MessageBoxIcon::Question);
    EXPECT_EQ(Boxes()[0].buttons, MessageBoxButtons::YesNo);
    EXPECT_EQ(m_files.AllShown().size(), 1u);
    EXPECT_EQ(GetArchive().GetMemberCount(), 0u);
    EXPECT_EQ(List()->RowCount(), 2);
    // The discarded change stays out of the saved file.
    Archive reread;
    reread.Load(m_folder.File("all.kar").c_str(), false);
    EXPECT_STREQ(reread.GetClass(6).GetName(), "");

    // Yes, then the Save dialog cancelled: the new archive waits, nothing is cleared.
    GetArchive().GetClass(6).SetName("Drift");
    // The archive made in the step before has never been saved, so Yes must open the Save dialog.
    // Cancelling that dialog stops the whole action, which is why Drift is still there afterwards.
    ASSERT_FALSE(GetArchive().HasFileName());
    m_boxes.SetNextAnswer(IDYES);
    m_files.SetNextCancel();
    Tool("NewArchiveBtn")->click();
    Drain();
    EXPECT_EQ(m_files.AllShown().back().request.title, "Save Archive");
    EXPECT_TRUE(GetArchive().IsModified());
    EXPECT_STREQ(GetArchive().GetClass(6).GetName(), "Drift");
}

TEST_F(ArchiveScreenTest, LoadFailuresAreShownAfterTheScreenIsRefreshed)
{
    PrepareArchive();
    // This puts four members on disk for the last step and gives the archive the file name that
    // the Load dialog is expected to start from.
    GetArchive().Save(m_folder.File("club.kar").c_str());
    Drain();

    // The error box reports what the screen showed when it opened.
    struct WatchingBoxes : IMessageBoxService
    {
        // The rows are counted inside Show because the box opens in the middle of the load. Once
        // the click has returned, nothing would tell whether the refresh or the message came
        // first.
        int Show(const MessageBoxRequest& request) override
        {
            shown.push_back(request);
            listRows.push_back(ArchiveScr->MemberList()->List()->RowCount());
            return IDNO;
        }
        std::vector<MessageBoxRequest> shown;
        std::vector<int> listRows;
    } watching;
    InstallMessageBoxService(&watching);

    // A file that cannot be opened leaves the archive as it was.
    m_files.SetNextPath(m_folder.File("missing.kar"));
    Tool("LoadArchiveBtn")->click();
    ASSERT_EQ(watching.shown.size(), 1u);
    EXPECT_EQ(watching.shown[0].caption, "Error");
    EXPECT_TRUE(GetArchive().IsLoaded());
    EXPECT_EQ(GetArchive().GetMemberCount(), 4u);
    // Six rows are the heading, four members and the empty last row, so the old archive is still
    // listed.
    EXPECT_EQ(watching.listRows[0], 6);
    EXPECT_EQ(m_files.AllShown()[0].request.title, "Load Archive");
    EXPECT_EQ(m_files.AllShown()[0].request.fileName, m_folder.File("club.kar"));

    // A wrong extension and a damaged file leave no archive; the screen already shows none.
    std::ofstream(m_folder.File("club.txt")) << "text";
    std::ofstream(m_folder.File("bad.kar")) << "garbage";
    for (const char* name : {"club.txt", "bad.kar"}) {
        // Each round starts with a loaded archive. Without this the second file would find none,
        // and the check that none is left would prove nothing.
        GetArchive().Load(m_folder.File("club.kar").c_str(), true);
        watching.shown.clear();
        watching.listRows.clear();
        m_files.SetNextPath(m_folder.File(name));
        ArchiveScr->ChooseAndLoadArchive();
        ASSERT_EQ(watching.shown.size(), 1u) << name;
        EXPECT_EQ(watching.shown[0].caption, "Error") << name;
        EXPECT_FALSE(GetArchive().IsLoaded()) << name;
        // Two rows at the moment of the box mean that the list had already been emptied.
        EXPECT_EQ(watching.listRows[0], 2) << name;
        EXPECT_FALSE(List()->GetEnabled()) << name;
    }
    // The watcher is a local variable, so the fixture's boxes must be installed again before the
    // test ends.
    InstallMessageBoxService(&m_boxes);

    // A good file loads and lists its members.
    m_files.SetNextPath(m_folder.File("club.kar"));
    ArchiveScr->ChooseAndLoadArchive();
    EXPECT_EQ(List()->RowCount(), 6);
    // Cell takes the column first: (1, 2) is the class of the member in row 2, below the heading
    // in row 0.
    EXPECT_EQ(List()->Cell(0, 1), "Ann Lee");
    EXPECT_EQ(List()->Cell(1, 2), "Class1");
    EXPECT_EQ(List()->Cell(2, 4), "4");
}

TEST_F(ArchiveScreenTest, SearchFindsNumbersAssociationNumbersAndNames)
{
    PrepareArchive();
    Search("4");
    // A found member disables the search box, brings its prompt back and swaps New for Copy.
    // Member 4 is in row 4 because row 0 is the heading.
    EXPECT_EQ(Editor()->GetArchiveNo(), 4);
    EXPECT_EQ(Edit("NameEdit")->text(), "Dee Ray");
    EXPECT_EQ(Edit("SearchEdit")->text(), "Enter name or number");
    EXPECT_FALSE(Edit("SearchEdit")->isEnabled());
    EXPECT_EQ(List()->Row(), 4);
    EXPECT_TRUE(Tool("CopyMemberBtn")->isVisible());
    EXPECT_FALSE(Tool("NewMemberBtn")->isVisible());
    EXPECT_TRUE(Tool("DeleteMemberBtn")->isEnabled());

    // Association numbers with either prefix.
    ArchiveScr->Cancel1Click();
    // Only member 4 has 777, so it is shown without a choice; the dialog record further down holds
    // the later search alone.
    Search("R777");
    EXPECT_EQ(Editor()->GetArchiveNo(), 4);
    ArchiveScr->Cancel1Click();
    std::vector<uint16_t> listed;
    // Members 2 and 3 both have 12345, so the screen has to ask. The script runs inside Search,
    // notes the numbers on offer and takes row 2, which is member 3.
    m_dialogs.SetScript("MemberSelectDlg", [&](QDialog& dialog) {
        auto* list = dialog.findChild<TKVTStringGrid*>("MemberList");
        for (int row = 1; row < list->RowCount(); ++row)
            listed.push_back(static_cast<uint16_t>(std::stoi(list->Cell(0, row))));
        list->SetCurrentCell(0, 2);
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Search("b12345");
    EXPECT_EQ(m_dialogs.Shown(), (std::vector<std::string>{"MemberSelectDlg"}));
    EXPECT_EQ(listed, (std::vector<uint16_t>{2, 3}));
    EXPECT_EQ(Editor()->GetArchiveNo(), 3);

    // A lone B is a name fragment.
    ArchiveScr->Cancel1Click();
    // Bob Smith is the only one of the four names with a b in it, so there is nothing to choose.
    // Had B been read as an association prefix, no digits would follow it.
    Search("B");
    EXPECT_EQ(Editor()->GetArchiveNo(), 2);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ArchiveScreenTest, UnknownSearchesOfferToCreateTheMember)
{
    PrepareArchive();
    // A number is never searched as a name: the new member gets exactly that number.
    AddMember(10, "12 Volt", 3);
    ArchiveScr->Refresh();
    m_boxes.SetNextAnswer(IDYES);
    Search("12");
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "'12' is not an existing archive number.\nCreate a new member now?");
    EXPECT_EQ(Boxes()[0].caption, "Question");
    EXPECT_TRUE(Editor()->IsNewMember());
    EXPECT_EQ(Editor()->GetArchiveNo(), 12);
    EXPECT_EQ(Find<QLabel>("ArchiveNoEdit")->text(), "12");
    EXPECT_EQ(Edit("NameEdit")->text(), "");
    EXPECT_TRUE(Tool("AddMemberBtn")->isEnabled());
    // The text is set without leaving the field, so Add has to take it from the box itself.
    Edit("NameEdit")->setText("New Driver");
    Tool("AddMemberBtn")->click();
    EXPECT_TRUE(GetArchive().MemberExists(12));
    EXPECT_STREQ(GetArchive().GetMember(12).GetName(), "New Driver");

    // An unknown association number fills the association box; an unknown name the name box.
    m_boxes.SetNextAnswer(IDYES);
    Search("B4242");
    // The prefix letter only picks the kind of search: it is left out of the question and of the
    // association box. The region supplies the word BRCA.
    EXPECT_EQ(Boxes().back().text, "'4242' is not an existing BRCA number.\nCreate a new member now?");
    EXPECT_EQ(Edit("BRCAEdit")->text(), "4242");
    EXPECT_EQ(Edit("NameEdit")->text(), "");
    // Numbers 1 to 4, 10 and 12 are taken, so the lowest free one is 5. Cancelling leaves it free.
    EXPECT_EQ(Editor()->GetArchiveNo(), 5);
    ArchiveScr->Cancel1Click();
    m_boxes.SetNextAnswer(IDYES);
    Search("Zed");
    EXPECT_EQ(Edit("NameEdit")->text(), "Zed");
    ArchiveScr->Cancel1Click();
    // Return on the untouched search box asks nothing.
    QTest::keyClick(Edit("SearchEdit"), Qt::Key_Return);
    // The three boxes belong to the three searches before; the prompt text itself is not taken for
    // a search.
    EXPECT_EQ(Boxes().size(), 3u);
    m_boxes.SetNextAnswer(IDNO);
    Search("Nobody");
    // After No the editor stays empty, with 0 for no member.
    EXPECT_FALSE(Editor()->IsNewMember());
    EXPECT_EQ(Editor()->GetArchiveNo(), 0);
}

TEST_F(ArchiveScreenTest, FieldsAreWrittenWhenLeftAndRefusalsRestore)
{
    PrepareArchive();
    ArchiveScr->OnMemberChosen(1);
    QLineEdit* ability = Edit("AbilityEdit");
    ability->setFocus();
    ability->selectAll();
    // The key filter drops only the x. 300 is made of digits and gets as far as the check made on
    // Return, which refuses it, puts the stored 50 back and keeps the focus in the box.
    QTest::keyClicks(ability, "3x00");
    EXPECT_EQ(ability->text(), "300"); // letters never reach the box
    QTest::keyClick(ability, Qt::Key_Return);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "300 is not a valid ability.");
    EXPECT_EQ(ability->text(), "50");
    EXPECT_EQ(GetArchive().GetMember(1).GetAbility(), 50);
    EXPECT_EQ(QApplication::focusWidget(), ability);

    QLineEdit* name = Edit("NameEdit");
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "jo de bloggs");
    QTest::keyClick(name, Qt::Key_Return);
    // The words are capitalised before the name is stored, and the list row follows without a
    // Refresh or Drain.
    EXPECT_EQ(name->text(), "Jo De Bloggs");
    EXPECT_STREQ(GetArchive().GetMember(1).GetName(), "Jo De Bloggs");
    EXPECT_EQ(List()->Cell(0, 1), "Jo De Bloggs");

    auto* classBox = Find<QComboBox>("ClassBox");
    // findData looks for the class number, which need not be the position in the box. Setting the
    // index from code does not emit activated, Qt's signal for a choice by the user, so the test
    // emits it.
    classBox->setCurrentIndex(classBox->findData(2));
    emit classBox->activated(classBox->currentIndex());
    EXPECT_EQ(GetArchive().GetMember(1).GetClass(), 2);
    EXPECT_EQ(List()->Cell(1, 1), "Class2");

    QLineEdit* tr2 = Edit("Tr2Edit");
    tr2->setFocus();
    QTest::keyClicks(tr2, "12");
    QTest::keyClick(tr2, Qt::Key_Return);
    // The refusal works as for the ability: one box, and the stored number, 0 for none, comes
    // back.
    EXPECT_EQ(Boxes().back().text, "12 is not a valid transponder number.");
    EXPECT_EQ(tr2->text(), "0");
    tr2->selectAll();
    QTest::keyClicks(tr2, "2000002");
    QTest::keyClick(tr2, Qt::Key_Return);
    EXPECT_EQ(GetArchive().GetMember(1).GetTransponder2(), 2000002u);
}

TEST_F(ArchiveScreenTest, MeetingOnlyTranspondersShowInBracketsAndCopyKeepsPersonalDetails)
{
    GetMeeting().NewMeeting(false);
    PrepareArchive();
    Archive& archive = GetArchive();
    ArchiveMember& ann = archive.GetMember(1);
    ann.SetFormula(2);
    ann.SetCarMake(1);
    ann.SetMemberType(1);
    ann.SetAssociationNumber(5150);
    ann.SetTransponder2(3000003);
    // Driver 1 races with 1234567, while the archive keeps 1000001 for the same member. The box
    // then shows the meeting's number in brackets and cannot be edited.
    GetMeeting().AddDriver(Driver(1, false, 255, 255, 1234567));

    ArchiveScr->OnMemberChosen(1);
    EXPECT_EQ(Edit("TrEdit")->text(), "(1234567)");
    EXPECT_FALSE(Edit("TrEdit")->isEnabled());
    EXPECT_EQ(Editor()->GetMeetingTransponder(), 1234567u);
    // Stored formulas count from 0 and the blank choice is not one of them, so 2 reads as F3.
    EXPECT_EQ(Find<QComboBox>("FormulaBox")->currentText(), "F3");

    // Copy: a new number with the shown member's personal details, lists reset.
    ArchiveScr->OnMemberChosen(2);
    ArchiveScr->OnMemberChosen(3);
    ArchiveScr->OnMemberChosen(1);
    Tool("CopyMemberBtn")->click();
    EXPECT_TRUE(Editor()->IsNewMember());
    EXPECT_EQ(Editor()->GetArchiveNo(), 5);
    // A member that has not been added has no row of its own, so the empty last row is selected.
    EXPECT_EQ(List()->Row(), List()->RowCount() - 1);
    Tool("AddMemberBtn")->click();
    ASSERT_TRUE(archive.MemberExists(5));
    const ArchiveMember& copy = archive.GetMember(5);
    EXPECT_STREQ(copy.GetName(), "Ann Lee");
    EXPECT_EQ(copy.GetAbility(), 50);
    EXPECT_EQ(copy.GetAssociationNumber(), 5150u);
    // The box shows (1234567) at the time of copying, so the number has to come from the archive
    // and not from the box.
    EXPECT_EQ(copy.GetTransponder1(), 1000001u); // the personal one, not the loan
    EXPECT_EQ(copy.GetTransponder2(), 3000003u);
    // 255 means no choice. The copied member had class 0, formula 2, car make 1 and member type 1,
    // so each of the four was really reset.
    EXPECT_EQ(copy.GetClass(), 255);
    EXPECT_EQ(copy.GetFormula(), 255);
    EXPECT_EQ(copy.GetCarMake(), 255);
    EXPECT_EQ(copy.GetMemberType(), 255);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ArchiveScreenTest, ListFollowsAddDeleteAndEsc)
{
    PrepareArchive();
    // Add: the editor empties and the empty last row is selected.
    Tool("NewMemberBtn")->click();
    EXPECT_EQ(Editor()->GetArchiveNo(), 5);
    EXPECT_FALSE(Tool("DeleteMemberBtn")->isEnabled());
    auto* classBox = Find<QComboBox>("ClassBox");
    // No activated signal is sent here, so Add must read the class from the box.
    classBox->setCurrentIndex(classBox->findData(3));
    // Ctrl+A adds the member while its name is still being typed.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Edit("NameEdit")->setFocus();
    QTest::keyClicks(Edit("NameEdit"), "eve cole");
    QTest::keyClick(Edit("NameEdit"), Qt::Key_A, Qt::ControlModifier);
    // The name had not been written when the shortcut came, so Add takes it over first and
    // capitalises it as Return would.
    EXPECT_STREQ(GetArchive().GetMember(5).GetName(), "Eve Cole");
    EXPECT_EQ(GetArchive().GetMember(5).GetClass(), 3);
    EXPECT_EQ(Editor()->GetArchiveNo(), 0);
    EXPECT_TRUE(Edit("SearchEdit")->isEnabled());
    // Seven rows are the heading, five members and the empty row. Eve is in row 5, but row 6, the
    // empty one, is selected, since the editor is ready for the next member.
    EXPECT_EQ(List()->RowCount(), 7);
    EXPECT_EQ(List()->Cell(0, 5), "Eve Cole");
    EXPECT_EQ(List()->Row(), 6);
    EXPECT_TRUE(List()->Selection().Contains(0, 6));
    EXPECT_FALSE(Tool("AddMemberBtn")->isEnabled());

    // Delete: the member of the row that took the deleted row's place is shown.
    List()->SetCurrentCell(0, 2);
    EXPECT_EQ(Editor()->GetArchiveNo(), 2);
    Tool("DeleteMemberBtn")->click();
    EXPECT_FALSE(GetArchive().MemberExists(2));
    EXPECT_EQ(Editor()->GetArchiveNo(), 3);
    EXPECT_EQ(List()->Cell(0, 2), "Cy Smith");
    EXPECT_TRUE(Boxes().empty());

    // Esc anywhere on the screen empties the editor.
    Edit("NameEdit")->setFocus();
    // The key goes to whatever has the focus, as a real key press would, and not to the screen
    // directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(Editor()->GetArchiveNo(), 0);
    EXPECT_EQ(Edit("NameEdit")->text(), "");
    EXPECT_TRUE(Tool("NewMemberBtn")->isVisible());

    // A declined duplicate leaves the new member unsaved in the editor.
    Tool("NewMemberBtn")->click();
    // This is the name and class of member 1, which brings up the question about a similar member.
    // The number is 2, free since Bob was deleted, and it must stay free after No.
    Edit("NameEdit")->setText("Ann Lee");
    classBox->setCurrentIndex(classBox->findData(0));
    m_boxes.SetNextAnswer(IDNO);
    Tool("AddMemberBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Similar member found");
    EXPECT_TRUE(Editor()->IsNewMember());
    EXPECT_EQ(Editor()->GetArchiveNo(), 2);
    EXPECT_FALSE(GetArchive().MemberExists(2));
    EXPECT_EQ(Edit("NameEdit")->text(), "Ann Lee");
    EXPECT_TRUE(Tool("AddMemberBtn")->isEnabled());
}

TEST_F(ArchiveScreenTest, MultiClearAsksAndKeepsItsDialogOpenOnNo)
{
    PrepareArchive();
    GetArchive().GetMember(2).SetMemberType(1);
    GetArchive().GetMember(2).SetCarMake(1);
    bool keptOpen = false;
    // The script runs while the click on Multi-Clear is still in progress. After No the dialog has
    // to stay open with its ticks, so that OK can be pressed again. This is noted inside the
    // script, because the showing is over when the click returns.
    m_dialogs.SetScript("ArchiveFieldClearDlg", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Clear Member Fields");
        dialog.findChild<QCheckBox*>("MemberTypesCheck")->setChecked(true);
        dialog.findChild<QCheckBox*>("AbilitiesCheck")->setChecked(true);
        auto* ok = dialog.findChild<QPushButton*>("OKBtn");
        m_boxes.SetNextAnswer(IDNO);
        ok->click();
        keptOpen = dialog.isVisible() && dialog.findChild<QCheckBox*>("MemberTypesCheck")->isChecked();
        m_boxes.SetNextAnswer(IDYES);
        ok->click();
    });
    Tool("ResetMemberFieldsBtn")->click();
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(m_dialogs.StayedOpen().empty());
    // The three boxes are the question answered with No, the same question answered with Yes, and
    // the closing report.
    ASSERT_EQ(Boxes().size(), 3u);
    EXPECT_EQ(Boxes()[0].text, "This will clear the chosen fields for ALL members.\n\nAre you sure?");
    EXPECT_EQ(Boxes()[0].caption, "Confirm");
    EXPECT_EQ(Boxes()[2].text, "Done!\n\nPlease check the member details before saving.");
    EXPECT_EQ(Boxes()[2].caption, "Success");
    EXPECT_EQ(Boxes()[2].icon, MessageBoxIcon::Information);
    // Cleared list fields become 255 and a cleared ability becomes 0. Car make was not ticked and
    // keeps its 1, so only the chosen fields are touched.
    EXPECT_EQ(GetArchive().GetMember(2).GetMemberType(), 255);
    EXPECT_EQ(GetArchive().GetMember(2).GetAbility(), 0);
    EXPECT_EQ(GetArchive().GetMember(2).GetCarMake(), 1);

    // The boxes are remembered for the next showing.
    bool remembered = false;
    m_dialogs.SetScript("ArchiveFieldClearDlg", [&](QDialog& dialog) {
        // Abilities was ticked and car makes was not at the last OK, so this tells remembered
        // ticks from a dialog that opens with all boxes set or all empty.
        remembered = dialog.findChild<QCheckBox*>("AbilitiesCheck")->isChecked() &&
                     !dialog.findChild<QCheckBox*>("CarMakesCheck")->isChecked();
        dialog.findChild<QPushButton*>("CancelBtn")->click();
    });
    ArchiveScr->ClearMemberFields();
    EXPECT_TRUE(remembered);
}

TEST_F(ArchiveScreenTest, MergePrintAndCsvExport)
{
    PrepareArchive();
    {
        // This archive lives only in the block; the screen gets its content from the saved file.
        // Its one member also has number 1, so it clashes with Ann Lee.
        Archive other;
        other.New();
        other.GetClass(0).SetName("Merged Class");
        other.GetCarMake(0).SetName("Merged Car");
        other.GetMemberType(0).SetName("Merged Type");
        other.AddMember(ArchiveMember(1, "Fay Merge", 0, 255, 10, 255, 255, 0, 0, 0), true);
        other.Save(m_folder.File("other.kar").c_str());
    }
    Drain();
    m_files.SetNextPath(m_folder.File("other.kar"));
    Tool("MergeArchiveBtn")->click();
    EXPECT_EQ(m_files.AllShown().back().request.title, "Load Archive");
    // Names at the same index are taken from the merged file. Fay Merge cannot keep number 1 and
    // comes in as number 5, which the listings below show.
    EXPECT_EQ(Find<TKVTStringGrid>("ClassesGrid")->Cell(0, 0), "Merged Class");
    EXPECT_EQ(Find<TKVTStringGrid>("CarNamesGrid")->Cell(0, 0), "Merged Car");
    EXPECT_EQ(Find<TKVTStringGrid>("MemberTypesGrid")->Cell(0, 0), "Merged Type");
    EXPECT_EQ(List()->Cell(0, 5), "Fay Merge");
    EXPECT_TRUE(Boxes().empty());

    // Print: the radio choice picks the order.
    bool wasByNumber = false;
    m_dialogs.SetScript("ArchivePrintDlg", [&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Print a member list");
        wasByNumber = dialog.findChild<QRadioButton*>("ByNumberRadio")->isChecked();
        dialog.findChild<QRadioButton*>("AlphabeticallyRadio")->setChecked(true);
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    Find<TToolListButton>("PrintMemberListBtn")->click();
    EXPECT_TRUE(wasByNumber);
    ASSERT_EQ(m_listings.size(), 1u);
    EXPECT_FALSE(m_listings[0].csv);
    EXPECT_EQ(m_listings[0].type, ePrinterOutput);
    // The order goes by surname: Lee, Merge, Ray and the two Smiths, which gives 1, 5, 4, 2, 3. By
    // first name it would have been 1 to 5, the same as by number.
    EXPECT_EQ(m_listings[0].numbers, (std::vector<uint16_t>{1, 5, 4, 2, 3}));
    m_dialogs.SetScript("ArchivePrintDlg", [&](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("ByNumberRadio")->setChecked(true);
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    ArchiveScr->PrintMemberListBtnClick();
    ASSERT_EQ(m_listings.size(), 2u);
    EXPECT_EQ(m_listings[1].numbers, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
    m_dialogs.SetScript("ArchivePrintDlg",
                        [](QDialog& dialog) { dialog.findChild<QPushButton*>("CancelBtn")->click(); });
    ArchiveScr->PrintMemberListBtnClick();
    // Cancelling the dialog hands nothing to the output, so the count stays at two.
    EXPECT_EQ(m_listings.size(), 2u);

    // CSV: the whole archive in number order to the chosen file; the dialog keeps its file.
    m_files.SetNextPath(m_folder.File("members.csv"));
    ArchiveScr->findChild<QAction*>("SaveAsCSV")->trigger();
    FileDialogRequest request = m_files.AllShown().back().request;
    EXPECT_EQ(request.title, "Save Archive as CSV");
    EXPECT_EQ(request.filters, "CSV File (*.csv)|*.csv");
    EXPECT_EQ(request.defaultSuffix, "csv");
    ASSERT_EQ(m_listings.size(), 3u);
    EXPECT_TRUE(m_listings[2].csv);
    EXPECT_EQ(m_listings[2].type, eCsvFileOutput);
    EXPECT_EQ(m_listings[2].fileName, m_folder.File("members.csv"));
    EXPECT_EQ(m_listings[2].numbers, (std::vector<uint16_t>{1, 2, 3, 4, 5}));
    // A cancelled export writes no listing, but its dialog already starts from the CSV file chosen
    // before.
    m_files.SetNextCancel();
    ArchiveScr->SaveArchiveAsCsv();
    EXPECT_EQ(m_files.AllShown().back().request.fileName, m_folder.File("members.csv"));
    EXPECT_EQ(m_listings.size(), 3u);
}

TEST_F(ArchiveScreenTest, AStateChangeFromAWorkerOnlyPosts)
{
    PrepareArchive();
    m_files.SetNextPath(m_folder.File("worker.kar"));
    // The save gives the archive a file name, so that the worker's save can run without a dialog.
    // The new class name then makes the archive modified again; otherwise the worker would have
    // nothing to save.
    ArchiveScr->SaveArchive();
    GetArchive().GetClass(7).SetName("Rally");
    Drain();
    auto* save = Find<TToolListButton>("SaveArchiveBtn");
    ASSERT_FALSE(save->IsGreyed());
    // Widgets may be touched only from the GUI thread. This thread has not pumped any events yet,
    // so the button must still be ungreyed, however far the worker has got.
    std::thread worker([] { GetArchive().SaveIfModified(); });
    EXPECT_FALSE(save->IsGreyed());
    // At least one posted item has to arrive while the worker may still be running. The Drain
    // after the join takes whatever came later, and only then must the button be grey.
    EXPECT_GE(m_gui.Pump(1), 1);
    worker.join();
    Drain();
    EXPECT_TRUE(save->IsGreyed());
}

TEST_F(ArchiveScreenTest, DetailsGridsStoreEveryKeystroke)
{
    PrepareArchive();
    auto* classes = Find<TKVTStringGrid>("ClassesGrid");
    EXPECT_EQ(classes->Cell(0, 1), "Class1");
    classes->setFocus();
    // Moving to the cell opens its editor, which takes the focus. The keys must go to that widget
    // and not to the grid.
    classes->SetCurrentCell(0, 8);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "Mini");
    // No Return is pressed and the cell is not left, so the name can only have been stored while
    // typing. The added s shows that later keys are stored as well.
    EXPECT_STREQ(GetArchive().GetClass(8).GetName(), "Mini");
    QTest::keyClicks(editor, "s");
    EXPECT_STREQ(GetArchive().GetClass(8).GetName(), "Minis");
    // Car makes keep at most 12 characters.
    ArchiveScr->Details()->CarNamesGridSetEditText(3, "A Very Long Car Make");
    EXPECT_STREQ(GetArchive().GetCarMake(3).GetName(), "A Very Long ");
}

TEST_F(ArchiveScreenTest, MemberListSortsByItsHeadingsAndMarksDeletedMembers)
{
    PrepareArchive();
    auto column = [this](int col) {
        std::vector<std::string> cells;
        // The heading in row 0 and the empty last row are left out.
        for (int row = 1; row < List()->RowCount() - 1; ++row)
            cells.push_back(List()->Cell(col, row));
        return cells;
    };
    auto* header = List()->horizontalHeader();
    // The signal takes the place of a mouse press on the heading. Names sort by surname, Lee, Ray,
    // Smith, Smith, which gives 1, 4, 2, 3; the second press turns the whole order round, the two
    // Smiths included.
    emit header->sectionPressed(0);
    EXPECT_EQ(column(2), (std::vector<std::string>{"1", "4", "2", "3"}));
    emit header->sectionPressed(0);
    EXPECT_EQ(column(2), (std::vector<std::string>{"3", "2", "4", "1"}));
    // A different heading starts in rising order again, although the names were last sorted
    // downwards. The class texts are compared because members 1 and 3 share Class0.
    emit header->sectionPressed(1);
    EXPECT_EQ(column(1), (std::vector<std::string>{"Class0", "Class0", "Class1", "Class2"}));
    emit header->sectionPressed(2);
    EXPECT_EQ(column(2), (std::vector<std::string>{"1", "2", "3", "4"}));
    // The empty row is no member and stays last after sorting.
    EXPECT_EQ(List()->Cell(0, List()->RowCount() - 1), "");

    // A row for a number the archive does not hold says so; removing it reports the empty row.
    TDriversSubScr* list = ArchiveScr->MemberList();
    // The new row goes in before the empty one, which makes it row 5.
    list->AddMemberRow(99);
    EXPECT_EQ(List()->Cell(0, 5), "???Deleted Member???");
    EXPECT_EQ(List()->Cell(1, 5), "???????????????");
    list->SelectMember(99);
    // Going back to member 1 moves the selection away, so that SetCurrentCell below is a real
    // change of row.
    ArchiveScr->OnMemberChosen(1);
    EXPECT_EQ(List()->Row(), 1);
    List()->SetCurrentCell(0, 5);
    list->RemoveMemberRow(99);
    EXPECT_EQ(List()->RowCount(), 6);
    // With its row gone the selection rests on the empty last row, which stands for no member, so
    // the editor is emptied.
    EXPECT_EQ(Editor()->GetArchiveNo(), 0);
    // SelectMember and SetCurrentCell both go to the row of 99, yet one box is expected in all.
    ASSERT_EQ(Boxes().size(), 1u); // choosing the missing member told the official
    EXPECT_EQ(Boxes()[0].text, "'99' is not an existing archive number.");
}
