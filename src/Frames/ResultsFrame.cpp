/*
 * Lets the user choose a kind of result, a race and a round, and sends the choice to the printer,
 * a broadcast, a web page or a CSV file. The selected type drives the screen: rule functions turn
 * it into control states, default texts and finally a ResultsOutputCall, which OutputSelection
 * hands to the output service. Save All and Broadcast All skip that selection and cover the whole
 * meeting. The services are held as callables in m_services, filled in by the constructor and
 * tested before use. The toolbar works only between ActivateScreen and DeactivateScreen.
 */
#include "Frames/ResultsFrame.h"

#include "Championship/Championship.h"
#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Forms/PrintChampTablesForm.h"
#include "Forms/VantorQueueProgressForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Foundation/OutputDestination.h"
#include "Foundation/Region.h"
#include "Frames/DocumentChoosers.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Platform/DataFolder.h"
#include "ResultsOutput/MeetingPublisher.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

TResultsScr* ResultsScr = nullptr;

namespace {
constexpr uint8_t cPrintingFailedCode = 47;
const char* const cSeparator = "------------------------------";

// The pointer is tested before it is used, so a missing thread object fails the check instead of
// crashing. The line reported is the one in this helper, whichever method called it. The callers
// ignore the result and carry on.
bool AssertGuiThread()
{
    return AssertCheck(pVisualThread && pVisualThread->AmOnVisualThread(),
                       "pVisualThread && pVisualThread->AmOnVisualThread()", "Frames\\ResultsFrame", __LINE__, "");
}

// Translates one call into the matching publisher method. Some of those methods report success and
// their answer is passed on; the others return nothing and count as successful unless an exception
// leaves them. OutputSelection decides whether a false answer matters.
bool RunOnPublisher(const ResultsOutputCall& call, const OutputDestination& destination)
{
    MeetingPublisher& publisher = GetMeetingPublisher();
    switch (call.kind) {
    case ResultsOutputKind::AllPracticeHeats:
        return publisher.OutputAllPracticeHeats(destination, call.lapTimes);
    case ResultsOutputKind::PracticeHeat:
        publisher.OutputPracticeHeat(destination, call.race, call.round, call.lapTimes);
        return true;
    case ResultsOutputKind::AllQualifyingHeats:
        return publisher.OutputAllQualifyingHeats(destination, call.lapTimes, call.graphs);
    case ResultsOutputKind::QualifyingHeat:
        publisher.OutputQualifyingHeat(destination, call.race, call.round, call.lapTimes, call.graphs);
        return true;
    case ResultsOutputKind::AllFinals:
        return publisher.OutputAllFinals(destination, call.lapTimes, call.graphs);
    case ResultsOutputKind::Final:
        publisher.OutputFinal(destination, call.race, call.round, call.lapTimes, call.graphs);
        return true;
    case ResultsOutputKind::FinalOverallResults:
        publisher.OutputFinalOverallResults(destination);
        return true;
    case ResultsOutputKind::FinalLegResults:
        publisher.OutputFinalLegResults(destination, call.round);
        return true;
    case ResultsOutputKind::FinalRaceOverall:
        return publisher.OutputFinalRaceOverall(destination, call.race, call.round);
    case ResultsOutputKind::PracticeRoundResults:
        publisher.OutputPracticeRoundResults(destination, call.round);
        return true;
    case ResultsOutputKind::QualifyingRoundResults:
        publisher.OutputQualifyingRoundResults(destination, call.round);
        return true;
    // Nothing to write is not a failure, so it falls through to true.
    case ResultsOutputKind::None:
        break;
    }
    return true;
}
} // namespace

TResultsScr::TResultsScr(QWidget* owner) : TKVTBaseScr(owner)
{
    setObjectName("ResultsScr");
    // The default services go to the meeting's publisher, which is fetched at each call and not
    // kept.
    m_services.output = RunOnPublisher;
    m_services.saveWebResults = [](const char* index, bool classTables, bool formulaTables) {
        return GetMeetingPublisher().SaveWebResults(index, classTables, formulaTables);
    };
    m_services.broadcastAllResults = [] { GetMeetingPublisher().BroadcastAllResults(); };
    m_services.waitForQueue = [] {
        // The progress dialog may not exist, and then there is no waiting.
        if (VantorQueueProgressDlg)
            VantorQueueProgressDlg->WaitForQueue();
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The Broadcast tool also hands its button back through m_broadcastBtn, because
    // ApplyControlRules switches it by result type. The other tools follow the toolbar as a whole.
    ToolBarRow row(this, {.minimumWidth = 80, .image = QColor(130, 90, 180)});
    m_toolBar = row.GetWidget();
    row.AddTools({
        Tool("PrintBtn", "&Print", "Prints the selected results", [this] { PrintBtnClick(); }),
        Tool(
            "BroadcastBtn", "Broadcast", "Broadcasts the selected results to Vantor", [this] { BroadcastBtnClick(); },
            &m_broadcastBtn),
        Tool("BroadcastAllBtn", "Broadcast All", "Broadcasts the entire meeting to Vantor",
             [this] { BroadcastAllBtnClick(); }),
        ToolSeparator(),
        Tool("HTMLBtn", "Save as &Web", "Saves the selected results as HTML", [this] { HTMLBtnClick(); }),
        Tool("SaveAllHtmlBtn", "Save All", "Saves all results with an index file", [this] { SaveAllHtmlBtnClick(); }),
        Tool("CSVButton", "Save as CSV", "Saves the selected results as a CSV file", [this] { CSVButtonClick(); }),
    });
    outer->addWidget(m_toolBar);

    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);
    auto* panel = new QFrame(this);
    panel->setObjectName("LeftPanel");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedWidth(ScaleX(240));
    auto* layout = new QGridLayout(panel);
    auto* resultsLabel = new QLabel("Results:", panel);
    resultsLabel->setObjectName("ResultsLabel");
    m_resultTypeBox = new QComboBox(panel);
    m_resultTypeBox->setObjectName("ResultTypeBox");
    m_allRacesBtn = new QRadioButton("All Races", panel);
    m_allRacesBtn->setObjectName("AllRacesBtn");
    m_specificRaceBtn = new QRadioButton("Specific Race:", panel);
    m_specificRaceBtn->setObjectName("SpecificRaceBtn");
    // Gives the pair of radio buttons a definite state before any rule has run.
    m_specificRaceBtn->setChecked(true);
    m_raceLabel = new QLabel("Race:", panel);
    m_raceLabel->setObjectName("RaceLabel");
    m_roundLabel = new QLabel("Round:", panel);
    m_roundLabel->setObjectName("RoundLabel");
    m_raceEdit = new QLineEdit(panel);
    m_raceEdit->setObjectName("RaceEdit");
    m_roundEdit = new QLineEdit(panel);
    m_roundEdit->setObjectName("RoundEdit");
    for (QLineEdit* edit : {m_raceEdit, m_roundEdit}) {
        // Three characters at most, with the keys filtered to numeric ones; the text is turned
        // into numbers only when an output is requested.
        edit->setMaxLength(3);
        edit->setMaximumWidth(50);
        SetNumericKeyFilter(edit);
    }
    m_lapTimesCheck = new QCheckBox("Print Lap Times", panel);
    m_lapTimesCheck->setObjectName("LapTimesCheck");
    m_graphsCheck = new QCheckBox("Print Graphs", panel);
    m_graphsCheck->setObjectName("GraphsCheck");
    layout->addWidget(resultsLabel, 0, 0, 1, 2);
    layout->addWidget(m_resultTypeBox, 1, 0, 1, 2);
    layout->addWidget(m_allRacesBtn, 2, 0, 1, 2);
    layout->addWidget(m_specificRaceBtn, 3, 0, 1, 2);
    layout->addWidget(m_raceLabel, 4, 0);
    layout->addWidget(m_roundLabel, 4, 1);
    layout->addWidget(m_raceEdit, 5, 0);
    layout->addWidget(m_roundEdit, 5, 1);
    layout->addWidget(m_lapTimesCheck, 6, 0, 1, 2);
    layout->addWidget(m_graphsCheck, 7, 0, 1, 2);
    layout->setRowStretch(8, 1);
    body->addWidget(panel);
    body->addStretch(1);

    // The screen's own menu is never shown: it carries the keys while the focus is in the screen.
    AddScreenShortcuts(this, {
                                 {"PrintMenuItem", "&Print", "Ctrl+P", [this] { PrintBtnClick(); }},
                                 {"SaveAsWebMenuItem", "Save As &Web", "Ctrl+W", [this] { HTMLBtnClick(); }},
                             });

    // activated comes only from a choice by the user, not from setCurrentIndex, so ActivateScreen
    // has to apply the rules itself the first time. In the same way clicked does not follow
    // setChecked, so ApplyControlRules can set the radio buttons without running their handlers.
    connect(m_resultTypeBox, &QComboBox::activated, this, [this] { Guarded([this] { ResultTypeBoxChange(); }); });
    connect(m_allRacesBtn, &QRadioButton::clicked, this, [this] { Guarded([this] { AllRacesBtnClick(); }); });
    connect(m_specificRaceBtn, &QRadioButton::clicked, this, [this] { Guarded([this] { SpecificRaceBtnClick(); }); });
    // Stays off until ActivateScreen, which fills the type list the tools depend on.
    m_toolBar->setEnabled(false);
}

// Builds the list again at each activation, so the regional words for finals are fetched anew. The
// entries keep the same order, which is why the old index still means the same type afterwards.
void TResultsScr::FillResultTypes()
{
    // Clearing and refilling move the current index; the blocker keeps those passing changes from
    // being signalled.
    QSignalBlocker blocker(m_resultTypeBox);
    int index = m_resultTypeBox->currentIndex();
    m_resultTypeBox->clear();
    m_resultTypeBox->addItem("Practice Result", eResultsPracticeHeat);
    m_resultTypeBox->addItem("Practice (Overall)", eResultsPracticeOverall);
    // Separators are ordinary entries that can be selected, and both carry the same type. The
    // rules and OutputSelection therefore have to cope with that type.
    m_resultTypeBox->addItem(cSeparator, eResultsSeparator);
    m_resultTypeBox->addItem("Heat Result", eResultsQualifyingHeat);
    m_resultTypeBox->addItem("Qualifying (Overall)", eResultsQualifyingOverall);
    m_resultTypeBox->addItem(cSeparator, eResultsSeparator);
    m_resultTypeBox->addItem(FromWindows1252(std::string(Region::GetString(eRegionFinal)) + " Result"), eResultsFinal);
    m_resultTypeBox->addItem(FromWindows1252(std::string(Region::GetString(eRegionFinals)) + " (Multi-Leg)"),
                             eResultsFinalsMultiLeg);
    // On the first filling this is -1, which undoes Qt's own selection of the first added entry;
    // ActivateScreen then selects entry 0.
    m_resultTypeBox->setCurrentIndex(index);
}

int TResultsScr::SelectedType() const
{
    // With no entry selected the answer is the separator, so callers need only one case for
    // "nothing chosen".
    if (m_resultTypeBox->currentIndex() < 0)
        return eResultsSeparator;
    return m_resultTypeBox->currentData().toInt();
}

void TResultsScr::ActivateScreen()
{
    AssertGuiThread();
    FillResultTypes();
    m_toolBar->setEnabled(true);
    // The defaults are set on the first visit only. Later visits keep the type, race and round the
    // user left behind.
    if (!m_shownBefore) {
        m_resultTypeBox->setCurrentIndex(0);
        // The rules come before the defaults, because they may switch between all races and a
        // specific race, and the default texts depend on that choice.
        ApplyControlRules();
        FillDefaultRaceAndRound();
        m_shownBefore = true;
    }
    if (isVisible() && m_resultTypeBox->isEnabled())
        FocusControl(m_resultTypeBox);
}

void TResultsScr::DeactivateScreen()
{
    AssertGuiThread();
    m_toolBar->setEnabled(false);
}

// Runs when the user picks an entry, in the same order as the first activation: rules first, then
// default texts.
void TResultsScr::ResultTypeBoxChange()
{
    AssertGuiThread();
    ApplyControlRules();
    FillDefaultRaceAndRound();
}

void TResultsScr::SetEditEnabled(QLineEdit* edit, QLabel* label, bool enabled)
{
    if (enabled)
        EnableControl(edit);
    else
        DisableControl(edit);
    label->setEnabled(enabled);
}

void TResultsScr::ApplyControlRules()
{
    ResultsControlStates states = GetResultsControlStates(SelectedType());
    // Set even when the remaining states do not apply, so Broadcast follows each selection.
    m_broadcastBtn->setEnabled(states.broadcast);
    // Without apply the other controls stay as the previous type left them.
    if (!states.apply)
        return;
    m_allRacesBtn->setEnabled(states.allRaces);
    m_specificRaceBtn->setEnabled(states.specificRace);
    // Any other choice value leaves the radio buttons as the user set them.
    if (states.choice == RaceChoice::AllRaces)
        m_allRacesBtn->setChecked(true);
    else if (states.choice == RaceChoice::SpecificRace)
        m_specificRaceBtn->setChecked(true);
    SetEditEnabled(m_raceEdit, m_raceLabel, states.race);
    SetEditEnabled(m_roundEdit, m_roundLabel, states.round);
    m_lapTimesCheck->setEnabled(states.checks);
    m_graphsCheck->setEnabled(states.checks);
}

// Collects the meeting's current position and round counts and lets GetDefaultRaceAndRound work
// out the texts. It reads the radio button, so that must be settled before the call. What the user
// typed is overwritten whenever the answer applies.
void TResultsScr::FillDefaultRaceAndRound()
{
    const Meeting& meeting = GetMeeting();
    ResultsMeetingPosition position;
    position.currentRace = meeting.GetCurrentRaceNo();
    position.currentRound = meeting.GetCurrentRound();
    position.currentRoundType = meeting.GetCurrentRoundType();
    position.noOfRaces = meeting.GetNoOfRaces();
    position.practiceRounds = meeting.GetPracticeRounds();
    position.qualifyingRounds = meeting.GetQualifyingRounds();
    position.finalRounds = meeting.GetFinalRounds();
    RaceRoundTexts texts = GetDefaultRaceAndRound(SelectedType(), m_allRacesBtn->isChecked(), position);
    if (!texts.apply)
        return;
    m_raceEdit->setText(QString::fromStdString(texts.race));
    m_roundEdit->setText(QString::fromStdString(texts.round));
}

// Qt has already checked the button when clicked arrives, so FillDefaultRaceAndRound sees the new
// choice. Only the race and round boxes are adjusted; the other controls depend on the type alone.
void TResultsScr::AllRacesBtnClick()
{
    AssertGuiThread();
    RaceRoundEnabling enabling = GetRaceRoundEnabling(SelectedType(), true);
    SetEditEnabled(m_raceEdit, m_raceLabel, enabling.race);
    SetEditEnabled(m_roundEdit, m_roundLabel, enabling.round);
    FillDefaultRaceAndRound();
}

// The counterpart of AllRacesBtnClick, asking for the enabling of a single race.
void TResultsScr::SpecificRaceBtnClick()
{
    AssertGuiThread();
    RaceRoundEnabling enabling = GetRaceRoundEnabling(SelectedType(), false);
    SetEditEnabled(m_raceEdit, m_raceLabel, enabling.race);
    SetEditEnabled(m_roundEdit, m_roundLabel, enabling.round);
    FillDefaultRaceAndRound();
}

// The common end of the print, broadcast, web and CSV buttons. It gathers the screen's choices
// into one call, runs it for the given destination and shows any failure to the user, so the
// button handlers need no error handling for the output itself.
void TResultsScr::OutputSelection(const OutputDestination& destination)
{
    AssertGuiThread();
    // The boxes are passed on as text, so reading the race and round numbers is left to
    // GetResultsOutputCall, together with the choice of output kind.
    ResultsOutputCall call = GetResultsOutputCall(
        SelectedType(), m_allRacesBtn->isChecked(), GetMeeting().GetFinalRounds(), ToWindows1252(m_raceEdit->text()),
        ToWindows1252(m_roundEdit->text()), m_lapTimesCheck->isChecked(), m_graphsCheck->isChecked());
    // A separator selects nothing: nothing is written and nothing reported.
    if (call.kind == ResultsOutputKind::None || !m_services.output)
        return;
    try {
        // A false answer counts as an error only for calls marked as reporting success. Throwing
        // here sends it through the same message path as the errors raised by the output itself.
        if (!m_services.output(call, destination) && call.reportsSuccess)
            throw KVTException(cPrintingFailedCode);
    } catch (KVTException& e) {
        e.Show();
    }
}

void TResultsScr::PrintBtnClick()
{
    OutputSelection(OutputDestination(ePrinterOutput, "", 1));
}

void TResultsScr::BroadcastBtnClick()
{
    OutputSelection(OutputDestination(eBroadcastOutput, "", 1));
}

void TResultsScr::HTMLBtnClick()
{
    AssertGuiThread();
    // No path means the user gave no file, and nothing is written. The path lives until the end of
    // this statement, so the character pointer inside the destination stays valid throughout the
    // output.
    if (auto path = AskOutputFile("Save As Web", cWebPageFilters, "htm", Settings::Get().GetWebFolder(),
                                  DocumentBaseName(GetMeeting().GetFileName())))
        OutputSelection(OutputDestination(eHtmlFileOutput, path->c_str(), 1));
}

void TResultsScr::CSVButtonClick()
{
    AssertGuiThread();
    // Both file filters lead to the same CSV destination; only the path tells them apart.
    if (auto path = AskOutputFile("Save As CSV", "CSV (*.csv)|*.csv|BRCA (*.brca)|*.brca", "csv",
                                  Settings::Get().GetWebFolder(), DocumentBaseName(GetMeeting().GetFileName())))
        OutputSelection(OutputDestination(eCsvFileOutput, path->c_str(), 1));
}

// Saves the whole meeting as web pages with an index file. The file name is asked first, then the
// championship tables to include; giving up at either question writes nothing.
void TResultsScr::SaveAllHtmlBtnClick()
{
    AssertGuiThread();
    auto path = AskOutputFile("Enter Index File Name", cWebPageFilters, "htm", Settings::Get().GetWebFolder(),
                              DocumentBaseName(GetMeeting().GetFileName()));
    if (!path)
        return;
    try {
        bool classTables = false;
        bool formulaTables = false;
        Championship& championship = GetChampionship();
        // Without a loaded championship both flags stay false and no tables are requested.
        if (championship.IsLoaded()) {
            classTables = championship.HasClassTables();
            formulaTables = championship.HasFormulaTables();
        }
        // The question is put only when there are both kinds of table to choose from. With class
        // tables alone, for example, they are included without asking.
        if (classTables && formulaTables) {
            TPrintChampTablesDlg& dialog = PROGRAM_DIALOG(PrintChampTablesDlg);
            ExecModal(dialog);
            // Returning here also drops the file name already given, so no index is written.
            if (!dialog.IsOk())
                return;
            classTables = dialog.IncludeClassTables();
            formulaTables = dialog.IncludeFormulaTables();
        }
        // If the service is not set this does nothing. A false answer becomes the same error as a
        // failed single output.
        if (m_services.saveWebResults && !m_services.saveWebResults(path->c_str(), classTables, formulaTables))
            throw KVTException(cPrintingFailedCode);
    } catch (KVTException& e) {
        e.Show();
    }
}

// Broadcasts the entire meeting and then waits for the queue. An exception from the broadcast
// skips the waiting and is shown to the user.
void TResultsScr::BroadcastAllBtnClick()
{
    AssertGuiThread();
    try {
        if (m_services.broadcastAllResults)
            m_services.broadcastAllResults();
        if (m_services.waitForQueue)
            m_services.waitForQueue();
    } catch (KVTException& e) {
        e.Show();
    }
}
