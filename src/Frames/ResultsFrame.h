#pragma once
// The Results screen: republishes any result of the loaded meeting after the fact (one race or
// every race of a round, the standings after a round, the finals over the legs) to the printer,
// a web page, a CSV file or the results broadcast, saves the whole meeting as web pages with an
// index, or broadcasts it in full. It holds no data of its own beyond its controls' values.
#include "Frames/KVTBaseScr.h"
#include "Frames/ResultsScreenRules.h"

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
struct OutputDestination;

class TResultsScr : public TKVTBaseScr
{
    Q_OBJECT

public:
    // What the screen asks of the meeting's publishing; the program's are built in, tests
    // install recording ones.
    struct Services
    {
        // The selection's output; the operation's success flag (true for those that report none).
        std::function<bool(const ResultsOutputCall& call, const OutputDestination& destination)> output;
        std::function<bool(const char* indexFileName, bool classTables, bool formulaTables)> saveWebResults;
        std::function<void()> broadcastAllResults;
        // Shows the official the broadcast uploads draining; nothing while no queue dialog exists.
        std::function<void()> waitForQueue;
    };

    explicit TResultsScr(QWidget* owner);

    void SetServices(Services services) { m_services = std::move(services); }
    Services& GetServices() { return m_services; }

    void ActivateScreen() override;
    void DeactivateScreen() override;
    void ResultTypeBoxChange();
    void ApplyControlRules();
    void FillDefaultRaceAndRound();
    void AllRacesBtnClick();
    void SpecificRaceBtnClick();
    void OutputSelection(const OutputDestination& destination);
    void PrintBtnClick();
    void BroadcastBtnClick();
    void BroadcastAllBtnClick();
    void HTMLBtnClick();
    void CSVButtonClick();
    void SaveAllHtmlBtnClick();
    int SelectedType() const;

private:
    void FillResultTypes();
    void SetEditEnabled(QLineEdit* edit, QLabel* label, bool enabled);

    QWidget* m_toolBar = nullptr;
    QToolButton* m_broadcastBtn = nullptr;
    QComboBox* m_resultTypeBox = nullptr;
    QRadioButton* m_allRacesBtn = nullptr;
    QRadioButton* m_specificRaceBtn = nullptr;
    QLabel* m_raceLabel = nullptr;
    QLineEdit* m_raceEdit = nullptr;
    QLabel* m_roundLabel = nullptr;
    QLineEdit* m_roundEdit = nullptr;
    QCheckBox* m_lapTimesCheck = nullptr;
    QCheckBox* m_graphsCheck = nullptr;
    bool m_shownBefore = false;
    Services m_services;
};

extern TResultsScr* ResultsScr;
