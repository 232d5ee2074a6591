/*
 * Checks the results screen on two levels. The rule functions are first tested alone, as tables of
 * cases without a window: which controls are enabled, which race and round are proposed, and which
 * output call a choice leads to. The fixture then drives the real screen with its services
 * replaced by recorders, so a click ends in a list entry and not in a print job or a broadcast.
 * Positions count from 0 while the texts in the edits count from 1, and many expected values
 * depend on that difference. The last test puts the real services back and writes a page.
 */
#include "Frames/RecordScreensFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <filesystem>

#include "Forms/PrintChampTablesForm.h"
#include "Frames/ResultsFrame.h"
#include "Frames/ResultsScreenRules.h"
#include "Model/Driver.h"

TEST(ResultsScreenRulesTest, ControlRulesByType)
{
    struct Case
    {
        // The type codes are the same in all three rule tests. 0, 1 and 2 are practice, qualifying
        // and final results, 7 is the finals over several legs, 8 and 9 are the overall results of
        // practice and qualifying, and -2 is a separator line in the list.
        int type;
        bool apply, allRaces, specific;
        // Overall types force the choice to all races, since no single race applies to them. A
        // separator leaves the choice as it was.
        RaceChoice choice;
        bool race, round, checks, broadcast;
    } cases[] = {
        {0, true, true, true, RaceChoice::SpecificRace, true, true, true, true},
        {1, true, true, true, RaceChoice::SpecificRace, true, true, true, true},
        {2, true, true, true, RaceChoice::SpecificRace, true, true, true, true},
        {7, true, true, true, RaceChoice::SpecificRace, true, true, false, true},
        {8, true, false, false, RaceChoice::AllRaces, false, true, false, true},
        {9, true, false, false, RaceChoice::AllRaces, false, true, false, true},
        {-2, false, false, false, RaceChoice::Unchanged, false, false, false, false},
    };
    for (const Case& c : cases) {
        ResultsControlStates s = GetResultsControlStates(c.type);
        EXPECT_EQ(s.apply, c.apply) << c.type;
        EXPECT_EQ(s.allRaces, c.allRaces) << c.type;
        EXPECT_EQ(s.specificRace, c.specific) << c.type;
        EXPECT_EQ(s.choice, c.choice) << c.type;
        EXPECT_EQ(s.race, c.race) << c.type;
        EXPECT_EQ(s.round, c.round) << c.type;
        EXPECT_EQ(s.checks, c.checks) << c.type;
        EXPECT_EQ(s.broadcast, c.broadcast) << c.type;
    }
    // All Races switches off the race for both types, but only the multi-leg finals keep the
    // round. For a heat result it covers the rounds too.
    EXPECT_FALSE(GetRaceRoundEnabling(7, true).race);
    EXPECT_TRUE(GetRaceRoundEnabling(7, true).round);
    EXPECT_FALSE(GetRaceRoundEnabling(1, true).round);
    EXPECT_TRUE(GetRaceRoundEnabling(1, false).race);
}

TEST(ResultsScreenRulesTest, DefaultRaceAndRoundFromThePosition)
{
    // 2 practice, 3 qualifying, 2 final rounds; 5 races.
    auto at = [](uint8_t type, uint8_t race, uint8_t round) {
        // The fields are filled in a different order from the lambda's parameters: race, round and
        // then type, followed by the number of races and the rounds of each kind. Race and round
        // count from 0, so at(1, 3, 2) waits for race 4 of round 3.
        return ResultsMeetingPosition{race, round, type, 5, 2, 3, 2};
    };
    // The proposal is the race before the one being waited for: at(1, 3, 2) gives race 3 of round
    // 3. Asking for a kind not yet reached gives race 1 of round 1, and for a kind already over
    // race 1 of its last round. The finals are 3 in a position but 2 as a result type. Types 7, 8
    // and 9 propose the number of rounds of their kind, here 2, 2 and 3, wherever the meeting
    // stands.
    struct Case
    {
        int type;
        bool allRaces;
        ResultsMeetingPosition position;
        const char* race;
        const char* round;
    } cases[] = {
        // Waiting for race 1 of round 3 in qualifying: the last race of round 2.
        {1, false, at(1, 0, 2), "5", "2"},
        {1, false, at(1, 3, 2), "3", "3"},
        {1, false, at(0, 2, 1), "1", "1"},
        {1, false, at(3, 2, 0), "1", "3"},
        {1, true, at(1, 3, 2), "", ""},
        {0, false, at(0, 2, 1), "2", "2"},
        {0, false, at(1, 2, 1), "1", "2"},
        // The first race of the first round: nothing before it, race and round 1.
        {0, false, at(0, 0, 0), "5", "1"},
        {2, false, at(3, 1, 1), "1", "2"},
        {2, true, at(3, 1, 1), "", ""},
        {7, false, at(3, 2, 0), "2", "2"},
        {7, true, at(3, 2, 0), "", "2"},
        {8, true, at(1, 2, 0), "", "2"},
        {9, true, at(1, 2, 0), "", "3"},
    };
    for (const Case& c : cases) {
        RaceRoundTexts texts = GetDefaultRaceAndRound(c.type, c.allRaces, c.position);
        EXPECT_TRUE(texts.apply);
        // The race is cast to int for the message, because a uint8_t would be printed as a
        // character.
        EXPECT_EQ(texts.race, c.race) << c.type << " " << int(c.position.currentRace);
        EXPECT_EQ(texts.round, c.round) << c.type << " " << int(c.position.currentRace);
    }
    // No rounds of a kind still proposes round 1; a separator proposes nothing.
    EXPECT_EQ(GetDefaultRaceAndRound(8, true, ResultsMeetingPosition{}).round, "1");
    EXPECT_FALSE(GetDefaultRaceAndRound(-2, false, at(1, 1, 1)).apply);
    // Without any race the position gives race 1 of round 1.
    ResultsMeetingPosition empty;
    EXPECT_EQ(GetDefaultRaceAndRound(2, false, empty).race, "1");
    EXPECT_EQ(GetDefaultRaceAndRound(2, false, empty).round, "1");
}

TEST(ResultsScreenRulesTest, OutputCallsByTypeAndChoice)
{
    // Type 7 depends on the number of final rounds. With one round it gives the overall results or
    // an ordinary final; with three it gives the leg results or the overall result of one race.
    // That last case reports success although it covers a single race.
    struct Case
    {
        int type;
        bool allRaces;
        uint8_t finalRounds;
        ResultsOutputKind kind;
        bool reports;
    } cases[] = {
        {0, true, 1, ResultsOutputKind::AllPracticeHeats, true},
        {0, false, 1, ResultsOutputKind::PracticeHeat, false},
        {1, true, 1, ResultsOutputKind::AllQualifyingHeats, true},
        {1, false, 1, ResultsOutputKind::QualifyingHeat, false},
        {2, true, 1, ResultsOutputKind::AllFinals, true},
        {2, false, 1, ResultsOutputKind::Final, false},
        {7, true, 1, ResultsOutputKind::FinalOverallResults, false},
        {7, false, 1, ResultsOutputKind::Final, false},
        {7, true, 3, ResultsOutputKind::FinalLegResults, false},
        {7, false, 3, ResultsOutputKind::FinalRaceOverall, true},
        {8, true, 1, ResultsOutputKind::PracticeRoundResults, false},
        {9, false, 1, ResultsOutputKind::QualifyingRoundResults, false},
        {-2, false, 1, ResultsOutputKind::None, false},
    };
    for (const Case& c : cases) {
        // The texts "3" and "2" count from 1, so the call holds race 2 and round 1. They are
        // converted even when all races are chosen.
        ResultsOutputCall call = GetResultsOutputCall(c.type, c.allRaces, c.finalRounds, "3", "2", true, false);
        EXPECT_EQ(call.kind, c.kind) << c.type << c.allRaces;
        EXPECT_EQ(call.reportsSuccess, c.reports) << c.type << c.allRaces;
        EXPECT_EQ(call.race, 2);
        EXPECT_EQ(call.round, 1);
        EXPECT_TRUE(call.lapTimes);
    }
    // 255 means that no usable number was given, which makes 254, from the text "255", the highest
    // index that can be reached. Zero counts as unusable because there is nothing before race 1.
    EXPECT_EQ(ToZeroBasedNumber(""), 255);
    EXPECT_EQ(ToZeroBasedNumber("0"), 255);
    EXPECT_EQ(ToZeroBasedNumber("x1"), 255);
    EXPECT_EQ(ToZeroBasedNumber("256"), 255); // not wrapped round to race 1
    EXPECT_EQ(ToZeroBasedNumber("255"), 254);
}

namespace {
class ResultsScreenTest : public RecordScreensTest
{
protected:
    // The base has to run first, since it creates the window and with it ResultsScr. The meeting
    // is then started anew and filled.
    void SetUp() override
    {
        RecordScreensTest::SetUp();
        NewMeetingAndArchive();
        // Four qualifying heats of one driver each, three rounds, one final round.
        Meeting& meeting = GetMeeting();
        meeting.SetQualifyingRounds(3);
        meeting.SetFinalRounds(1);
        meeting.SetPracticeRounds(2);
        for (uint16_t m = 1; m <= 4; ++m) {
            AddMember(m, ("Driver " + std::to_string(m)).c_str(), 0);
            // The counter goes into the race argument here, so each driver has a race alone and
            // the meeting has four races. That is where the race number "4" in the defaults comes
            // from.
            meeting.AddDriver(Driver(static_cast<int16_t>(m), false, static_cast<uint8_t>(m - 1), 0, 0));
        }
        TResultsScr::Services services;
        // The recorders note the call and hand back outputResult as it stands at that moment, so a
        // test can switch to failure at any time after this.
        services.output = [this](const ResultsOutputCall& call, const OutputDestination& destination) {
            calls.push_back({call, destination.outputType, destination.fileName});
            return outputResult;
        };
        services.saveWebResults = [this](const char* index, bool classTables, bool formulaTables) {
            // The name is copied into a string, so the record does not depend on how long the
            // caller keeps its pointer.
            webSaves.push_back({index, classTables, formulaTables});
            return outputResult;
        };
        // Both of these write to one list, which makes their order visible.
        services.broadcastAllResults = [this] { steps.push_back("broadcast all"); };
        services.waitForQueue = [this] { steps.push_back("queue dialog"); };
        ResultsScr->SetServices(services);
    }

    void Show()
    {
        m_main->ResultsScreenBtnClick();
        ASSERT_EQ(m_main->CurrentScreen(), ResultsScr);
    }

    void ChooseType(const char* text)
    {
        auto* box = Find<QComboBox>(ResultsScr, "ResultTypeBox");
        int index = box->findText(text);
        ASSERT_GE(index, 0) << text;
        // setCurrentIndex alone does not emit activated, which Qt keeps for a user's choice. The
        // signal is sent by hand so that the screen applies the rules and defaults for the type.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QToolButton* Tool(const char* name) { return Find<QToolButton>(ResultsScr, name); }

    // The output call together with the parts of the destination that the tests compare.
    struct Call
    {
        ResultsOutputCall call;
        OutputType type;
        std::string fileName;
    };
    struct WebSave
    {
        std::string index;
        bool classTables;
        bool formulaTables;
    };
    std::vector<Call> calls;
    std::vector<WebSave> webSaves;
    std::vector<std::string> steps;
    // Set to false to make the recorded outputs fail.
    bool outputResult = true;
};
} // namespace

TEST_F(ResultsScreenTest, TypesControlsAndDefaults)
{
    // Set before any type is chosen, because the defaults are worked out from the meeting's
    // position.
    GetMeeting().SetPosition(eQualifyingRound, 0, 2);
    Show();
    auto* box = Find<QComboBox>(ResultsScr, "ResultTypeBox");
    QStringList types;
    for (int i = 0; i < box->count(); ++i)
        types << box->itemText(i);
    const QString separator = "------------------------------";
    // The separators are real entries and take up an index, so "Heat Result" is entry 3 and not 2.
    EXPECT_EQ(types, (QStringList{"Practice Result", "Practice (Overall)", separator, "Heat Result",
                                  "Qualifying (Overall)", separator, "Final Result", "Finals (Multi-Leg)"}));
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), box);

    auto* all = Find<QRadioButton>(ResultsScr, "AllRacesBtn");
    auto* specific = Find<QRadioButton>(ResultsScr, "SpecificRaceBtn");
    auto* race = Find<QLineEdit>(ResultsScr, "RaceEdit");
    auto* round = Find<QLineEdit>(ResultsScr, "RoundEdit");
    auto* lapTimes = Find<QCheckBox>(ResultsScr, "LapTimesCheck");
    auto* graphs = Find<QCheckBox>(ResultsScr, "GraphsCheck");

    ChooseType("Practice (Overall)");
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(all->isEnabled());
    EXPECT_FALSE(specific->isEnabled());
    EXPECT_FALSE(race->isEnabled());
    EXPECT_TRUE(round->isEnabled());
    EXPECT_FALSE(lapTimes->isEnabled());
    EXPECT_FALSE(graphs->isEnabled());
    EXPECT_EQ(race->text(), "");
    // Both practice rounds are over, so the overall result proposes the last of them, round 2.
    EXPECT_EQ(round->text(), "2");

    // Waiting for race 1 of round 3 in qualifying: the last race of round 2.
    ChooseType("Heat Result");
    EXPECT_TRUE(specific->isChecked());
    EXPECT_TRUE(all->isEnabled());
    EXPECT_TRUE(race->isEnabled());
    EXPECT_TRUE(lapTimes->isEnabled());
    // Nothing has been run in round 3 yet, so the proposal steps back past race 1 to the fourth
    // and last race of round 2.
    EXPECT_EQ(race->text(), "4");
    EXPECT_EQ(round->text(), "2");

    // A separator leaves everything as it was but Broadcast; Print then does nothing.
    box->setCurrentIndex(2);
    emit box->activated(2);
    EXPECT_FALSE(Tool("BroadcastBtn")->isEnabled());
    EXPECT_TRUE(Tool("PrintBtn")->isEnabled());
    EXPECT_EQ(race->text(), "4");
    EXPECT_TRUE(specific->isChecked());
    EXPECT_TRUE(race->isEnabled());
    // The button stays enabled, but a separator leads to no output at all: neither a call nor a
    // message.
    Tool("PrintBtn")->click();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Boxes().empty());

    // All Races for the finals over the legs keeps the round.
    ChooseType("Finals (Multi-Leg)");
    EXPECT_TRUE(Tool("BroadcastBtn")->isEnabled());
    EXPECT_FALSE(lapTimes->isEnabled());
    // A real click is used so that the screen's handler runs and clears the race. The round stays
    // at 1, because the meeting has one final round.
    all->click();
    EXPECT_FALSE(race->isEnabled());
    EXPECT_TRUE(round->isEnabled());
    EXPECT_EQ(race->text(), "");
    EXPECT_EQ(round->text(), "1");

    // Letters are not typed into the numbers.
    ChooseType("Heat Result");
    race->setFocus();
    // Selecting the text first lets the typing replace the proposed number instead of adding to
    // it.
    race->selectAll();
    QTest::keyClicks(race, "a2b");
    EXPECT_EQ(race->text(), "2");

    // The choices stay while the screen is hidden; the defaults are not filled again.
    m_main->MeetingScreenBtnClick();
    m_main->ResultsScreenBtnClick();
    EXPECT_EQ(box->currentText(), "Heat Result");
    // The proposal for this position would be "4", so the typed "2" shows that coming back does
    // not overwrite it.
    EXPECT_EQ(race->text(), "2");
}

TEST_F(ResultsScreenTest, OutputsGoWhereTheButtonsSay)
{
    // Waiting for race 3 of round 2, so race 2 of round 2 is proposed. The output call counts from
    // 0 and carries 1 and 1.
    GetMeeting().SetPosition(eQualifyingRound, 2, 1);
    Show();
    ChooseType("Heat Result");
    Find<QCheckBox>(ResultsScr, "LapTimesCheck")->setChecked(true);
    Tool("PrintBtn")->click();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call.kind, ResultsOutputKind::QualifyingHeat);
    EXPECT_EQ(calls[0].call.race, 1);
    EXPECT_EQ(calls[0].call.round, 1);
    EXPECT_TRUE(calls[0].call.lapTimes);
    EXPECT_EQ(calls[0].type, ePrinterOutput);

    Tool("BroadcastBtn")->click();
    // The same choices go out again with another destination; the button decides only where the
    // result goes.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].type, eBroadcastOutput);

    // The web folder is made when missing, so the dialog opens in it rather than offering its name.
    std::filesystem::remove_all(GetHomeFolder() + "Race Data/Web");
    GetMeeting().SetFileName(m_folder.File("Club Day.kmt").c_str());
    m_files.SetNextPath(m_folder.File("heat.htm"));
    Tool("HTMLBtn")->click();
    ASSERT_EQ(m_files.AllShown().size(), 1u);
    FileDialogRequest web = m_files.AllShown()[0].request;
    EXPECT_EQ(web.title, "Save As Web");
    EXPECT_EQ(web.filters, "Web Page (*.htm; *.html)|*.htm;*.html");
    EXPECT_EQ(web.defaultSuffix, "htm");
    EXPECT_EQ(web.initialDir, GetHomeFolder() + "Race Data/Web");
    EXPECT_TRUE(std::filesystem::is_directory(web.initialDir));
    // The offered name is the meeting's file name with its ending replaced: "Club Day.kmt" becomes
    // "Club Day.htm". The folder it was saved in is not used.
    EXPECT_EQ(web.fileName, web.initialDir + "/Club Day.htm") << "the meeting's name is offered";
    GetMeeting().SetFileName("");
    EXPECT_TRUE(web.overwritePrompt);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].type, eHtmlFileOutput);
    EXPECT_EQ(calls[2].fileName, m_folder.File("heat.htm"));

    m_files.SetNextPath(m_folder.File("heat.csv"));
    Tool("CSVButton")->click();
    // File dialogs are counted over the whole test, so the CSV one is the second, at index 1.
    FileDialogRequest csv = m_files.AllShown()[1].request;
    EXPECT_EQ(csv.title, "Save As CSV");
    EXPECT_EQ(csv.filters, "CSV (*.csv)|*.csv|BRCA (*.brca)|*.brca");
    EXPECT_EQ(csv.defaultSuffix, "csv");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].type, eCsvFileOutput);

    // A failed all-races print is reported; a cancelled dialog writes nothing.
    Find<QRadioButton>(ResultsScr, "AllRacesBtn")->click();
    outputResult = false;
    Tool("PrintBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Printing was unsuccessful.");
    m_files.SetNextCancel();
    Tool("HTMLBtn")->click();
    // Four calls from before and the failed print, which was attempted and so is recorded. The
    // cancelled dialog adds none.
    EXPECT_EQ(calls.size(), 5u);

    // Ctrl+P from the screen prints.
    outputResult = true;
    m_main->activateWindow();
    // The shortcut needs the window to be active and the focus inside it, so both are arranged
    // before the key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Find<QComboBox>(ResultsScr, "ResultTypeBox")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[5].type, ePrinterOutput);
}

TEST_F(ResultsScreenTest, SaveAllAsksForTablesOnlyWithBothKinds)
{
    Show();
    // A new championship has class tables but no formula points, so there is nothing to choose
    // between and no question comes up.
    GetChampionship().New();
    // Only class tables.
    m_files.SetNextPath(m_folder.File("index.htm"));
    Tool("SaveAllHtmlBtn")->click();
    EXPECT_EQ(m_files.AllShown()[0].request.title, "Enter Index File Name");
    EXPECT_TRUE(m_dialogs.Shown().empty());
    ASSERT_EQ(webSaves.size(), 1u);
    EXPECT_TRUE(webSaves[0].classTables);
    EXPECT_FALSE(webSaves[0].formulaTables);

    // Both kinds: the choice decides; a cancel saves nothing.
    GetChampionship().SetFormulaPointsForWinner(0, 0, 50);
    m_dialogs.SetScript("PrintChampTablesDlg", [](QDialog& dialog) {
        dialog.findChild<QRadioButton*>("FormulaTablesRadio")->setChecked(true);
        dialog.findChild<QPushButton*>("OKBtn")->click();
    });
    m_files.SetNextPath(m_folder.File("index.htm"));
    Tool("SaveAllHtmlBtn")->click();
    EXPECT_EQ(m_dialogs.Shown(), std::vector<std::string>{"PrintChampTablesDlg"});
    EXPECT_TRUE(Boxes().empty()) << Boxes()[0].text;
    ASSERT_EQ(webSaves.size(), 2u);
    EXPECT_FALSE(webSaves[1].classTables);
    EXPECT_TRUE(webSaves[1].formulaTables);
    m_dialogs.SetScript("PrintChampTablesDlg",
                        [](QDialog& dialog) { dialog.findChild<QPushButton*>("CancelBtn")->click(); });
    // A path is still waiting, so it can only be the cancelled choice that stops the save.
    m_files.SetNextPath(m_folder.File("index.htm"));
    Tool("SaveAllHtmlBtn")->click();
    EXPECT_EQ(webSaves.size(), 2u);

    // A failed export is reported.
    GetChampionship().Clear(false);
    outputResult = false;
    m_files.SetNextPath(m_folder.File("index.htm"));
    Tool("SaveAllHtmlBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Printing was unsuccessful.");
    EXPECT_EQ(Boxes()[0].caption, "Error");
}

TEST_F(ResultsScreenTest, BroadcastAllEndsInTheQueueDialogAndShowsFailures)
{
    Show();
    Tool("BroadcastAllBtn")->click();
    // The queue dialog must come after the broadcast has been started, as it waits for what was
    // queued.
    EXPECT_EQ(steps, (std::vector<std::string>{"broadcast all", "queue dialog"}));
    // GetServices gives access to the services in use, so this one can be replaced while the
    // others keep recording.
    ResultsScr->GetServices().broadcastAllResults = [] { throw VantorException("Meeting is not being Broadcast"); };
    Tool("BroadcastAllBtn")->click();
    ASSERT_EQ(Boxes().size(), 1u);
    // Still the two steps of the first click: after the exception the queue dialog is not opened,
    // and the message appears in a box instead of escaping from the click.
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(ResultsScreenTest, TheRealExportWritesTheHeatPage)
{
    // Through the meeting's own publishing: a heat without results is still a page.
    ResultsScr->SetServices(TResultsScr(nullptr).GetServices());
    // Waiting for race 2 of round 1, so the heat proposed for the page is race 1 of round 1.
    GetMeeting().SetPosition(eQualifyingRound, 1, 0);
    Show();
    ChooseType("Heat Result");
    m_files.SetNextPath(m_folder.File("heat.htm"));
    Tool("HTMLBtn")->click();
    // The text is read only when there is a box, because indexing an empty list would be invalid.
    EXPECT_TRUE(Boxes().empty()) << (Boxes().empty() ? "" : Boxes()[0].text);
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("heat.htm")));
}
