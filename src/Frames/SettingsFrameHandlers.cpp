/*
 * Carries the user's changes on the Settings screen to the objects that act on them. A handler
 * asserts the GUI thread, reads its widget and hands the value to Settings, PlatformSettings or a
 * hardware object straight away. Where a value can be refused, the widget is set again from what
 * is stored, so screen and settings stay in step. The decoder boxes meet in ApplyDecoder, and the
 * heat board and lights boxes end in FillOutputs, because a change of type or port can affect
 * neighbouring controls.
 */
#include "Frames/SettingsFrame.h"

#include "Components/ControlHelpers.h"
#include "Components/Guarded.h"
#include "Components/KVTStringGrid.h"
#include "Components/ModalRunner.h"
#include "Components/TextCodec.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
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
#include "Platform/Text.h"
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

// ---- Handlers ----

void TSettingsScr::LapCounterTypeBoxChange()
{
    CheckGuiThread();
    // The box position itself is the decoder type, so the order of its items must match the
    // decoder codes. An empty selection is -1, which the cast would turn into 255; the lower bound
    // makes it 0.
    uint8_t type = static_cast<uint8_t>(std::max(0, m_lapCounterTypeBox->currentIndex()));
    // The port is corrected before the hardware is selected, so the new decoder is not tried on a
    // port it cannot use. With the AMBrc3 chosen while a serial port is selected, this gives
    // cPortCodeTcpIp, the port box moves there, and ApplyDecoder gets that code.
    uint8_t port = PortAfterDecoderChange(type, SelectedCode(m_portBox));
    SelectCode(m_portBox, port);
    ApplyDecoder(type, port);
}

void TSettingsScr::PortBoxChange()
{
    CheckGuiThread();
    ApplyDecoder(static_cast<uint8_t>(std::max(0, m_lapCounterTypeBox->currentIndex())), SelectedCode(m_portBox));
}

// Selects the hardware and reports a failure twice: in the label, which stays on the screen, and
// through Show. A KVTException ends here, so the lap counting controls are filled again after
// success and failure alike.
void TSettingsScr::ApplyDecoder(uint8_t type, uint8_t port)
{
    try {
        Hardware().SelectHardware(type, port);
        m_decoderErrorLabel->clear();
    } catch (KVTException& e) {
        // Error 14 leaves no text in the label, but it is still shown below.
        if (e.GetTypeCode() == 14) {
            m_decoderErrorLabel->clear();
        } else {
            char text[1024] = {};
            e.GetText(text);
            m_decoderErrorLabel->setText(FromWindows1252(text));
        }
        e.Show();
    }
    FillLapCounting();
}

void TSettingsScr::RaceDisplayBoxChange()
{
    CheckGuiThread();
    Guarded([this] {
        int item = m_raceDisplayBox->currentIndex();
        std::shared_ptr<ISpectatorDisplay> display = GetSpectatorDisplay();
        try {
            // Item 0 stands for no display, so device n sits at item n + 1: with two devices, item
            // 2 is m_displayDevices[1]. An empty selection (-1) fails the test too and closes the
            // displays.
            if (item >= 1 && item <= static_cast<int>(m_displayDevices.size())) {
                const std::string& device = m_displayDevices[item - 1];
                // Opening comes before storing, so a device that fails to open does not replace
                // the stored one. Without a display object the choice is still stored.
                if (display)
                    display->OpenOnDevice(device.c_str());
                Settings::Get().SetRaceDisplayDevice(device.c_str());
            } else {
                if (display)
                    display->CloseDisplays();
                Settings::Get().SetRaceDisplayDevice("");
            }
        } catch (KVTException&) {
            // The box already shows the refused choice, so it is filled again before the error
            // goes on to Guarded.
            FillDisplays();
            throw;
        }
    });
}

void TSettingsScr::LapBeepNoneRadioClick()
{
    CheckGuiThread();
    Settings& s = Settings::Get();
    uint8_t stored = s.GetLapBeepType();
    // Type 2 is the silent setting; clicking it when it is already stored asks nothing.
    if (stored == 2)
        return;
    MessageBoxRequest request{"Are you sure?\n\nThere will be NO beeps as cars complete a lap!", "Confirm",
                              MessageBoxIcon::Warning, MessageBoxButtons::YesNo, IDYES};
    // The click has already moved the radio mark, so any answer but Yes must put it back. With
    // type 1 stored, m_lapBeepRadios[1] is checked again; the bound keeps a stored value of 3 or
    // more from indexing the radios.
    if (ShowMessageBox(request) == IDYES)
        s.SetLapBeepType(2);
    else if (stored < 3)
        m_lapBeepRadios[stored]->setChecked(true);
}

void TSettingsScr::StaggeredStartGapBoxExit()
{
    CheckGuiThread();
    // Only the text before the first "s" is passed on, so "3s" and "3 sec" are stored without
    // their unit.
    Guarded(
        [this] { Settings::Get().SetStaggerTime(StaggerTextBeforeS(ToWindows1252(m_staggerBox->text())).c_str()); });
}

void TSettingsScr::CsvImportAbilityMultiplierEditExit()
{
    CheckGuiThread();
    std::string text = ToWindows1252(m_abilityMultiplierEdit->text());
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // strtof stops at the first character it cannot use, so the whole text counts as a number only
    // if the end is reached: "1.5" passes, "1.5x" stops at the "x" and is refused. When nothing
    // converts, end stays at the start. A refusal leaves the setting alone and the typed text in
    // the box.
    if (text.empty() || end == text.c_str() || *end != '\0') {
        // The conversion's own refusal, as the class library's default error display shows it.
        MessageBoxRequest request{"'" + text + "' is not a valid floating point value", "Error", MessageBoxIcon::Error,
                                  MessageBoxButtons::Ok, IDOK};
        ShowMessageBox(request);
        return;
    }
    Guarded([value] { Settings::Get().SetCsvAbilityMultiplier(value); });
}

void TSettingsScr::TracksGridExit()
{
    CheckGuiThread();
    Guarded([this] {
        // Leaving the grid stores every track, changed or not. Track 0 is read from grid row 1,
        // column 0 holding the name and column 1 the finals flag.
        for (int track = 0; track < cMaxNoOfTracks; ++track) {
            TrackInfo info{};
            // The copy below brings no terminator; the zeroed struct supplies it, and the cut to
            // 49 bytes bounds the copy.
            std::string name = m_tracksGrid->Cell(0, track + 1).substr(0, 49);
            std::memcpy(info.name, name.data(), name.size());
            info.countFinalsForPbs = IsFinalsFlagText(m_tracksGrid->Cell(1, track + 1)) ? 1 : 0;
            Settings::Get().SetTrack(track, info);
        }
    });
}

void TSettingsScr::ChoosePersonalBestsFileBtnClick()
{
    CheckGuiThread();
    FileDialogRequest request;
    request.title = "Choose Personal Bests File";
    request.filters = "PB Files|*.kpb|All Files|*.*";
    request.defaultSuffix = "kpb";
    request.initialDir = Settings::Get().GetPersonalBestFile();
    request.mustExist = true;
    std::optional<std::string> chosen = ShowOpenFileDialog(request);
    if (!chosen)
        return;
    Settings::Get().SetPersonalBestFile(chosen->c_str());
    // The path is read back from Settings, so the box shows what was stored rather than what was
    // picked. This happens before loading, so the new path stays in place if Load throws.
    m_personalBestsEdit->setText(QFile::decodeName(Settings::Get().GetPersonalBestFile()));
    GetPersonalBestManager().Load(chosen->c_str());
}

void TSettingsScr::TestAMBBtnClick()
{
    CheckGuiThread();
    ExecModal(PROGRAM_DIALOG(TestAMBDlg));
}

void TSettingsScr::EditLoanTranspondersBtnClick()
{
    CheckGuiThread();
    // The AMB20 decoder has its own dialog, which maps transponders to cars; other types get the
    // loan transponder map.
    if (Settings::Get().GetLapCounterType() == eDecoderAmb20)
        ExecModal(PROGRAM_DIALOG(TransponderToCarMapDlg));
    else
        ExecModal(PROGRAM_DIALOG(LoanTransponderMapDlg));
}

void TSettingsScr::TestSoundsBtnClick()
{
    CheckGuiThread();
    // Restores the cursor on leaving the handler, also when playing throws.
    WaitCursor wait;
    if (m_deps.playTestSounds)
        m_deps.playTestSounds();
    else
        AudioOut::Get().PlayTestSounds();
}

void TSettingsScr::TestDisplayBtnClick()
{
    CheckGuiThread();
    std::shared_ptr<ISpectatorDisplay> display = GetSpectatorDisplay();
    // Not wrapped in Guarded: the missing display is raised to the caller as error 50.
    if (!display)
        throw KVTException(50);
    display->ShowTest();
}

void TSettingsScr::HeatBoardTypeBoxChange()
{
    CheckGuiThread();
    // As with the decoder, the position in the box is the type code, and no selection counts as 0.
    Guarded([this] { Board().SetType(static_cast<uint8_t>(std::max(0, m_heatBoardTypeBox->currentIndex()))); });
    FillOutputs();
}

void TSettingsScr::HeatBoardPortBoxChange()
{
    CheckGuiThread();
    Guarded([this] { Board().SetPort(SelectedCode(m_heatBoardPortBox)); });
    FillOutputs();
}

void TSettingsScr::LightsTypeBoxChange()
{
    CheckGuiThread();
    Guarded([this] { Lights().SetType(static_cast<uint8_t>(std::max(0, m_lightsTypeBox->currentIndex()))); });
    FillOutputs();
}

void TSettingsScr::LightsPortBoxChange()
{
    CheckGuiThread();
    Guarded([this] { Lights().SetPort(SelectedCode(m_lightsPortBox)); });
    FillOutputs();
}

void TSettingsScr::RegionBoxChange()
{
    CheckGuiThread();
    Settings::Get().SetRegion(m_regionBox->currentIndex());
    // The main window's services can be absent, in which case only the setting changes.
    if (MainWindowServices* main = GetMainWindowServices())
        main->UpdateRegionTexts();
}

void TSettingsScr::RulesBoxChange()
{
    CheckGuiThread();
    // The rules type comes from the item's data, so the items may stand in any order. With nothing
    // selected there is no data, and the default is kept.
    if (m_rulesBox->currentIndex() >= 0)
        Settings::Get().SetDefaultRulesType(static_cast<uint8_t>(m_rulesBox->currentData().toInt()));
}

void TSettingsScr::PrinterBoxChange()
{
    CheckGuiThread();
    Settings::Get().SetPrinterName(ToWindows1252(m_printerBox->currentText()).c_str());
}

void TSettingsScr::ComDeviceEditExit(int port)
{
    CheckGuiThread();
    // Ports count from 1 and the edits from 0: COM3 is m_comDeviceEdits[2]. A port of 0 must not
    // be passed.
    QLineEdit* edit = m_comDeviceEdits[port - 1];
    std::string path = edit->text().trimmed().toStdString();
    PlatformSettings& platform = PlatformSettings::Get();
    // Merely leaving the box runs this handler, so an unchanged path must cost nothing.
    if (path == platform.GetComPortPath(static_cast<uint8_t>(port)))
        return;
    if (!platform.SetComPortPath(static_cast<uint8_t>(port), path)) {
        MessageBoxRequest request{"\"" + FileNameToWindows1252(path.c_str()) +
                                      "\" cannot be used as the device of COM" + std::to_string(port) + ".",
                                  "Error", MessageBoxIcon::Error, MessageBoxButtons::Ok, IDOK};
        ShowMessageBox(request);
        // The refused path was not taken, so the box goes back to the stored one.
        edit->setText(QString::fromStdString(platform.GetComPortPath(static_cast<uint8_t>(port))));
        return;
    }
    // The port map follows only once PlatformSettings has accepted the path, which keeps the two
    // in agreement.
    ComPortMap::Get().SetDevicePath(static_cast<uint8_t>(port), path);
}

void TSettingsScr::ComDeviceDefaultBtnClick(int port)
{
    CheckGuiThread();
    std::string path = PlatformSettings::GetDefaultComPortPath(static_cast<uint8_t>(port));
    // Settings, port map and box are changed together; leaving one out would show a path other
    // than the one in use.
    PlatformSettings::Get().SetComPortPath(static_cast<uint8_t>(port), path);
    ComPortMap::Get().RestoreDefault(static_cast<uint8_t>(port));
    m_comDeviceEdits[port - 1]->setText(QString::fromStdString(path));
}

void TSettingsScr::ResultsServiceHostEditExit()
{
    CheckGuiThread();
    std::string host = m_serviceHostEdit->text().trimmed().toStdString();
    PlatformSettings& platform = PlatformSettings::Get();
    if (host == platform.GetResultsServiceHost())
        return;
    // A refused name is reported and the stored one put back, as for the COM devices; blanks
    // around the name are trimmed before it is compared or stored.
    if (!platform.SetResultsServiceHost(host)) {
        MessageBoxRequest request{"\"" + host + "\" is not a host name.", "Error", MessageBoxIcon::Error,
                                  MessageBoxButtons::Ok, IDOK};
        ShowMessageBox(request);
        m_serviceHostEdit->setText(QString::fromStdString(platform.GetResultsServiceHost()));
    }
}
