/*
 * Loads the stored settings into the controls each time the screen is activated. Activation checks
 * the thread, renews the region-dependent captions and then runs one full fill, which calls a
 * helper for each group of controls. Values come from the settings record and, for COM devices and
 * the service host, from the platform settings. The order matters in two places: port lists are
 * renewed before a port is selected in them, and the plain check boxes are set before the member
 * field rule reads them. A shared flag is raised for the whole fill.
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

// ---- Activation and filling ----

void TSettingsScr::ActivateScreen()
{
    CheckGuiThread();
    RebuildRegionCaptions();
    FillFromSettings();
}

// Leaves the controls as they are, since the next activation fills them all afresh.
void TSettingsScr::DeactivateScreen()
{
    CheckGuiThread();
}

// The captions depend on the region's wording, so they are renewed at each activation. The texts
// are Windows-1252 and must be converted before Qt shows them.
void TSettingsScr::RebuildRegionCaptions()
{
    std::string word0 = Region::GetString(0);
    m_printAssociationCheck->setText(FromWindows1252(word0 + " Numbers"));
    m_displayAssociationCheck->setText(FromWindows1252(word0 + " Number"));
    m_finalsCopiesLabel->setText(FromWindows1252(std::string(Region::GetString(1)) + " Results:"));
    m_finalsGraphLabel->setText(FromWindows1252(Region::GetString(2)));
}

void TSettingsScr::FillFromSettings()
{
    // Setting a control's value emits the same change signals as a user's edit. The flag marks
    // that stretch, so every step that sets a control belongs between here and its reset at the
    // end.
    m_filling = true;
    Settings& s = Settings::Get();
    // The lists must hold their current entries before FillLapCounting and FillOutputs select the
    // stored ports in them.
    for (QComboBox* box : {static_cast<QComboBox*>(m_portBox), static_cast<QComboBox*>(m_heatBoardPortBox),
                           static_cast<QComboBox*>(m_lightsPortBox)})
        RefreshPortCombo(box);
    FillLapCounting();
    FillPrinters();
    FillAudio();
    FillDisplays();
    for (auto& [check, read] : m_checks)
        check->setChecked(read() != 0);
    // The numbers are shown in plain decimal, read through the getter paired with each box.
    for (auto& [box, read] : m_numberBoxes)
        box->setText(QString::number(read()));
    // Must follow the loop over m_checks, because the rule goes by the ticks now shown and not by
    // the record.
    FillMemberFields();
    m_qualifyingGraphBox->setCurrentIndex(s.GetQualifyingGraphType());
    m_finalsGraphBox->setCurrentIndex(s.GetFinalsGraphType());
    char multiplier[32];
    // One decimal is always shown, so 2 appears as "2.0".
    std::snprintf(multiplier, sizeof(multiplier), "%.1f", s.GetCsvAbilityMultiplier());
    m_abilityMultiplierEdit->setText(multiplier);
    FillOutputs();
    FillRegionAndRules();
    for (int track = 0; track < cMaxNoOfTracks; ++track) {
        TrackInfo info{};
        s.GetTrack(track, info);
        // Track 0 goes to grid row 1, as row 0 is not filled here. The length is bounded by the
        // array size because a name that fills the array has no terminating zero.
        m_tracksGrid->SetCell(0, track + 1, std::string(info.name, strnlen(info.name, sizeof(info.name))));
        m_tracksGrid->SetCell(1, track + 1, info.countFinalsForPbs ? "Yes" : "No");
    }
    m_personalBestsEdit->setText(QFile::decodeName(s.GetPersonalBestFile()));
    FillPlatform();
    m_filling = false;
}

void TSettingsScr::FillLapCounting()
{
    Settings& s = Settings::Get();
    uint8_t type = s.GetLapCounterType();
    uint8_t port = s.GetLapCounterPort();
    m_lapCounterTypeBox->setCurrentIndex(type);
    // Which controls can be used depends on both the decoder type and its port. Disabled controls
    // still get their stored values below.
    LapCountingEnables enables = GetLapCountingEnables(type, port);
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_portBox, m_portLabel, m_testAmbBtn, m_loanBtn, m_loopInMidGridCheck})
        control->setEnabled(enables.decoderControls);
    m_multipleTranspondersCheck->setEnabled(enables.multipleTransponders);
    m_multipleTranspondersNote->setEnabled(enables.multipleTransponders);
    m_ipAddressBox->setEnabled(enables.ipAddress);
    m_ipAddressLabel->setEnabled(enables.ipAddress);
    // The type is stored as its row in the list, but the port is a code that has to be looked up
    // among the entries.
    SelectCode(m_portBox, port);
    m_ipAddressBox->setText(FromWindows1252(s.GetLapCounterIpAddress()));
    m_multipleTranspondersCheck->setChecked(s.GetAllowMultipleTranspondersPerCar() != 0);
    m_loopInMidGridCheck->setChecked(s.GetEnableLoopInMidGrid() != 0);
}

void TSettingsScr::FillPrinters()
{
    m_printerBox->clear();
    for (const std::string& name : GetSystemPrinterNames())
        m_printerBox->addItem(FromWindows1252(name));
    // Added after the system's printers, so the list has an entry even where no printer is
    // installed.
    m_printerBox->addItem(cPrintToPdfName);
    // With none chosen the box shows the printer the jobs go to: the system's default.
    const QString wanted = FromWindows1252(ChoosePrinter(Settings::Get().GetPrinterName()));
    // The match is on the whole name, including case. A name not in the list gives -1, which
    // leaves the box with nothing selected.
    m_printerBox->setCurrentIndex(m_printerBox->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TSettingsScr::FillAudio()
{
    Settings& s = Settings::Get();
    uint32_t stagger = s.GetStaggerTime();
    char text[32];
    // The gap is stored in hundredths of a second: 150 shows as "1.50s" and 5 as "0.05s".
    std::snprintf(text, sizeof(text), "%u.%02us", stagger / 100, stagger % 100);
    m_staggerBox->setText(text);
    uint8_t beep = s.GetLapBeepType();
    // The value indexes an array of three, so a stored value of 3 or more changes no button.
    if (beep < 3)
        m_lapBeepRadios[beep]->setChecked(true);
    // "All voices" needs both settings. With the start and finish voices off, the box shows none,
    // whatever the other setting holds.
    if (s.GetStartFinishVoices() && s.GetAllVoices())
        m_allVoicesRadio->setChecked(true);
    else if (s.GetStartFinishVoices())
        m_startFinishVoicesRadio->setChecked(true);
    else
        m_noVoicesRadio->setChecked(true);
}

void TSettingsScr::FillDisplays()
{
    m_raceDisplayBox->clear();
    m_displayDevices.clear();
    m_raceDisplayBox->addItem("<none>");
    m_raceDisplayBox->setCurrentIndex(0);
    const std::string wanted = Settings::Get().GetRaceDisplayDevice();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size() && i < 10; ++i) {
        // Some platforms give their screens no name; the position stands in for it.
        QString name = screens[i]->name().isEmpty() ? QString("Display %1").arg(i + 1) : screens[i]->name();
        // Converted to the encoding of the stored name, so that the two can be compared byte for
        // byte.
        std::string device = ToWindows1252(name);
        QString description = screens[i]->model().isEmpty() ? name : screens[i]->model();
        m_displayDevices.push_back(device);
        m_raceDisplayBox->addItem(description);
        if (!wanted.empty() && device == wanted)
            m_raceDisplayBox->setCurrentIndex(i + 1);
    }
}

void TSettingsScr::FillMemberFields()
{
    ApplyMemberFieldRule();
}

// A print field is offered only while its member field is in use; unticking the member field
// also clears the print field.
void TSettingsScr::ApplyMemberFieldRule()
{
    Settings& s = Settings::Get();
    // The pairs are told apart by position: car makes, member types, formulas, association
    // numbers, then paid for any other. Adding or reordering pairs means changing the chain below
    // as well.
    for (auto& [member, print] : m_memberPrintPairs) {
        if (!member || !print)
            continue;
        bool used = member->isChecked();
        print->setEnabled(used);
        // The record is cleared directly as well as the tick. As this also runs during a fill,
        // merely opening the screen can clear a print setting whose member field is off.
        if (!used && print->isChecked()) {
            print->setChecked(false);
            if (print == m_memberPrintPairs[0].second)
                s.SetPrintCarMakes(0);
            else if (print == m_memberPrintPairs[1].second)
                s.SetPrintMemberTypes(0);
            else if (print == m_memberPrintPairs[2].second)
                s.SetPrintFormulas(0);
            else if (print == m_memberPrintPairs[3].second)
                s.SetPrintAssociationNumbers(0);
            else
                s.SetPrintPaid(0);
        }
    }
}

void TSettingsScr::FillOutputs()
{
    Settings& s = Settings::Get();
    m_heatBoardTypeBox->setCurrentIndex(s.GetHeatBoardType());
    SelectCode(m_heatBoardPortBox, s.GetHeatBoardPort());
    // Type 0 means no board, so its port cannot be chosen, though the stored one is still shown.
    // The lights below follow the same rule.
    bool board = s.GetHeatBoardType() != 0;
    m_heatBoardPortBox->setEnabled(board);
    m_heatBoardPortLabel->setEnabled(board);
    m_lightsTypeBox->setCurrentIndex(s.GetLightsType());
    SelectCode(m_lightsPortBox, s.GetLightsPort());
    bool lights = s.GetLightsType() != 0;
    m_lightsPortBox->setEnabled(lights);
    m_lightsPortLabel->setEnabled(lights);
}

void TSettingsScr::FillRegionAndRules()
{
    Settings& s = Settings::Get();
    m_regionBox->setCurrentIndex(s.GetRegion());
    m_rulesBox->clear();
    std::vector<std::pair<QString, int>> rules;
    for (int type = 0; type < RulesType_Count; ++type)
        rules.emplace_back(FromWindows1252(GetRulesTypeName(type)), type);
    // Sorting by name breaks the link between row and type number, so each row carries its type as
    // data and the selection is found through that. If type 2 sorts first, it is row 0 with data
    // 2.
    std::sort(rules.begin(), rules.end());
    for (auto& [name, type] : rules)
        m_rulesBox->addItem(name, type);
    m_rulesBox->setCurrentIndex(m_rulesBox->findData(static_cast<int>(s.GetDefaultRulesType())));
}

void TSettingsScr::FillPlatform()
{
    PlatformSettings& platform = PlatformSettings::Get();
    // Ports count from 1 and the edits from 0, so port 1 is in edit 0. There must be an edit for
    // each of the cComPorts ports. These texts are read as UTF-8, unlike the Windows-1252 texts of
    // the settings record.
    for (int port = 1; port <= PlatformSettings::cComPorts; ++port)
        m_comDeviceEdits[port - 1]->setText(
            QString::fromStdString(platform.GetComPortPath(static_cast<uint8_t>(port))));
    m_serviceHostEdit->setText(QString::fromStdString(platform.GetResultsServiceHost()));
}
