#pragma once
// The Settings screen: every control shows one field of the settings record and writes it back
// as soon as it changes; the decoder, heat board, start lights and spectator display go through
// the objects that drive them. Platform.ini's settings (the device of each COM port and the
// results-service host) are edited here too and saved with the settings at close.
// GUI thread only.
#include "Frames/KVTBaseScr.h"

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TKVTStringGrid;
class TimingHardwareController;
class HeatBoard;
class LightsControl;
class AudioOut;

// A port list whose texts are renewed each time it drops down.
class TPortComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TSettingsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    // What the screen drives; the program-wide objects unless given.
    struct Dependencies
    {
        TimingHardwareController* hardware = nullptr;
        HeatBoard* heatBoard = nullptr;
        LightsControl* lights = nullptr;
        std::function<void()> playTestSounds; // AudioOut::PlayTestSounds
    };

    explicit TSettingsScr(QWidget* owner);
    TSettingsScr(QWidget* owner, const Dependencies& dependencies);

    void ActivateScreen() override;
    void DeactivateScreen() override;

    // Handlers, named as the controls they serve.
    void LapCounterTypeBoxChange();
    void PortBoxChange();
    void RaceDisplayBoxChange();
    void LapBeepNoneRadioClick();
    void StaggeredStartGapBoxExit();
    void CsvImportAbilityMultiplierEditExit();
    void TracksGridExit();
    void ChoosePersonalBestsFileBtnClick();
    void TestAMBBtnClick();
    void EditLoanTranspondersBtnClick();
    void TestSoundsBtnClick();
    void TestDisplayBtnClick();
    void HeatBoardTypeBoxChange();
    void HeatBoardPortBoxChange();
    void LightsTypeBoxChange();
    void LightsPortBoxChange();
    void RegionBoxChange();
    void RulesBoxChange();
    void PrinterBoxChange();
    void ComDeviceEditExit(int port);
    void ComDeviceDefaultBtnClick(int port);
    void ResultsServiceHostEditExit();

private:
    void BuildLapCountingSheet(QTabWidget* tabs);
    void BuildPrintingSheet(QTabWidget* tabs);
    void BuildLiveResultsSheet(QTabWidget* tabs);
    void BuildWebCsvSheet(QTabWidget* tabs);
    void BuildAudioSheet(QTabWidget* tabs);
    void BuildDisplaysSheet(QTabWidget* tabs);
    void BuildGeneralSheet(QTabWidget* tabs);
    void BuildTracksSheet(QTabWidget* tabs);

    void FillFromSettings();
    void FillLapCounting();
    void FillPrinters();
    void FillAudio();
    void FillDisplays();
    void FillMemberFields();
    void FillOutputs();
    void FillRegionAndRules();
    void FillPlatform();
    void ApplyDecoder(uint8_t type, uint8_t port);
    void ApplyMemberFieldRule();
    void RebuildRegionCaptions();

    QCheckBox* AddCheck(QWidget* parent, const char* name, const char* caption, std::function<void(uint8_t)> write);
    QLineEdit* AddNumberBox(QWidget* parent, const char* name, std::function<void(int64_t)> write);

    // The program-wide objects are looked up when first used, never at construction.
    TimingHardwareController& Hardware() const;
    HeatBoard& Board() const;
    LightsControl& Lights() const;

    Dependencies m_deps;
    bool m_filling = false;

    QTabWidget* m_tabs = nullptr;
    QComboBox* m_lapCounterTypeBox = nullptr;
    TPortComboBox* m_portBox = nullptr;
    QLabel* m_portLabel = nullptr;
    QLineEdit* m_ipAddressBox = nullptr;
    QLabel* m_ipAddressLabel = nullptr;
    QCheckBox* m_multipleTranspondersCheck = nullptr;
    QLabel* m_multipleTranspondersNote = nullptr;
    QCheckBox* m_loopInMidGridCheck = nullptr;
    QPushButton* m_testAmbBtn = nullptr;
    QPushButton* m_loanBtn = nullptr;
    QLabel* m_decoderErrorLabel = nullptr;

    QComboBox* m_printerBox = nullptr;
    std::vector<std::pair<QCheckBox*, std::function<uint8_t()>>> m_checks;
    std::vector<std::pair<QLineEdit*, std::function<int64_t()>>> m_numberBoxes;
    QCheckBox* m_printAssociationCheck = nullptr;
    QCheckBox* m_displayAssociationCheck = nullptr;
    QLabel* m_finalsCopiesLabel = nullptr;
    QLabel* m_finalsGraphLabel = nullptr;
    QComboBox* m_qualifyingGraphBox = nullptr;
    QComboBox* m_finalsGraphBox = nullptr;
    QLineEdit* m_lapsToAveBox = nullptr;
    // Member field check -> print field check.
    std::vector<std::pair<QCheckBox*, QCheckBox*>> m_memberPrintPairs;

    QLineEdit* m_abilityMultiplierEdit = nullptr;

    QRadioButton* m_allVoicesRadio = nullptr;
    QRadioButton* m_startFinishVoicesRadio = nullptr;
    QRadioButton* m_noVoicesRadio = nullptr;
    QRadioButton* m_lapBeepRadios[3] = {}; // by setting: 0 Basic, 1 Predictive, 2 None
    QLineEdit* m_staggerBox = nullptr;

    QComboBox* m_raceDisplayBox = nullptr;
    std::vector<std::string> m_displayDevices;
    QComboBox* m_heatBoardTypeBox = nullptr;
    TPortComboBox* m_heatBoardPortBox = nullptr;
    QLabel* m_heatBoardPortLabel = nullptr;
    QComboBox* m_lightsTypeBox = nullptr;
    TPortComboBox* m_lightsPortBox = nullptr;
    QLabel* m_lightsPortLabel = nullptr;

    QLineEdit* m_personalBestsEdit = nullptr;
    QComboBox* m_regionBox = nullptr;
    QComboBox* m_rulesBox = nullptr;
    std::vector<QLineEdit*> m_comDeviceEdits;
    QLineEdit* m_serviceHostEdit = nullptr;

    TKVTStringGrid* m_tracksGrid = nullptr;
};

extern TSettingsScr* SettingsScr;
