/*
 * Builds the tabs of the settings screen and ties their controls to the program's settings. Most
 * controls write as soon as the user clicks, picks or types, with no step to confirm; a few text
 * fields wait until the user leaves them. Many checks and number boxes are also stored in m_checks
 * and m_numberBoxes beside a function that reads their setting, so that control and stored value
 * can be matched up later. The builders fill in the member pointers, so they must run before
 * anything uses a control, and the Printing sheet must be built before the General sheet.
 */
#include "Frames/SettingsFrame.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/LoanTransponderForm.h"
#include "Forms/TestAMBForm.h"
#include "Foundation/Fibre.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"
#include "Frames/MainWindowServices.h"
#include "Frames/SettingsRules.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/OutputServices.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "PersonalBests/PersonalBestManager.h"
#include "Platform/FileDialogService.h"
#include "Platform/MessageBoxService.h"
#include "Platform/PrinterInfo.h"
#include "Timing/AudioOut.h"
#include "Timing/HeatBoard.h"
#include "Timing/LightsControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstring>

#include "Frames/SettingsFrameShared.h"

// Starts as null, and the constructors below do not set it.
TSettingsScr* SettingsScr = nullptr;

void TPortComboBox::showPopup()
{
    // The hook must run before the base class opens the list, so that the list the user sees
    // already holds the refreshed ports. It is optional: without one this is a plain combo box.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

TSettingsScr::TSettingsScr(QWidget* owner) : TSettingsScr(owner, Dependencies{})
{
}

TSettingsScr::TSettingsScr(QWidget* owner, const Dependencies& dependencies) : TKVTBaseScr(owner), m_deps(dependencies)
{
    setObjectName("SettingsScr");
    auto* layout = new QVBoxLayout(this);
    m_tabs = Named<QTabWidget>(this, "PageControl");
    layout->addWidget(m_tabs);
    BuildLapCountingSheet(m_tabs);
    // Must come before BuildGeneralSheet, which fills in the first halves of the pairs that this
    // sheet creates in m_memberPrintPairs.
    BuildPrintingSheet(m_tabs);
    BuildLiveResultsSheet(m_tabs);
    BuildWebCsvSheet(m_tabs);
    BuildAudioSheet(m_tabs);
    BuildDisplaysSheet(m_tabs);
    BuildGeneralSheet(m_tabs);
    BuildTracksSheet(m_tabs);
    m_decoderErrorLabel->clear();
    m_tabs->setCurrentIndex(0);
}

// A controller handed in through Dependencies wins over the shared one. The choice is made at each
// call, so with one handed in, this method never touches the shared instance. Board() and Lights()
// follow the same rule.
TimingHardwareController& TSettingsScr::Hardware() const
{
    return m_deps.hardware ? *m_deps.hardware : TimingHardwareController::Get();
}

HeatBoard& TSettingsScr::Board() const
{
    return m_deps.heatBoard ? *m_deps.heatBoard : HeatBoard::Get();
}

LightsControl& TSettingsScr::Lights() const
{
    return m_deps.lights ? *m_deps.lights : LightsControl::Get();
}

// Makes a check whose clicks go straight to write as 1 or 0. It neither loads the stored value nor
// adds the check to m_checks; a caller who wants the value read back has to register the check
// with a reader.
QCheckBox* TSettingsScr::AddCheck(QWidget* parent, const char* name, const char* caption,
                                  std::function<void(uint8_t)> write)
{
    auto* check = Named<QCheckBox>(parent, name, caption);
    // Qt sends clicked for the user's action but not for setChecked, so showing a stored value
    // does not write it back. The function is captured by copy because the handler outlives this
    // call.
    connect(check, &QCheckBox::clicked, this, [this, check, write] {
        Guarded([&] { write(check->isChecked() ? 1 : 0); });
        // Follows the write, so the settings have been offered the new value first. It runs for
        // each check made by this helper, whichever sheet it is on, as the helper cannot tell
        // whether the check is a member field.
        ApplyMemberFieldRule();
    });
    Add(parent, check);
    return check;
}

// Makes a box for whole numbers only. As with AddCheck, the stored value is not loaded here, and
// the caller registers the reader in m_numberBoxes.
QLineEdit* TSettingsScr::AddNumberBox(QWidget* parent, const char* name, std::function<void(int64_t)> write)
{
    auto* box = Named<QLineEdit>(parent, name);
    SetNumericKeyFilter(box);
    box->setMaximumWidth(60);
    // Qt sends textEdited for typing but not for setText, so loading a value does not store it
    // again. Each keystroke writes: typing "12" offers 1 first and then 12, so a setter must cope
    // with the values passed on the way.
    connect(box, &QLineEdit::textEdited, this,
            [write](const QString& text) { Guarded([&] { write(ParseWholeNumber(text.toStdString())); }); });
    return box;
}

void TSettingsScr::BuildLapCountingSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "LapCountingSheet");
    tabs->addTab(sheet, "Lap Counting");
    auto* layout = new QVBoxLayout(sheet);
    auto* decoder = Named<QGroupBox>(sheet, "DecoderGroup", "Decoder");
    auto* grid = new QGridLayout(decoder);
    grid->addWidget(AddLabel(decoder, "LapCounterTypeLabel", "Decoder:"), 0, 0);
    m_lapCounterTypeBox = Named<QComboBox>(decoder, "LapCounterTypeBox");
    m_lapCounterTypeBox->addItems({"None", "AMB System 20", "AMBrc & IRace", "AMBrc3 & rc4", "Vostok"});
    grid->addWidget(m_lapCounterTypeBox, 0, 1);
    m_portLabel = AddLabel(decoder, "PortLabel", "Port:");
    grid->addWidget(m_portLabel, 1, 0);
    m_portBox = Named<TPortComboBox>(decoder, "PortBox");
    FillPortCombo(m_portBox, false);
    // The ports are listed once while building and again at each opening of the list, so a port
    // that turns up later can be chosen without rebuilding the screen.
    m_portBox->OnDropDown = [this] { RefreshPortCombo(m_portBox); };
    grid->addWidget(m_portBox, 1, 1);
    m_ipAddressLabel = AddLabel(decoder, "IpAddressLabel", "IP Address:");
    grid->addWidget(m_ipAddressLabel, 2, 0);
    m_ipAddressBox = Named<QLineEdit>(decoder, "IpAddressBox");
    // Fifteen characters hold the longest dotted IPv4 address, such as 255.255.255.255.
    m_ipAddressBox->setMaxLength(15);
    grid->addWidget(m_ipAddressBox, 2, 1);
    layout->addWidget(decoder);
    // Qt sends activated only when the user picks an entry, so selecting the stored one from code
    // does not run the change handlers.
    connect(m_lapCounterTypeBox, &QComboBox::activated, this, [this] { LapCounterTypeBoxChange(); });
    connect(m_portBox, &QComboBox::activated, this, [this] { PortBoxChange(); });
    // Runs at each keystroke, so unfinished addresses such as "192.1" reach the setting too. The
    // converted text lasts only until the call ends, so the setter must not hold on to the
    // pointer.
    connect(m_ipAddressBox, &QLineEdit::textEdited, this, [](const QString& text) {
        Guarded([&] { Settings::Get().SetLapCounterIpAddress(ToWindows1252(text).c_str()); });
    });

    auto* general = AddGroup(sheet, "LapCountingGeneralGroup", "General");
    // This check and the loop check below are kept in members of their own and are not registered
    // in m_checks here, so a pass over m_checks alone does not bring their stored values to the
    // screen.
    m_multipleTranspondersCheck =
        AddCheck(general, "AllowMultipleTranspondersCheck", "Allow multiple transponders per car",
                 [](uint8_t on) { Settings::Get().SetAllowMultipleTranspondersPerCar(on); });
    m_multipleTranspondersNote = AddLabel(general, "AllowMultipleTranspondersNote", "(for Team Endurance racing)");
    Add(general, m_multipleTranspondersNote);
    m_loopInMidGridCheck = AddCheck(general, "LoopInMidGridCheck", "Enable 'Loop in Middle of Grid' detection",
                                    [](uint8_t on) { Settings::Get().SetEnableLoopInMidGrid(on); });
    layout->addWidget(general);

    auto* buttons = new QHBoxLayout();
    m_testAmbBtn = Named<QPushButton>(sheet, "TestAMBBtn", "Test Transponders");
    m_testAmbBtn->setToolTip("Allows transponders to be tested");
    m_loanBtn = Named<QPushButton>(sheet, "EditLoanTranspondersBtn", "Edit Loan Transponders");
    m_loanBtn->setToolTip("Allows loan transponders to be added and edited");
    buttons->addWidget(m_testAmbBtn);
    buttons->addWidget(m_loanBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_testAmbBtn, &QPushButton::clicked, this, [this] { Guarded([this] { TestAMBBtnClick(); }); });
    connect(m_loanBtn, &QPushButton::clicked, this, [this] { Guarded([this] { EditLoanTranspondersBtnClick(); }); });

    m_decoderErrorLabel = AddLabel(sheet, "DecoderErrorLabel", "");
    // A widget's font can only be read in place, so a copy is changed and then set back. This
    // keeps the family and size and alters just the weight.
    QFont bold = m_decoderErrorLabel->font();
    bold.setBold(true);
    m_decoderErrorLabel->setFont(bold);
    m_decoderErrorLabel->setStyleSheet("color: red;");
    m_decoderErrorLabel->setAlignment(Qt::AlignCenter);
    // Without wrapping, a long message would raise the label's minimum width and push the whole
    // window wider.
    m_decoderErrorLabel->setWordWrap(true);
    layout->addWidget(m_decoderErrorLabel);
    // The stretch takes up the spare height, so the groups stay together at the top when the
    // window grows.
    layout->addStretch(1);
}

void TSettingsScr::BuildPrintingSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "PrintingSheet");
    tabs->addTab(sheet, "Printing");
    auto* layout = new QGridLayout(sheet);
    auto* printer = AddGroup(sheet, "PrinterGroup", "Printer");
    m_printerBox = Named<QComboBox>(printer, "PrinterNameBox");
    Add(printer, m_printerBox);
    connect(m_printerBox, &QComboBox::activated, this, [this] { Guarded([this] { PrinterBoxChange(); }); });
    layout->addWidget(printer, 0, 0, 1, 2);

    // The handlers and readers below keep this pointer for as long as the screen lives, so the
    // settings object must not be replaced by another one in the meantime.
    Settings* s = &Settings::Get();
    auto* fields = AddGroup(sheet, "PrintFieldsGroup", "Print Fields");
    // Registers a check with the function that reads its setting, and hands the check back so that
    // the call can be wrapped round AddCheck and still be assigned.
    auto track = [this](QCheckBox* check, std::function<uint8_t()> read) {
        m_checks.emplace_back(check, std::move(read));
        return check;
    };
    // The writer given to AddCheck and the reader given to track must name the same setting, or
    // the check would show one setting and change another. The same holds for each pair below.
    track(AddCheck(fields, "PrintArchiveNumbersCheck", "Archive Numbers",
                   [s](uint8_t v) { s->SetPrintArchiveNumbers(v); }),
          [s] { return s->GetPrintArchiveNumbers(); });
    QCheckBox* printMemberTypes =
        track(AddCheck(fields, "PrintMemberTypesCheck", "Member Types", [s](uint8_t v) { s->SetPrintMemberTypes(v); }),
              [s] { return s->GetPrintMemberTypes(); });
    QCheckBox* printFormulas =
        track(AddCheck(fields, "PrintFormulasCheck", "Formulas", [s](uint8_t v) { s->SetPrintFormulas(v); }),
              [s] { return s->GetPrintFormulas(); });
    QCheckBox* printCarMakes =
        track(AddCheck(fields, "PrintCarMakesCheck", "Car Makes", [s](uint8_t v) { s->SetPrintCarMakes(v); }),
              [s] { return s->GetPrintCarMakes(); });
    m_printAssociationCheck = track(AddCheck(fields, "PrintAssociationNumbersCheck", "BRCA Numbers",
                                             [s](uint8_t v) { s->SetPrintAssociationNumbers(v); }),
                                    [s] { return s->GetPrintAssociationNumbers(); });
    QCheckBox* printPaid = track(AddCheck(fields, "PrintPaidCheck", "Paid", [s](uint8_t v) { s->SetPrintPaid(v); }),
                                 [s] { return s->GetPrintPaid(); });
    track(AddCheck(fields, "PrintLapTimesCheck", "Lap Times", [s](uint8_t v) { s->SetPrintLapTimes(v); }),
          [s] { return s->GetPrintLapTimes(); });
    // Spans rows 1 to 3, beside the printouts, graphs and other groups in the second column. A
    // further group placed there moves the rows after it, so the span and the stretch row at the
    // end have to follow.
    layout->addWidget(fields, 1, 0, 3, 1);
    // Paired with their member fields once those exist (General sheet).
    m_memberPrintPairs = {{nullptr, printCarMakes},
                          {nullptr, printMemberTypes},
                          {nullptr, printFormulas},
                          {nullptr, m_printAssociationCheck},
                          {nullptr, printPaid}};

    auto* copies = Named<QGroupBox>(sheet, "AutomaticPrintoutsGroup", "Automatic Printouts");
    auto* copiesGrid = new QGridLayout(copies);
    // Adds one labelled number box as a row of the grid and registers it in m_numberBoxes with its
    // reader. It returns the label and the box, so that a caller can keep either one; most rows
    // need neither.
    auto addRow = [this](QWidget* group, QGridLayout* grid, int row, const char* labelName, const char* caption,
                         const char* boxName, std::function<void(int64_t)> write, std::function<int64_t()> read) {
        QLabel* label = AddLabel(group, labelName, caption);
        grid->addWidget(label, row, 0);
        QLineEdit* box = AddNumberBox(group, boxName, std::move(write));
        grid->addWidget(box, row, 1);
        m_numberBoxes.emplace_back(box, std::move(read));
        return std::make_pair(label, box);
    };
    addRow(
        copies, copiesGrid, 0, "HeatsPrintCopiesLabel", "Heat Results:", "HeatsPrintCopiesBox",
        [s](int64_t v) { s->SetHeatsPrintCopies(static_cast<uint8_t>(v)); }, [s] { return s->GetHeatsPrintCopies(); });
    // Only the label is kept in a member, through .first; the box itself is reached through
    // m_numberBoxes like the others.
    m_finalsCopiesLabel = addRow(
                              copies, copiesGrid, 1, "FinalsPrintCopiesLabel", "Final Results:", "FinalsPrintCopiesBox",
                              [s](int64_t v) { s->SetFinalsPrintCopies(static_cast<uint8_t>(v)); },
                              [s] { return s->GetFinalsPrintCopies(); })
                              .first;
    addRow(
        copies, copiesGrid, 2, "OverallPrintCopiesLabel", "Overall Results:", "OverallPrintCopiesBox",
        [s](int64_t v) { s->SetOverallPrintCopies(static_cast<uint8_t>(v)); },
        [s] { return s->GetOverallPrintCopies(); });
    layout->addWidget(copies, 1, 1);

    auto* graphs = Named<QGroupBox>(sheet, "RaceGraphsGroup", "Race Graphs");
    auto* graphsGrid = new QGridLayout(graphs);
    graphsGrid->addWidget(AddLabel(graphs, "QualifyingGraphLabel", "Qualifying:"), 0, 0);
    m_qualifyingGraphBox = Named<QComboBox>(graphs, "QualifyingGraphBox");
    m_finalsGraphLabel = AddLabel(graphs, "FinalsGraphLabel", "Finals");
    graphsGrid->addWidget(m_qualifyingGraphBox, 0, 1);
    graphsGrid->addWidget(m_finalsGraphLabel, 1, 0);
    m_finalsGraphBox = Named<QComboBox>(graphs, "FinalsGraphBox");
    graphsGrid->addWidget(m_finalsGraphBox, 1, 1);
    for (QComboBox* box : {m_qualifyingGraphBox, m_finalsGraphBox})
        box->addItems({"None", "By position", "By fastest on each lap"});
    // The position in the list is the stored graph type: "None" is 0, "By position" 1 and "By
    // fastest on each lap" 2. Reordering the entries, or inserting one before the end, would
    // change the meaning of values already saved. The finals box shares the list and the rule.
    connect(m_qualifyingGraphBox, &QComboBox::activated, this,
            [s](int index) { s->SetQualifyingGraphType(static_cast<uint8_t>(index)); });
    connect(m_finalsGraphBox, &QComboBox::activated, this,
            [s](int index) { s->SetFinalsGraphType(static_cast<uint8_t>(index)); });
    layout->addWidget(graphs, 2, 1);

    auto* other = Named<QGroupBox>(sheet, "OtherGroup", "Other");
    auto* otherGrid = new QGridLayout(other);
    // This number is passed on as 16 bits, unlike the copy counts, which are single bytes, so it
    // can go past 255.
    addRow(
        other, otherGrid, 0, "PrintNoLapTimesLabel", "Laptimes to Print:", "PrintNoLapTimesBox",
        [s](int64_t v) { s->SetPrintNoLapTimes(static_cast<uint16_t>(v)); }, [s] { return s->GetPrintNoLapTimes(); });
    // Refused at once, on every keystroke: the box keeps the text, the setting its value.
    m_lapsToAveBox = addRow(
                         other, otherGrid, 1, "LapCntToAveLabel", "Laptimes to Ave: (e.g. Best10)", "LapCntToAveBox",
                         [s](int64_t v) { s->SetLapCntToAveForBestNLaps(static_cast<int>(v)); },
                         [s] { return s->GetLapCntToAveForBestNLaps(); })
                         .second;
    layout->addWidget(other, 3, 1);

    auto* margins = Named<QGroupBox>(sheet, "MarginsGroup", "Margins (mm)");
    auto* marginsGrid = new QGridLayout(margins);
    addRow(
        margins, marginsGrid, 0, "PrintTopMarginLabel", "Top:", "PrintTopMarginBox",
        [s](int64_t v) { s->SetPrintTopMargin(static_cast<int32_t>(v)); }, [s] { return s->GetPrintTopMargin(); });
    addRow(
        margins, marginsGrid, 1, "PrintLeftMarginLabel", "Left:", "PrintLeftMarginBox",
        [s](int64_t v) { s->SetPrintLeftMargin(static_cast<int32_t>(v)); }, [s] { return s->GetPrintLeftMargin(); });
    layout->addWidget(margins, 4, 1);
    // Row 5 is the first one without a group. Giving it the stretch leaves the groups at their
    // natural height.
    layout->setRowStretch(5, 1);
}

void TSettingsScr::BuildLiveResultsSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "LiveResultsSheet");
    tabs->addTab(sheet, "Live Results");
    auto* layout = new QVBoxLayout(sheet);
    auto* group = AddGroup(sheet, "LiveResultsGroup", "Settings");
    Settings* s = &Settings::Get();
    // The check and its reader go straight into m_checks, with no helper like the other sheets'
    // track for a single entry.
    m_checks.emplace_back(AddCheck(group, "AutoBroadcastPbsCheck", "Automatically Broadcast PBs",
                                   [s](uint8_t v) { s->SetAutoBroadcastPbs(v); }),
                          [s] { return s->GetAutoBroadcastPbs(); });
    layout->addWidget(group);
    layout->addStretch(1);
}

void TSettingsScr::BuildWebCsvSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "WebCsvSheet");
    tabs->addTab(sheet, "Web/CSV");
    auto* layout = new QVBoxLayout(sheet);
    auto* group = AddGroup(sheet, "CsvImportingGroup", "CSV Importing");
    Settings* s = &Settings::Get();
    m_checks.emplace_back(
        AddCheck(group, "ImportCsvAbilitiesCheck", "Import Abilities", [s](uint8_t v) { s->SetImportCsvAbilities(v); }),
        [s] { return s->GetImportCsvAbilities(); });
    Add(group, AddLabel(group, "CsvImportAbilityMultiplierLabel", "Ability Multiplier"));
    // Takes fractions, so it cannot use AddNumberBox, which parses whole numbers at each
    // keystroke.
    m_abilityMultiplierEdit = Named<QLineEdit>(group, "CsvImportAbilityMultiplierEdit");
    // Three characters leave room for values such as "1.5" or "0.8", but not for "1.25".
    m_abilityMultiplierEdit->setMaxLength(3);
    m_abilityMultiplierEdit->setMaximumWidth(60);
    // Limits which characters can be typed, not how they are arranged: "1.." passes the filter, so
    // the exit handler must cope with text that is no number.
    m_abilityMultiplierEdit->installEventFilter(new KeyFilter(m_abilityMultiplierEdit, "0123456789."));
    // Handled when the user leaves the field, so a half typed "1." is not taken for the final
    // value.
    SetOnExit(m_abilityMultiplierEdit, [this] { CsvImportAbilityMultiplierEditExit(); });
    Add(group, m_abilityMultiplierEdit);
    layout->addWidget(group);
    layout->addStretch(1);
}

void TSettingsScr::BuildAudioSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "AudioSheet");
    tabs->addTab(sheet, "Audio");
    auto* layout = new QGridLayout(sheet);
    Settings* s = &Settings::Get();

    // Radio buttons with the same parent switch each other off. The voices and the lap beeps
    // therefore each need a group box as parent, or choosing a beep would clear the chosen voice.
    auto* voices = AddGroup(sheet, "VoicesGroup", "Voices");
    m_allVoicesRadio = Named<QRadioButton>(voices, "AllVoicesRadio", "All Voices");
    m_startFinishVoicesRadio = Named<QRadioButton>(voices, "StartFinishVoicesRadio", "Start/Finish Voices Only");
    m_noVoicesRadio = Named<QRadioButton>(voices, "NoVoicesRadio", "No Voices");
    // Gives the group a choice to start from. Setting it from code sends no clicked signal, so no
    // setting is written.
    m_allVoicesRadio->setChecked(true);
    for (QRadioButton* radio : {m_allVoicesRadio, m_startFinishVoicesRadio, m_noVoicesRadio})
        Add(voices, radio);
    // Two flags carry three choices, as start/finish and all: 1 and 1 for all voices, 1 and 0 for
    // start/finish only, 0 and 0 for none. Each handler writes both, so the fourth combination,
    // all voices without start/finish, is never stored from here.
    connect(m_allVoicesRadio, &QRadioButton::clicked, this, [s] {
        s->SetStartFinishVoices(1);
        s->SetAllVoices(1);
    });
    connect(m_startFinishVoicesRadio, &QRadioButton::clicked, this, [s] {
        s->SetStartFinishVoices(1);
        s->SetAllVoices(0);
    });
    connect(m_noVoicesRadio, &QRadioButton::clicked, this, [s] {
        s->SetStartFinishVoices(0);
        s->SetAllVoices(0);
    });
    layout->addWidget(voices, 0, 0);

    auto* beeps = AddGroup(sheet, "LapBeepsGroup", "Lap Beeps");
    // For Basic and Predictive the index in this array is the lap beep type that a click stores, 0
    // or 1. None sits at index 2 although it is shown first.
    m_lapBeepRadios[2] = Named<QRadioButton>(beeps, "LapBeepNoneRadio", "None");
    m_lapBeepRadios[0] = Named<QRadioButton>(beeps, "LapBeepBasicRadio", "Basic");
    m_lapBeepRadios[1] = Named<QRadioButton>(beeps, "LapBeepPredictiveRadio", "Predictive");
    m_lapBeepRadios[1]->setChecked(true);
    // This order is the one on screen and differs from the index order.
    for (int i : {2, 0, 1})
        Add(beeps, m_lapBeepRadios[i]);
    // None goes through a handler of its own, while the other two simply store their type.
    connect(m_lapBeepRadios[2], &QRadioButton::clicked, this, [this] { LapBeepNoneRadioClick(); });
    connect(m_lapBeepRadios[0], &QRadioButton::clicked, this, [s] { s->SetLapBeepType(0); });
    connect(m_lapBeepRadios[1], &QRadioButton::clicked, this, [s] { s->SetLapBeepType(1); });
    layout->addWidget(beeps, 1, 0);

    auto* general = AddGroup(sheet, "AudioGeneralGroup", "General");
    Add(general, AddLabel(general, "StaggeredStartGapLabel", "Staggered Start Gap:"));
    m_staggerBox = Named<QLineEdit>(general, "StaggeredStartGapBox", "1.00s");
    // Six characters hold a gap of up to "99.99s", unit included.
    m_staggerBox->setMaxLength(6);
    m_staggerBox->setMaximumWidth(60);
    // The letter s is let through so that the unit can be typed or left in place as in "1.00s".
    // Order is not checked here, so the exit handler has to interpret the text.
    m_staggerBox->installEventFilter(new KeyFilter(m_staggerBox, "0123456789.s"));
    SetOnExit(m_staggerBox, [this] { StaggeredStartGapBoxExit(); });
    Add(general, m_staggerBox);
    layout->addWidget(general, 2, 0);

    auto* warnings = AddGroup(sheet, "WarnAboutNextRaceGroup", "Warn About Next Race");
    static const int minutes[] = {1, 2, 3, 5, 10, 15, 20};
    for (int m : minutes) {
        // Gives "1 Minute Before" but "5 Minutes Before".
        std::string caption = std::to_string(m) + (m == 1 ? " Minute Before" : " Minutes Before");
        std::string name = "RaceWarning" + std::to_string(m) + "Check";
        // The minute value is captured by copy, because the handler and the reader are used long
        // after the loop has ended. The value is also the key of the setting, so a new entry in
        // the array needs a setter and getter that accept it.
        QCheckBox* check =
            AddCheck(warnings, name.c_str(), caption.c_str(), [s, m](uint8_t v) { s->SetRaceWarning(m, v); });
        m_checks.emplace_back(check, [s, m] { return static_cast<uint8_t>(s->GetRaceWarningFlag(m)); });
    }
    // Spans rows 0 to 2, beside the voices, lap beeps and general groups.
    layout->addWidget(warnings, 0, 1, 3, 1);

    auto* test = Named<QPushButton>(sheet, "TestSoundsBtn", "Test Sounds");
    connect(test, &QPushButton::clicked, this, [this] { Guarded([this] { TestSoundsBtnClick(); }); });
    layout->addWidget(test, 3, 0);
    layout->setRowStretch(4, 1);
}

void TSettingsScr::BuildDisplaysSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "DisplaysSheet");
    tabs->addTab(sheet, "Displays");
    auto* layout = new QGridLayout(sheet);
    Settings* s = &Settings::Get();

    auto* spectator = Named<QGroupBox>(sheet, "SpectatorDisplayGroup", "Spectator Display");
    auto* grid = new QGridLayout(spectator);
    QLabel* note = AddLabel(spectator, "RecommendedResolutionLabel", "Recommended Resolution: 1024x768");
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    note->setStyleSheet("color: purple;");
    grid->addWidget(note, 0, 0, 1, 2);
    grid->addWidget(AddLabel(spectator, "RaceDisplayLabel", "Display"), 1, 0);
    m_raceDisplayBox = Named<QComboBox>(spectator, "RaceDisplayBox");
    grid->addWidget(m_raceDisplayBox, 1, 1);
    connect(m_raceDisplayBox, &QComboBox::activated, this, [this] { RaceDisplayBoxChange(); });
    // A table of setter and getter pairs, so that one loop builds all four margin rows. Each row
    // must name the setter and getter of the same margin.
    struct Margin
    {
        const char *label, *caption, *box;
        void (Settings::*set)(int32_t);
        int32_t (Settings::*get)() const;
    } margins[] = {
        {"SpectatorLeftMarginLabel", "Left Margin", "SpectatorLeftMarginBox", &Settings::SetSpectatorDisplayLeftMargin,
         &Settings::GetSpectatorDisplayLeftMargin},
        {"SpectatorRightMarginLabel", "Right Margin", "SpectatorRightMarginBox",
         &Settings::SetSpectatorDisplayRightMargin, &Settings::GetSpectatorDisplayRightMargin},
        {"SpectatorTopMarginLabel", "Top Margin", "SpectatorTopMarginBox", &Settings::SetSpectatorDisplayTopMargin,
         &Settings::GetSpectatorDisplayTopMargin},
        {"SpectatorBottomMarginLabel", "Bottom Margin", "SpectatorBottomMarginBox",
         &Settings::SetSpectatorDisplayBottomMargin, &Settings::GetSpectatorDisplayBottomMargin},
    };
    int row = 2;
    for (const Margin& margin : margins) {
        grid->addWidget(AddLabel(spectator, margin.label, margin.caption), row, 0);
        // The table is a local array that is gone once the sheet is built. The member pointers are
        // copied out so that the lambdas hold them by value and do not refer to it.
        auto set = margin.set;
        auto get = margin.get;
        QLineEdit* box =
            AddNumberBox(spectator, margin.box, [s, set](int64_t v) { (s->*set)(static_cast<int32_t>(v)); });
        m_numberBoxes.emplace_back(box, [s, get] { return (s->*get)(); });
        grid->addWidget(box, row++, 1);
    }
    auto* test = Named<QPushButton>(spectator, "TestDisplayBtn", "Test Display");
    connect(test, &QPushButton::clicked, this, [this] { Guarded([this] { TestDisplayBtnClick(); }); });
    // After the four margins in rows 2 to 5, row has reached 6, the first free one; a further
    // margin in the table moves the button down by itself.
    grid->addWidget(test, row, 0, 1, 2);
    layout->addWidget(spectator, 0, 0, 2, 1);

    // Builds a group with a type list and a port list, used for both the heat board and the start
    // lights. The last three parameters are references to members and are filled in here; the
    // group is returned for the caller to place.
    auto addOutput = [this, sheet](const char* groupName, const char* caption, const char* typeName, QStringList types,
                                   const char* portName, const char* portLabelName, QComboBox*& typeBox,
                                   TPortComboBox*& portBox, QLabel*& portLabel) {
        auto* group = Named<QGroupBox>(sheet, groupName, caption);
        auto* grid = new QGridLayout(group);
        // The label's object name is derived from the list's, for example "HeatBoardTypeBoxLabel".
        grid->addWidget(AddLabel(group, (std::string(typeName) + "Label").c_str(), "Type:"), 0, 0);
        typeBox = Named<QComboBox>(group, typeName);
        typeBox->addItems(types);
        grid->addWidget(typeBox, 0, 1);
        portLabel = AddLabel(group, portLabelName, "Port:");
        grid->addWidget(portLabel, 1, 0);
        portBox = Named<TPortComboBox>(group, portName);
        FillPortCombo(portBox, true);
        // The handler runs long after addOutput has returned, so it holds its own copy of the
        // pointer.
        TPortComboBox* box = portBox;
        portBox->OnDropDown = [box] { RefreshPortCombo(box); };
        grid->addWidget(portBox, 1, 1);
        return group;
    };
    layout->addWidget(addOutput("HeatBoardGroup", "Heat Board", "HeatBoardTypeBox", {"None", "Basic Serial", "RIDE"},
                                "HeatBoardPortBox", "HeatBoardPortLabel", m_heatBoardTypeBox, m_heatBoardPortBox,
                                m_heatBoardPortLabel),
                      0, 1);
    layout->addWidget(addOutput("StartLightsGroup", "Start Lights", "LightsTypeBox", {"None", "Standard"},
                                "LightsPortBox", "LightsPortLabel", m_lightsTypeBox, m_lightsPortBox,
                                m_lightsPortLabel),
                      1, 1);
    // These connections must follow the two addOutput calls, which create the lists and set the
    // member pointers used here.
    connect(m_heatBoardTypeBox, &QComboBox::activated, this, [this] { HeatBoardTypeBoxChange(); });
    connect(m_heatBoardPortBox, &QComboBox::activated, this, [this] { HeatBoardPortBoxChange(); });
    connect(m_lightsTypeBox, &QComboBox::activated, this, [this] { LightsTypeBoxChange(); });
    connect(m_lightsPortBox, &QComboBox::activated, this, [this] { LightsPortBoxChange(); });
    layout->setRowStretch(2, 1);
}

void TSettingsScr::BuildGeneralSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "GeneralSheet");
    tabs->addTab(sheet, "General");
    auto* layout = new QGridLayout(sheet);
    Settings* s = &Settings::Get();

    auto* paths = Named<QGroupBox>(sheet, "PathsGroup", "Paths");
    auto* pathsLayout = new QHBoxLayout(paths);
    pathsLayout->addWidget(AddLabel(paths, "PersonalBestsLabel", "Personal Bests"));
    m_personalBestsEdit = Named<QLineEdit>(paths, "PersonalBestsEdit");
    // The path cannot be typed; it changes only from code, and the button beside it is the user's
    // way to pick another file. The text can still be selected and copied.
    m_personalBestsEdit->setReadOnly(true);
    // The stretch factor gives the path all the spare width, while the label and the button keep
    // theirs.
    pathsLayout->addWidget(m_personalBestsEdit, 1);
    auto* choose = Named<QPushButton>(paths, "ChoosePersonalBestsFileBtn", "Choose...");
    connect(choose, &QPushButton::clicked, this, [this] { Guarded([this] { ChoosePersonalBestsFileBtnClick(); }); });
    pathsLayout->addWidget(choose);
    layout->addWidget(paths, 0, 0, 1, 2);

    auto* system = Named<QGroupBox>(sheet, "SystemGroup", "System");
    auto* systemGrid = new QGridLayout(system);
    systemGrid->addWidget(AddLabel(system, "RegionLabel", "Region"), 0, 0);
    m_regionBox = Named<QComboBox>(system, "RegionBox");
    m_regionBox->addItems({"United Kingdom", "USA & Canada", "Africa"});
    systemGrid->addWidget(m_regionBox, 0, 1);
    systemGrid->addWidget(AddLabel(system, "DefaultRulesLabel", "Default Rules"), 1, 0);
    m_rulesBox = Named<QComboBox>(system, "DefaultRulesBox");
    systemGrid->addWidget(m_rulesBox, 1, 1);
    connect(m_regionBox, &QComboBox::activated, this, [this] { Guarded([this] { RegionBoxChange(); }); });
    connect(m_rulesBox, &QComboBox::activated, this, [this] { Guarded([this] { RulesBoxChange(); }); });
    layout->addWidget(system, 1, 0);

    auto* members = AddGroup(sheet, "MemberFieldsGroup", "Member Fields To Use");
    // Works as on the Printing sheet: registers the check with its reader and returns it, here so
    // that some of the checks can be paired with their print fields below.
    auto track = [this](QCheckBox* check, std::function<uint8_t()> read) {
        m_checks.emplace_back(check, std::move(read));
        return check;
    };
    QCheckBox* memberType = track(
        AddCheck(members, "DisplayMemberTypeCheck", "Member Type", [s](uint8_t v) { s->SetDisplayMemberType(v); }),
        [s] { return s->GetDisplayMemberType(); });
    QCheckBox* formula =
        track(AddCheck(members, "DisplayFormulaCheck", "Formula", [s](uint8_t v) { s->SetDisplayFormula(v); }),
              [s] { return s->GetDisplayFormula(); });
    QCheckBox* carMake =
        track(AddCheck(members, "DisplayCarMakeCheck", "Car Make", [s](uint8_t v) { s->SetDisplayCarMake(v); }),
              [s] { return s->GetDisplayCarMake(); });
    m_displayAssociationCheck = track(AddCheck(members, "DisplayAssociationNumberCheck", "BRCA Number",
                                               [s](uint8_t v) { s->SetDisplayAssociationNumber(v); }),
                                      [s] { return s->GetDisplayAssociationNumber(); });
    QCheckBox* paid = track(AddCheck(members, "DisplayPaidCheck", "Paid", [s](uint8_t v) { s->SetDisplayPaid(v); }),
                            [s] { return s->GetDisplayPaid(); });
    // This check and the next have no matching print field, so they are not put into a pair.
    track(AddCheck(members, "DisplayExcludeFromFinalsCheck", "Exclude from Finals",
                   [s](uint8_t v) { s->SetDisplayExcludeFromFinals(v); }),
          [s] { return s->GetDisplayExcludeFromFinals(); });
    track(AddCheck(members, "DisplayPersonalBestsCheck", "Personal Bests",
                   [s](uint8_t v) { s->SetDisplayPersonalBests(v); }),
          [s] { return s->GetDisplayPersonalBests(); });
    // The indices must follow the order in which BuildPrintingSheet listed the print checks: car
    // make, member type, formula, association number, paid. That is not the order on screen. Were
    // the Printing sheet built afterwards, its assignment would set these first halves back to
    // null.
    m_memberPrintPairs[0].first = carMake;
    m_memberPrintPairs[1].first = memberType;
    m_memberPrintPairs[2].first = formula;
    m_memberPrintPairs[3].first = m_displayAssociationCheck;
    m_memberPrintPairs[4].first = paid;
    // Spans rows 1 and 2, beside the system and serial ports groups.
    layout->addWidget(members, 1, 1, 2, 1);

    // The settings of Platform.ini: the device behind each COM port and the results-service host.
    auto* ports = Named<QGroupBox>(sheet, "SerialPortsGroup", "Serial Ports");
    auto* portsGrid = new QGridLayout(ports);
    // Ports count from 1 and grid rows from 0, so COM1 stands in row 0 and the names end in the
    // port number, as in "ComDeviceEdit1".
    for (int port = 1; port <= PlatformSettings::cComPorts; ++port) {
        std::string suffix = std::to_string(port);
        portsGrid->addWidget(AddLabel(ports, ("ComDeviceLabel" + suffix).c_str(), ("COM" + suffix).c_str()), port - 1,
                             0);
        auto* edit = Named<QLineEdit>(ports, ("ComDeviceEdit" + suffix).c_str());
        // Handled on leaving the field, so a partly typed device name is not taken up. The port
        // number is captured by copy, which gives each row's handlers their own port.
        SetOnExit(edit, [this, port] { ComDeviceEditExit(port); });
        portsGrid->addWidget(edit, port - 1, 1);
        auto* restore = Named<QPushButton>(ports, ("ComDeviceDefaultBtn" + suffix).c_str(), "Default");
        connect(restore, &QPushButton::clicked, this, [this, port] { ComDeviceDefaultBtnClick(port); });
        portsGrid->addWidget(restore, port - 1, 2);
        // Added in port order, so the edit of port n is found at index n - 1.
        m_comDeviceEdits.push_back(edit);
    }
    // The ports fill rows 0 to cComPorts - 1, which makes this the first free row.
    int row = PlatformSettings::cComPorts;
    portsGrid->addWidget(AddLabel(ports, "ResultsServiceHostLabel", "Results Service Host"), row, 0);
    m_serviceHostEdit = Named<QLineEdit>(ports, "ResultsServiceHostEdit");
    SetOnExit(m_serviceHostEdit, [this] { ResultsServiceHostEditExit(); });
    // Spans the edit and button columns, as the host has no Default button.
    portsGrid->addWidget(m_serviceHostEdit, row, 1, 1, 2);
    layout->addWidget(ports, 2, 0);
    layout->setRowStretch(3, 1);
}

void TSettingsScr::BuildTracksSheet(QTabWidget* tabs)
{
    auto* sheet = Named<QWidget>(tabs, "TracksSheet");
    tabs->addTab(sheet, "Tracks");
    auto* layout = new QVBoxLayout(sheet);
    m_tracksGrid = new TKVTStringGrid(sheet, "TracksGrid");
    m_tracksGrid->SetColCount(2);
    // With no fixed column, the track name in the first column can be edited like the second.
    m_tracksGrid->SetFixedCols(0);
    m_tracksGrid->SetFixedRows(1);
    // One row more than the number of tracks, because row 0 holds the headings; track entries
    // start at row 1.
    m_tracksGrid->SetRowCount(cMaxNoOfTracks + 1);
    m_tracksGrid->SetColWidth(0, 150);
    m_tracksGrid->SetColWidth(1, 100);
    // SetCell takes the column first and the row second, so both headings land in row 0.
    m_tracksGrid->SetCell(0, 0, "Track Name");
    m_tracksGrid->SetCell(1, 0, "Count Finals for PBs");
    m_tracksGrid->SetEditing(true);
    // Both columns and the vertical scroll bar in view.
    FitGridWidth(m_tracksGrid);
    // Has to follow FitGridWidth, whose width it extends. The bar's size hint is used because the
    // bar has not been laid out yet, so its actual width would not be reliable.
    m_tracksGrid->setFixedWidth(m_tracksGrid->width() + m_tracksGrid->verticalScrollBar()->sizeHint().width());
    // Runs when the user leaves the grid as a whole, not after each cell.
    SetOnExit(m_tracksGrid, [this] { TracksGridExit(); });
    // The grid has a fixed width; left alignment keeps it at the edge of a wider sheet.
    layout->addWidget(m_tracksGrid, 0, Qt::AlignLeft);
}
