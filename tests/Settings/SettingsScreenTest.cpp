/*
 * Runs the Settings screen in a bare host window with scripted message boxes, dialogs and file
 * choosers in place of real ones. A test puts values into the global Settings, activates the
 * screen so that it fills its controls, works a control by its object name, and then reads back
 * Settings, the control and the messages shown. Order matters: the screen picks up changed
 * settings when it is activated, and answers to a message must be queued before the click that
 * raises it. The fixture builds the timing hardware, heat board and lights on a port map and
 * registry of its own.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <fstream>

#include "Components/KVTStringGrid.h"
#include "Debugging/AssertCheck.h"
#include "Forms/ApplicationDialogs.h"
#include "Foundation/Fibre.h"
#include "Frames/SettingsFrame.h"
#include "HardwareIO/ComPortMap.h"
#include "HardwareIO/CommControl.h"
#include "HardwareIO/DevicePortRegistry.h"
#include "HardwareIO/TimingHardwareController.h"
#include "Model/OutputServices.h"
#include "Model/PlatformSettings.h"
#include "Model/Settings.h"
#include "Platform/PlatformTime.h"
#include "Timing/AudioOut.h"
#include "Timing/HeatBoard.h"
#include "Timing/LightsControl.h"
#include "Timing/TimingTestSupport.h"
#include "support/FakePrinterInfo.h"
#include "support/RecordingFileDialogs.h"
#include "support/ScriptedMessageBox.h"
#include "support/ScriptedModalRunner.h"
#include "support/TempFolder.h"
#include "support/TestGuiRunner.h"

namespace {
// Stands in for the spectator display and notes the calls in order, so a test can check both what
// was asked and when.
class RecordingDisplay : public ISpectatorDisplay
{
public:
    void OpenOnDevice(const char* deviceName) override { calls.push_back(std::string("open ") + deviceName); }
    void CloseDisplays() override { calls.push_back("close"); }
    void ShowTest() override { calls.push_back("test"); }
    std::vector<std::string> calls;
};

// Owns everything the screen works with. Settings go back to defaults in the constructor, which
// runs anew for each test, so a test does not inherit the choices of the one before it. The
// platform settings and the global port map are not covered by this; a test that changes them
// restores them itself.
class SettingsScreenTest : public ::testing::Test
{
protected:
    SettingsScreenTest()
    {
        TimingHardwareController::Dependencies dependencies;
        dependencies.commControl = &comm;
        dependencies.registry = &registry;
        dependencies.settings = &Settings::Get();
        // Folders that do not exist keep USB devices of the machine running the tests out of the
        // results.
        dependencies.usbRoots = {"/nonexistent/sys", "/nonexistent/dev"};
        // Comes before the three objects below, which are built on these settings.
        Settings::Get().SetDefaults();
        hardware = std::make_unique<TimingHardwareController>(dependencies);
        heatBoard = std::make_unique<HeatBoard>(comm, registry, Settings::Get());
        lights = std::make_unique<LightsControl>(comm, registry, Settings::Get());
    }
    void SetUp() override
    {
        pVisualThread = new VisualThread();
        // The test thread is the GUI thread here, and has to be registered before the screen is
        // built.
        pVisualThread->SetGuiThreadId(GetCurrentThreadId());
        m_reports = GetAssertionReportCount();
        TSettingsScr::Dependencies deps;
        deps.hardware = hardware.get();
        deps.heatBoard = heatBoard.get();
        deps.lights = lights.get();
        // Looks at audio when the button is pressed, not now, so a test can create it after SetUp;
        // without it the button plays nothing.
        deps.playTestSounds = [this] {
            if (audio)
                audio->PlayTestSounds();
        };
        host = std::make_unique<QWidget>();
        host->resize(956, 608);
        // Owned by host as its parent widget, so it is not deleted separately.
        screen = new TSettingsScr(host.get(), deps);
        ApplicationDialogDependencies dialogDeps;
        dialogDeps.hardware = hardware.get();
        // The buttons for loan transponders and the decoder test open these dialogs, so they must
        // exist before a test clicks them.
        CreateApplicationDialogs(host.get(), dialogDeps);
        screen->resize(860, 600);
    }
    void TearDown() override
    {
        // The screen goes first because it holds plain pointers to the hardware, the heat board
        // and the lights. The visual thread is deleted last, after pending GUI work has been
        // pumped.
        host.reset();
        heatBoard->Shutdown();
        lights->Shutdown();
        SetSpectatorDisplay(nullptr);
        m_gui.Pump(1000, std::chrono::milliseconds(50));
        delete pVisualThread;
        pVisualThread = nullptr;
        EXPECT_EQ(GetAssertionReportCount(), m_reports);
    }
    // A test sets up Settings before this call, since activation is what fills the controls from
    // them.
    void Activate()
    {
        host->show();
        screen->show();
        screen->setEnabled(true);
        screen->ActivateScreen();
    }
    // Finds a control by object name and type. A wrong name or type fails the test but does not
    // stop it: null is returned, and a caller that goes on to use it would crash.
    template <typename T = QWidget> T* Get(const char* name)
    {
        T* widget = screen->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Chooses a drop-down entry as the official does.
    void Choose(const char* box, int index)
    {
        auto* combo = Get<QComboBox>(box);
        combo->setCurrentIndex(index);
        // Qt sends activated for a choice by the user and not for setCurrentIndex, so without this
        // line the screen would not hear of the choice.
        emit combo->activated(index);
    }
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : m_boxes.Shown())
            texts.push_back(box.text);
        return texts;
    }
    QStringList Items(const char* box)
    {
        QStringList items;
        auto* combo = Get<QComboBox>(box);
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    ComPortMap portMap;
    // Built from portMap, so it must stay declared after it: members are created in this order and
    // destroyed in reverse.
    CommControl comm{portMap};
    DevicePortRegistry registry;
    std::unique_ptr<TimingHardwareController> hardware;
    std::unique_ptr<HeatBoard> heatBoard;
    std::unique_ptr<LightsControl> lights;
    std::unique_ptr<AudioOut> audio;
    TestGuiRunner m_gui;
    ScriptedMessageBox m_boxes;
    ScriptedModalRunner m_dialogs;
    std::unique_ptr<QWidget> host;
    TSettingsScr* screen = nullptr;
    int m_reports = 0;
};

TEST_F(SettingsScreenTest, SheetsAndFirstSheetShown)
{
    Settings::Get().SetLapCounterType(eDecoderNone);
    Activate();
    auto* tabs = Get<QTabWidget>("PageControl");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Lap Counting", "Printing", "Live Results", "Web/CSV", "Audio", "Displays",
                                   "General", "Tracks"}));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(Items("LapCounterTypeBox"),
              (QStringList{"None", "AMB System 20", "AMBrc & IRace", "AMBrc3 & rc4", "Vostok"}));
    EXPECT_EQ(Get<QPushButton>("TestAMBBtn")->toolTip(), "Allows transponders to be tested");
    EXPECT_EQ(Get<QPushButton>("EditLoanTranspondersBtn")->toolTip(),
              "Allows loan transponders to be added and edited");
    // No decoder: its controls are off.
    EXPECT_FALSE(Get("PortBox")->isEnabled());
    EXPECT_FALSE(Get("TestAMBBtn")->isEnabled());
    EXPECT_EQ(Get<QLabel>("DecoderErrorLabel")->text(), "");
    auto* tracks = Get<TKVTStringGrid>("TracksGrid");
    // Cell takes the column first and then the row. Row 0 holds the two headings, which leaves 30
    // rows for tracks.
    EXPECT_EQ(tracks->RowCount(), 31);
    EXPECT_EQ(tracks->Cell(0, 0), "Track Name");
    EXPECT_EQ(tracks->Cell(1, 0), "Count Finals for PBs");
    EXPECT_EQ(Get<QLineEdit>("StaggeredStartGapBox")->text(), "1.00s");
}

TEST_F(SettingsScreenTest, PrinterListEndsWithPrintToPdfAndShowsTheDefaultWhenNoneIsChosen)
{
    // Replaces the printers of the machine, so the list has known contents.
    FakePrinterInfo printers({"Office", "Workshop"}, "Workshop");
    const std::string saved = Settings::Get().GetPrinterName();
    Settings::Get().SetPrinterName("");
    Activate();
    EXPECT_EQ(Items("PrinterNameBox"), (QStringList{"Office", "Workshop", "Print to PDF"}));
    EXPECT_EQ(Get<QComboBox>("PrinterNameBox")->currentText(), "Workshop");
    EXPECT_STREQ(Settings::Get().GetPrinterName(), "") << "showing the default chooses nothing";

    Choose("PrinterNameBox", 2);
    EXPECT_STREQ(Settings::Get().GetPrinterName(), "Print to PDF");
    // A chosen printer stays chosen when the system's default changes.
    printers.Set({"Office"}, "Office");
    // The list is now Office and Print to PDF, so the chosen entry has moved from index 2 to 1. It
    // is still selected because it is found by name.
    screen->ActivateScreen();
    EXPECT_EQ(Get<QComboBox>("PrinterNameBox")->currentText(), "Print to PDF");

    // No printer at all: only the PDF entry, nothing selected.
    printers.Set({}, "");
    Settings::Get().SetPrinterName("");
    screen->ActivateScreen();
    EXPECT_EQ(Items("PrinterNameBox"), (QStringList{"Print to PDF"}));
    // With no default printer the box stays blank; the PDF entry is not chosen on the user's
    // behalf.
    EXPECT_EQ(Get<QComboBox>("PrinterNameBox")->currentIndex(), -1);
    Settings::Get().SetPrinterName(saved.c_str());
}

TEST_F(SettingsScreenTest, DecoderChoiceSetsThePortAndTheIpAddressBox)
{
    Activate();
    Choose("LapCounterTypeBox", 3);
    Settings& settings = Settings::Get();
    EXPECT_EQ(settings.GetLapCounterType(), 3);
    // The port was not touched by the test: choosing type 3 brings TCP-IP with it.
    EXPECT_EQ(settings.GetLapCounterPort(), cPortCodeTcpIp);
    EXPECT_EQ(Get<QComboBox>("PortBox")->currentText(), "TCP-IP");
    EXPECT_TRUE(Get("IpAddressBox")->isEnabled());
    EXPECT_TRUE(Get("AllowMultipleTranspondersCheck")->isEnabled());
    EXPECT_TRUE(Get("TestAMBBtn")->isEnabled());

    Choose("LapCounterTypeBox", 1);
    EXPECT_EQ(settings.GetLapCounterType(), 1);
    // Type 1 cannot use TCP-IP, so the port is dropped and not carried over, and the box shows no
    // selection.
    EXPECT_EQ(settings.GetLapCounterPort(), cPortCodeNone);
    EXPECT_EQ(Get<QComboBox>("PortBox")->currentIndex(), -1);
    EXPECT_FALSE(Get("IpAddressBox")->isEnabled());
    EXPECT_FALSE(Get("AllowMultipleTranspondersCheck")->isEnabled());
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(SettingsScreenTest, DecoderChangeWhileARaceHoldsTheHardwareIsRefused)
{
    Settings::Get().SetLapCounterType(eDecoderNone);
    Activate();
    // Holds the hardware as a running race would, which is what makes the change below fail.
    hardware->Reserve(TimingHardwareControllerClient_Race);
    Choose("LapCounterTypeBox", 2);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Timing hardware is already in use."});
    // The refusal is told in a message box; the label for decoder errors stays empty.
    EXPECT_EQ(Get<QLabel>("DecoderErrorLabel")->text(), "");
    // Filled again from the settings.
    EXPECT_EQ(Get<QComboBox>("LapCounterTypeBox")->currentIndex(), 0);
    EXPECT_EQ(Settings::Get().GetLapCounterType(), 0);
    hardware->Release(TimingHardwareControllerClient_Race);
}

TEST_F(SettingsScreenTest, UntickingAMemberFieldClearsAndDisablesItsPrintField)
{
    // Both are set before activation, so the print box starts enabled and ticked and there is
    // something to clear.
    Settings::Get().SetDisplayCarMake(1);
    Settings::Get().SetPrintCarMakes(1);
    Activate();
    auto* print = Get<QCheckBox>("PrintCarMakesCheck");
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(print->isChecked());
    Get<QCheckBox>("DisplayCarMakeCheck")->click();
    EXPECT_EQ(Settings::Get().GetDisplayCarMake(), 0);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(print->isChecked());
    EXPECT_EQ(Settings::Get().GetPrintCarMakes(), 0);
    // Ticking the member field again gives the print box back but not its tick: the earlier choice
    // was really cleared, not hidden.
    Get<QCheckBox>("DisplayCarMakeCheck")->click();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_FALSE(print->isChecked());
}

TEST_F(SettingsScreenTest, NumberBoxesWriteOnEveryKeystroke)
{
    Activate();
    // Index 1 is the Printing sheet.
    Get<QTabWidget>("PageControl")->setCurrentIndex(1);
    auto* copies = Get<QLineEdit>("HeatsPrintCopiesBox");
    copies->clear();
    // Stored after every key as 3, 30 and then 300, which does not fit a byte and ends as 300 -
    // 256 = 44.
    QTest::keyClicks(copies, "300");
    EXPECT_EQ(Settings::Get().GetHeatsPrintCopies(), 44);
    // Letters do not reach the box.
    QTest::keyClicks(copies, "x");
    EXPECT_EQ(copies->text(), "300");

    uint16_t before = Settings::Get().GetLapCntToAveForBestNLaps();
    auto* average = Get<QLineEdit>("LapCntToAveBox");
    average->setFocus();
    // Selecting the whole text makes the deletion a single edit, hence exactly one message.
    average->selectAll();
    QTest::keyClick(average, Qt::Key_Delete);
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_NE(m_boxes.Shown()[0].text.find("Lap Count"), std::string::npos) << m_boxes.Shown()[0].text;
    // An empty box is reported and not stored: the setting keeps its value while the box stays
    // empty for the user to go on typing.
    EXPECT_EQ(Settings::Get().GetLapCntToAveForBestNLaps(), before);
    EXPECT_EQ(average->text(), "");
    QTest::keyClicks(average, "12");
    // "1" then "12" are both taken.
    EXPECT_EQ(Settings::Get().GetLapCntToAveForBestNLaps(), 12);
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
}

TEST_F(SettingsScreenTest, LapBeepsNoneAsksAndNoRestoresThePreviousButton)
{
    Settings::Get().SetLapBeepType(1);
    Activate();
    // Queued first, because the question is asked and answered inside the click.
    m_boxes.SetNextAnswer(IDNO);
    Get<QRadioButton>("LapBeepNoneRadio")->click();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    const MessageBoxRequest box = m_boxes.Shown()[0];
    EXPECT_EQ(box.text, "Are you sure?\n\nThere will be NO beeps as cars complete a lap!");
    EXPECT_EQ(box.caption, "Confirm");
    EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
    EXPECT_EQ(box.buttons, MessageBoxButtons::YesNo);
    // Qt has already moved the mark to None by the time the question is answered, so No has to put
    // the previous button back as well as leave the setting alone.
    EXPECT_TRUE(Get<QRadioButton>("LapBeepPredictiveRadio")->isChecked());
    EXPECT_EQ(Settings::Get().GetLapBeepType(), 1);
    m_boxes.SetNextAnswer(IDYES);
    Get<QRadioButton>("LapBeepNoneRadio")->click();
    // Yes stores 2, the value for no beeps.
    EXPECT_EQ(Settings::Get().GetLapBeepType(), 2);
    EXPECT_TRUE(Get<QRadioButton>("LapBeepNoneRadio")->isChecked());
}

TEST_F(SettingsScreenTest, TrackRowsStoreTheFinalsFlagOnlyForYes)
{
    Activate();
    auto* grid = Get<TKVTStringGrid>("TracksGrid");
    const char* flags[] = {"YES", "y", "Yes", "yes", ""};
    for (int row = 1; row <= 5; ++row) {
        // Row 0 is the heading, so grid row 1 is stored as track 0.
        grid->SetCell(0, row, "Track " + std::to_string(row));
        grid->SetCell(1, row, flags[row - 1]);
    }
    // Longer than a stored name may be: 60 characters go in and 49 come back below, the rest being
    // cut without a message.
    grid->SetCell(0, 6, std::string(60, 'N'));
    // Rows are stored when the grid is left, so the handler is called directly.
    screen->TracksGridExit();
    // Only "Yes" and "yes" set the flag; "YES" and "y" are stored as 0 and later shown as "No".
    const uint8_t expected[] = {0, 0, 1, 1, 0};
    for (int track = 0; track < 5; ++track) {
        TrackInfo info{};
        Settings::Get().GetTrack(track, info);
        EXPECT_STREQ(info.name, ("Track " + std::to_string(track + 1)).c_str());
        EXPECT_EQ(info.countFinalsForPbs, expected[track]) << flags[track];
    }
    TrackInfo longName{};
    Settings::Get().GetTrack(5, longName);
    EXPECT_EQ(std::string(longName.name), std::string(49, 'N'));
    // Shown back as Yes/No.
    screen->ActivateScreen();
    EXPECT_EQ(grid->Cell(1, 1), "No");
    EXPECT_EQ(grid->Cell(1, 3), "Yes");
}

TEST_F(SettingsScreenTest, DisplayChoiceGoesThroughTheSpectatorDisplay)
{
    // Shared with the screen's side, so the test can still read the calls. TearDown takes it out
    // again.
    auto display = std::make_shared<RecordingDisplay>();
    SetSpectatorDisplay(display);
    Activate();
    QStringList items = Items("RaceDisplayBox");
    // One entry for no display and at least one screen of the machine.
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0], "<none>");
    Choose("RaceDisplayBox", 1);
    ASSERT_EQ(display->calls.size(), 1u);
    EXPECT_EQ(display->calls[0].rfind("open ", 0), 0u);
    // The device name differs between machines, so the call is compared with the stored setting
    // and not with a fixed text.
    std::string device = Settings::Get().GetRaceDisplayDevice();
    EXPECT_EQ(display->calls[0], "open " + device);
    EXPECT_FALSE(device.empty());
    // Filling the boxes again must find the entry by its stored device name.
    screen->ActivateScreen();
    EXPECT_EQ(Get<QComboBox>("RaceDisplayBox")->currentIndex(), 1);
    Choose("RaceDisplayBox", 0);
    EXPECT_EQ(display->calls.back(), "close");
    EXPECT_STREQ(Settings::Get().GetRaceDisplayDevice(), "");
    Get<QPushButton>("TestDisplayBtn")->click();
    EXPECT_EQ(display->calls.back(), "test");
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(SettingsScreenTest, TestDisplayWithoutADisplayIsReported)
{
    // No display has been installed, which is the case under test.
    Activate();
    Get<QPushButton>("TestDisplayBtn")->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Could not open the spectator display."});
    // Closing with nothing installed is no fault.
    Choose("RaceDisplayBox", 0);
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
}

TEST_F(SettingsScreenTest, TestSoundsPlaysOneTwoThree)
{
    TempFolder folder;
    for (int image = 0; image < AudioOut::cNoOfSounds; ++image) {
        // A WAVE header with no sound data is enough for loading. The lengths 4 and 20 are needed
        // because the pieces contain zero bytes, at which a plain C string would end.
        std::string file =
            "RIFF" + std::string("\x24\x00\x00\x00", 4) + "WAVEfmt " +
            std::string("\x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00", 20) +
            "data" + std::string(4, '\0');
        std::ofstream(folder.File(AudioOut::GetFileName(image)), std::ios::binary) << file;
    }
    RecordingSoundDevice device;
    // A settings object of its own, so the sounds do not depend on the global one.
    Settings sounds;
    audio = std::make_unique<AudioOut>(sounds, device, folder.Path());
    audio->LoadSounds();
    Activate();
    Get<QPushButton>("TestSoundsBtn")->click();
    EXPECT_EQ(device.Names(), (std::vector<std::string>{"01.wav", "02.wav", "03.wav"}));
    // Must go before device and sounds, which it was built from, leave scope at the end of the
    // test.
    audio.reset();
}

TEST_F(SettingsScreenTest, HeatBoardAndLightsOfferSerialPortsAndRefuseAClash)
{
    Activate();
    for (const char* box : {"HeatBoardPortBox", "LightsPortBox"}) {
        QStringList items = Items(box);
        // Nine serial ports and nothing else: the decoder's box also offers TCP-IP, these two do
        // not.
        EXPECT_EQ(items.size(), 9) << box;
        for (const QString& item : items)
            EXPECT_TRUE(item.startsWith("COM")) << item.toStdString();
    }
    EXPECT_TRUE(Items("PortBox").contains("TCP-IP"));
    // With no heat board type chosen there is no port to choose either.
    EXPECT_FALSE(Get("HeatBoardPortBox")->isEnabled());
    Choose("HeatBoardTypeBox", 1);
    EXPECT_EQ(Settings::Get().GetHeatBoardType(), 1);
    EXPECT_TRUE(Get("HeatBoardPortBox")->isEnabled());

    // Claimed in the registry alone, with no device opened: the clash is decided from the
    // registry.
    registry.Claim(eOwnerTimingHardware, eDecoderAmbRc, 1);
    // Finds the entry by the port number stored with it, since its position in the list may
    // differ.
    Choose("HeatBoardPortBox", Get<QComboBox>("HeatBoardPortBox")->findData(1));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"This port is already in use by the Timing Hardware."});
    EXPECT_EQ(Settings::Get().GetHeatBoardPort(), cPortCodeNone);
    // The refused choice is taken back in the box too, so that it does not show a port that was
    // not stored.
    EXPECT_EQ(Get<QComboBox>("HeatBoardPortBox")->currentIndex(), -1);

    Choose("LightsTypeBox", 1);
    Choose("LightsPortBox", Get<QComboBox>("LightsPortBox")->findData(1));
    // The first message came from the heat board, the second from the lights, which are refused
    // for the same claim.
    EXPECT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(Settings::Get().GetLightsPort(), cPortCodeNone);
    registry.Release(eOwnerTimingHardware);
}

TEST_F(SettingsScreenTest, RegionCaptionsFollowTheRegionWhenShown)
{
    Settings::Get().SetRegion(1);
    Activate();
    EXPECT_EQ(Get<QCheckBox>("PrintAssociationNumbersCheck")->text(), "ROAR Numbers");
    EXPECT_EQ(Get<QCheckBox>("DisplayAssociationNumberCheck")->text(), "ROAR Number");
    EXPECT_EQ(Get<QLabel>("FinalsPrintCopiesLabel")->text(), "Main Results:");
    EXPECT_EQ(Get<QLabel>("FinalsGraphLabel")->text(), "Mains");
    // A region chosen here re-captions the screen the next time it is shown.
    Choose("RegionBox", 0);
    EXPECT_EQ(Settings::Get().GetRegion(), 0);
    // The old caption is still there although the region is already stored; activation below
    // renews it.
    EXPECT_EQ(Get<QCheckBox>("PrintAssociationNumbersCheck")->text(), "ROAR Numbers");
    screen->ActivateScreen();
    EXPECT_EQ(Get<QCheckBox>("PrintAssociationNumbersCheck")->text(), "BRCA Numbers");
    QStringList rules = Items("DefaultRulesBox");
    QStringList sorted = rules;
    sorted.sort();
    EXPECT_EQ(rules, sorted);
    // The list is sorted by name, so the position is looked up. The stored value is the rules type
    // of the entry, not its position.
    Choose("DefaultRulesBox", rules.indexOf("ROAR"));
    EXPECT_EQ(Settings::Get().GetDefaultRulesType(), RulesType_Roar);
}

TEST_F(SettingsScreenTest, StaggerAndMultiplierAreCheckedOnLeaving)
{
    Activate();
    auto* stagger = Get<QLineEdit>("StaggeredStartGapBox");
    stagger->setText("2.50s");
    screen->StaggeredStartGapBoxExit();
    // Kept in hundredths of a second: "2.50s" is 250.
    EXPECT_EQ(Settings::Get().GetStaggerTime(), 250u);
    // Half a second is readable but refused, so the message comes from a check of the value and
    // 250 stays in force.
    stagger->setText("0.5s");
    screen->StaggeredStartGapBoxExit();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_NE(m_boxes.Shown()[0].text.find("stagger time"), std::string::npos);
    EXPECT_EQ(Settings::Get().GetStaggerTime(), 250u);

    auto* multiplier = Get<QLineEdit>("CsvImportAbilityMultiplierEdit");
    multiplier->setText("2.5");
    screen->CsvImportAbilityMultiplierEditExit();
    EXPECT_FLOAT_EQ(Settings::Get().GetCsvAbilityMultiplier(), 2.5f);
    // A lone point may be typed into the box but is no number; it is reported when the box is
    // left.
    multiplier->setText(".");
    screen->CsvImportAbilityMultiplierEditExit();
    EXPECT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_FLOAT_EQ(Settings::Get().GetCsvAbilityMultiplier(), 2.5f);
    // The rejected text is replaced by the stored value the next time the screen is filled.
    screen->ActivateScreen();
    EXPECT_EQ(multiplier->text(), "2.5");
}

TEST_F(SettingsScreenTest, LoanButtonOpensTheEditorOfTheDecoderType)
{
    Settings::Get().SetLapCounterType(eDecoderAmbRc);
    Activate();
    Get<QPushButton>("EditLoanTranspondersBtn")->click();
    // Changed without activating the screen again: the button reads the decoder type when it is
    // clicked.
    Settings::Get().SetLapCounterType(eDecoderAmb20);
    Get<QPushButton>("EditLoanTranspondersBtn")->click();
    Get<QPushButton>("TestAMBBtn")->click();
    EXPECT_EQ(m_dialogs.Shown(),
              (std::vector<std::string>{"LoanTransponderMapDlg", "TransponderToCarMapDlg", "TestAMBDlg"}));
}

TEST_F(SettingsScreenTest, ComDevicesAndServiceHostGoToThePlatformSettings)
{
    PlatformSettings& platform = PlatformSettings::Get();
    platform.SetDefaults();
    Activate();
    auto* com3 = Get<QLineEdit>("ComDeviceEdit3");
    // By default port 3 is ttyS2, as the device names count from 0.
    EXPECT_EQ(com3->text(), "/dev/ttyS2");
    com3->setText("/dev/ttyUSB0");
    screen->ComDeviceEditExit(3);
    EXPECT_EQ(platform.GetComPortPath(3), "/dev/ttyUSB0");
    // This is the global port map, not the portMap of the fixture. A change of device has to reach
    // both the stored settings and this map to take effect at once.
    EXPECT_EQ(ComPortMap::Get().GetDevicePath(3), "/dev/ttyUSB0");
    com3->setText("");
    // An empty path is refused with a message and the box goes back to the last good one.
    screen->ComDeviceEditExit(3);
    EXPECT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(com3->text(), "/dev/ttyUSB0");
    Get<QPushButton>("ComDeviceDefaultBtn3")->click();
    EXPECT_EQ(platform.GetComPortPath(3), "/dev/ttyS2");
    EXPECT_EQ(ComPortMap::Get().GetDevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(com3->text(), "/dev/ttyS2");

    auto* host = Get<QLineEdit>("ResultsServiceHostEdit");
    host->setText("results.example.org");
    screen->ResultsServiceHostEditExit();
    EXPECT_EQ(platform.GetResultsServiceHost(), "results.example.org");
    // A scheme and a space are not part of a host name, so the text is refused and the previous
    // host is put back in the box.
    host->setText("http://bad host");
    screen->ResultsServiceHostEditExit();
    EXPECT_EQ(platform.GetResultsServiceHost(), "results.example.org");
    EXPECT_EQ(host->text(), "results.example.org");
    // Platform settings and port map are global and are not reset by the fixture.
    platform.SetDefaults();
    ComPortMap::Get().RestoreDefault(3);
}
} // namespace

namespace {
TEST_F(SettingsScreenTest, ChoosingAPersonalBestFileStoresItAndReportsADamagedOne)
{
    RecordingFileDialogs files;
    TempFolder folder;
    // A UTF-8 file name shows as the desktop shows it.
    std::string path = folder.File("Club\xC3\xA9.kpb");
    std::ofstream(path, std::ios::binary) << "not a personal-best file";
    Activate();
    // The first dialog is cancelled, so the file name read after it is still the old one; the
    // first request must have started from that name.
    files.SetNextCancel();
    Get<QPushButton>("ChoosePersonalBestsFileBtn")->click();
    std::string before = Settings::Get().GetPersonalBestFile();
    files.SetNextPath(path);
    Get<QPushButton>("ChoosePersonalBestsFileBtn")->click();
    ASSERT_EQ(files.AllShown().size(), 2u);
    const FileDialogRequest request = files.AllShown()[0].request;
    EXPECT_EQ(request.title, "Choose Personal Bests File");
    EXPECT_EQ(request.filters, "PB Files|*.kpb|All Files|*.*");
    EXPECT_EQ(request.defaultSuffix, "kpb");
    EXPECT_TRUE(request.mustExist);
    EXPECT_EQ(request.initialDir, before);
    // The path is stored even though the file could not be read as personal bests.
    EXPECT_EQ(Settings::Get().GetPersonalBestFile(), path);
    EXPECT_EQ(Get<QLineEdit>("PersonalBestsEdit")->text().toStdString(), path);
    // The damaged file is reported, its name in the message's Windows-1252; the choice stands.
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_NE(m_boxes.Shown()[0].text.find("Club\xE9.kpb"), std::string::npos) << m_boxes.Shown()[0].text;
}
} // namespace

namespace {
// Every check box writes its own field.
TEST_F(SettingsScreenTest, ChecksWriteTheirFields)
{
    Settings& s = Settings::Get();
    // Read is a function rather than a value, because the field is read again after each click.
    struct Check
    {
        const char* name;
        const char* caption;
        std::function<uint8_t()> read;
    } checks[] = {
        {"AllowMultipleTranspondersCheck", "Allow multiple transponders per car",
         [&] { return s.GetAllowMultipleTranspondersPerCar(); }},
        {"LoopInMidGridCheck", "Enable 'Loop in Middle of Grid' detection", [&] { return s.GetEnableLoopInMidGrid(); }},
        {"PrintArchiveNumbersCheck", "Archive Numbers", [&] { return s.GetPrintArchiveNumbers(); }},
        {"PrintMemberTypesCheck", "Member Types", [&] { return s.GetPrintMemberTypes(); }},
        {"PrintFormulasCheck", "Formulas", [&] { return s.GetPrintFormulas(); }},
        {"PrintCarMakesCheck", "Car Makes", [&] { return s.GetPrintCarMakes(); }},
        {"PrintAssociationNumbersCheck", "BRCA Numbers", [&] { return s.GetPrintAssociationNumbers(); }},
        {"PrintPaidCheck", "Paid", [&] { return s.GetPrintPaid(); }},
        {"PrintLapTimesCheck", "Lap Times", [&] { return s.GetPrintLapTimes(); }},
        {"AutoBroadcastPbsCheck", "Automatically Broadcast PBs", [&] { return s.GetAutoBroadcastPbs(); }},
        {"ImportCsvAbilitiesCheck", "Import Abilities", [&] { return s.GetImportCsvAbilities(); }},
        {"RaceWarning1Check", "1 Minute Before", [&] { return uint8_t(s.GetRaceWarningFlag(1)); }},
        {"RaceWarning10Check", "10 Minutes Before", [&] { return uint8_t(s.GetRaceWarningFlag(10)); }},
        {"RaceWarning20Check", "20 Minutes Before", [&] { return uint8_t(s.GetRaceWarningFlag(20)); }},
        {"DisplayMemberTypeCheck", "Member Type", [&] { return s.GetDisplayMemberType(); }},
        {"DisplayFormulaCheck", "Formula", [&] { return s.GetDisplayFormula(); }},
        {"DisplayCarMakeCheck", "Car Make", [&] { return s.GetDisplayCarMake(); }},
        {"DisplayAssociationNumberCheck", "BRCA Number", [&] { return s.GetDisplayAssociationNumber(); }},
        {"DisplayPaidCheck", "Paid", [&] { return s.GetDisplayPaid(); }},
        {"DisplayExcludeFromFinalsCheck", "Exclude from Finals", [&] { return s.GetDisplayExcludeFromFinals(); }},
        {"DisplayPersonalBestsCheck", "Personal Bests", [&] { return s.GetDisplayPersonalBests(); }},
    };
    // Print fields are offered only with their member fields; a decoder enables its checks.
    s.SetLapCounterType(eDecoderVostok);
    // Done before activation: a print box whose member field is off would be disabled, and
    // clicking it would change nothing.
    for (auto setter : {&Settings::SetDisplayMemberType, &Settings::SetDisplayFormula, &Settings::SetDisplayCarMake,
                        &Settings::SetDisplayAssociationNumber, &Settings::SetDisplayPaid})
        (s.*setter)(1);
    Activate();
    for (const Check& check : checks) {
        SCOPED_TRACE(check.name);
        auto* box = Get<QCheckBox>(check.name);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), check.caption);
        bool was = box->isChecked();
        // The box must agree with its field before the first click, or the comparisons after the
        // clicks would prove nothing.
        EXPECT_EQ(check.read() != 0, was);
        box->click();
        EXPECT_EQ(check.read() != 0, !was);
        // The second click tests the way back and leaves the field as it was for the boxes that
        // follow.
        box->click();
        EXPECT_EQ(check.read() != 0, was);
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(SettingsScreenTest, NumberBoxesWriteTheirFieldsInTheirWidths)
{
    Settings& s = Settings::Get();
    // The expected values show the width of each field: 258 - 256 = 2 in a byte and 65537 - 65536
    // = 1 in 16 bits. Empty text and "7x" count as 0.
    struct Box
    {
        const char* name;
        const char* text;
        std::function<int64_t()> read;
        int64_t expected;
    } boxes[] = {
        {"HeatsPrintCopiesBox", "258", [&] { return s.GetHeatsPrintCopies(); }, 2},
        {"FinalsPrintCopiesBox", "3", [&] { return s.GetFinalsPrintCopies(); }, 3},
        {"OverallPrintCopiesBox", "", [&] { return s.GetOverallPrintCopies(); }, 0},
        {"PrintNoLapTimesBox", "65537", [&] { return s.GetPrintNoLapTimes(); }, 1},
        {"PrintTopMarginBox", "12", [&] { return s.GetPrintTopMargin(); }, 12},
        {"PrintLeftMarginBox", "7x", [&] { return s.GetPrintLeftMargin(); }, 0},
        {"SpectatorLeftMarginBox", "40", [&] { return s.GetSpectatorDisplayLeftMargin(); }, 40},
        {"SpectatorRightMarginBox", "41", [&] { return s.GetSpectatorDisplayRightMargin(); }, 41},
        {"SpectatorTopMarginBox", "42", [&] { return s.GetSpectatorDisplayTopMargin(); }, 42},
        {"SpectatorBottomMarginBox", "43", [&] { return s.GetSpectatorDisplayBottomMargin(); }, 43},
    };
    Activate();
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.name);
        auto* edit = Get<QLineEdit>(box.name);
        ASSERT_NE(edit, nullptr);
        edit->setText(box.text);
        // Qt does not send textEdited for setText, so it is sent by hand. This also lets "7x"
        // reach the handler, which typing would not.
        emit edit->textEdited(box.text);
        EXPECT_EQ(box.read(), box.expected);
    }
    // None of these values is worth a message, not even the ones that are cut or read as 0.
    EXPECT_TRUE(m_boxes.Shown().empty());
}
} // namespace
