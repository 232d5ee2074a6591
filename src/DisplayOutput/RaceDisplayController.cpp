#include "DisplayOutput/RaceDisplayController.h"

#include "Debugging/DebugLog.h"
#include "DisplayOutput/DisplayRefresher.h"
#include "Foundation/Fibre.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/RaceGap.h"
#include "Model/DriverSorter.h"
#include "Model/Meeting.h"
#include "Model/Settings.h"
#include "Timing/DriverRaceData.h"
#include "Timing/LapCounter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t cRunningColour = RGBColour(0, 160, 0);
constexpr uint32_t cImprovedColour = RGBColour(0, 0, 255);
constexpr uint32_t cOtherColour = RGBColour(0, 0, 0);
constexpr int cCellSize = 100;

class ProgramRaceDisplaySource : public RaceDisplaySource
{
public:
    void GetStandings(std::vector<DriverRaceData>& cars) override { LapCounter::Get().GetStandings(cars); }
    void GetNextRace(uint8_t& race, uint8_t& round) override { GetMeeting().GetNextRace(race, round); }
    uint8_t GetCurrentRoundCount() override { return GetMeeting().GetCurrentRoundCount(); }
    std::string GetRaceNameString(uint8_t race) override { return GetMeeting().GetRaceNameString(race); }
};

void FormatLapTime(char* text, uint32_t time)
{
    FormatFixedPoint(text, static_cast<int>(time), 2, 2);
}
} // namespace

std::unique_ptr<RaceDisplaySource> MakeProgramRaceDisplaySource()
{
    return std::make_unique<ProgramRaceDisplaySource>();
}

RaceDisplayController::RaceDisplayController(Settings& settings, std::unique_ptr<RaceDisplaySource> source,
                                             std::function<void()> frameBegun, GuiPoster guiPoster)
    : DisplayController(settings, std::move(frameBegun)), m_source(std::move(source)), m_guiPoster(std::move(guiPoster))
{
}

RaceDisplayController& RaceDisplayController::Get()
{
    static RaceDisplayController controller(
        Settings::Get(), MakeProgramRaceDisplaySource(), [] { DisplayRefresher::Get().Start(); },
        [](std::function<void()> work) {
            if (VisualThread* gui = pVisualThread)
                gui->Post(std::move(work));
            else
                work();
        });
    return controller;
}

uint8_t RaceDisplayController::GetMode(uint8_t phase)
{
    uint8_t base = 0;
    if (m_parameters.roundType == eFinalRound) {
        base = 12;
    } else {
        uint8_t compareType = m_parameters.compareType;
        if (compareType == eSortOnFastestLap)
            base = 4;
        else if (compareType == eSortOnBestConsecLaps)
            base = 8;
    }
    return static_cast<uint8_t>(base + 1 + phase);
}

void RaceDisplayController::LiveRaceSwitched(uint8_t race, const LiveRaceParameters& parameters)
{
    MutexLock lock(m_mutex);
    try {
        OpenConfiguredDisplay();
    } catch (KVTException& e) {
        StatusMessageHook::Post(e.GetMessage());
    }
    m_race = race;
    m_parameters = parameters;
    m_nextUp[0] = 0;
    m_highlightedCar = cNoCar;
    m_highlightedTransponder = 0;
    SelectColumns(GetMode(0));
    Draw();
}

void RaceDisplayController::LiveRaceStateOrTimeChanged(uint8_t state, int32_t seconds)
{
    MutexLock lock(m_mutex);
    if (state == RaceDisplayState_Racing && seconds == 30)
        RequestNextUpText();
    if (seconds != m_seconds) {
        m_seconds = seconds;
        Draw();
    }
    if (state != m_state) {
        m_state = state;
        if (state == RaceDisplayState_Racing) {
            SelectColumns(GetMode(1));
            Draw();
        } else if (state == RaceDisplayState_Finishing) {
            SelectColumns(GetMode(2));
            Draw();
        }
    }
}

void RaceDisplayController::LiveResultsChanged(uint8_t carIndex, uint32_t transponder)
{
    MutexLock lock(m_mutex);
    m_highlightedCar = carIndex;
    m_highlightedTransponder = transponder;
    Draw();
}

void RaceDisplayController::LiveRaceFinished()
{
    MutexLock lock(m_mutex);
    m_highlightedCar = cNoCar;
    m_highlightedTransponder = 0;
    SelectColumns(GetMode(3));
    Draw();
}

std::string RaceDisplayController::GetNextUpText()
{
    MutexLock lock(m_mutex);
    return m_nextUp;
}

void RaceDisplayController::RequestNextUpText()
{
    std::weak_ptr<RaceDisplaySource> source = m_source;
    const uint8_t race = m_race;
    // The source outlives a test's controller only through this reference; the program's lives on.
    auto work = [this, source, race] {
        if (auto held = source.lock())
            SetNextUpText(race, MakeNextUpText(*held));
    };
    if (m_guiPoster)
        m_guiPoster(std::move(work));
    else
        work();
}

void RaceDisplayController::SetNextUpText(uint8_t race, const std::string& text)
{
    MutexLock lock(m_mutex);
    if (race != m_race)
        return;
    // At most 79 characters.
    size_t length = std::min(text.size(), cNextUpSize - 2);
    text.copy(m_nextUp, length);
    m_nextUp[length] = 0;
}

std::string RaceDisplayController::MakeNextUpText(RaceDisplaySource& source)
{
    try {
        uint8_t race = 0;
        uint8_t round = 0;
        source.GetNextRace(race, round);
        if (round == source.GetCurrentRoundCount())
            return {};
        return "Next Up:  Race " + std::to_string(race + 1) + " - " + source.GetRaceNameString(race);
    } catch (KVTException&) {
        return {};
    }
}

void RaceDisplayController::DrawRow(const std::vector<DriverRaceData>& cars, size_t r)
{
    const DriverRaceData& car = cars[r];
    uint32_t colour = cOtherColour;
    if (car.GetState() == DriverRaceState_Running)
        colour = cRunningColour;
    else if (car.GetState() == DriverRaceState_Finished && car.HasImproved())
        colour = cImprovedColour;
    m_output->StartRow(colour);
    for (int i = 0; i < GetColumnCount(); ++i) {
        char text[cCellSize] = {};
        switch (GetColumn(i)) {
        case 1: {
            bool highlighted = (m_highlightedTransponder != 0 && car.GetTransponder() == m_highlightedTransponder) ||
                               (m_highlightedCar != cNoCar && car.GetCarIndex() == m_highlightedCar);
            std::snprintf(text, sizeof(text), highlighted ? "%i \x95" : "%i", static_cast<int>(r + 1));
            break;
        }
        case 2:
            car.GetCarText(text, sizeof(text));
            break;
        case 3:
            car.GetDriverName(text, sizeof(text));
            break;
        case 13:
            car.Format(text);
            break;
        case 15:
            FormatLapTime(text, car.GetLastCountedLapTime());
            break;
        case 16:
            FormatLapTime(text, car.GetFastestLap());
            break;
        case 17:
            FormatLapTime(text, car.GetBestConsecutiveLapsTime(m_parameters.consecLaps));
            break;
        case 20:
            if (r == 0)
                car.Format(text);
            else
                car.GetGap(cars[0]).GetText(text);
            break;
        case 27:
            car.GetEarlierPositionText(text, sizeof(text));
            break;
        case 29:
            car.GetPredictedResult().Format(text);
            break;
        case 30:
            car.GetPredictedPositionText(text, sizeof(text));
            break;
        default:
            break;
        }
        m_output->AddCell(text);
    }
    m_output->EndRow();
}

void RaceDisplayController::Draw()
{
    MutexLock lock(m_mutex);
    if (!m_output || !m_output->BeginFrame())
        return;
    try {
        m_output->EnableBottomBox(0);
        std::vector<DriverRaceData> cars;
        m_source->GetStandings(cars);
        size_t n = cars.size();

        double width = m_output->GetContentWidth();
        double height = m_output->GetContentHeight() - m_output->GetBottomBoxesHeight();
        double heightScale = n <= 10 ? height / 480.0 : height / (48.0 * static_cast<double>(std::min<size_t>(n, 20)));
        double widthScale = width / GetLayoutWidth();
        double scale = std::min(heightScale, widthScale);
        int32_t fontSize = std::max(1, static_cast<int32_t>(std::lround(scale * 20)));
        m_output->SetHeaderFont(fontSize);
        m_output->SetBodyFont(fontSize);
        m_output->SetRowHeight(std::max(1, static_cast<int32_t>(std::lround(scale * 33))));
        m_output->SetScale(scale);

        char text[cCellSize];
        if (m_race != cNoRace) {
            std::snprintf(text, sizeof(text), "%i", m_race + 1);
            m_output->DrawTitle(text, 1);
        }
        if (m_seconds != -1) {
            SecondsToText(text, m_seconds, 2, false);
            m_output->DrawTitle(text, 0);
        }

        uint8_t codes[cMaxColumns];
        for (int i = 0; i < GetColumnCount(); ++i)
            codes[i] = static_cast<uint8_t>(GetColumn(i));
        int sortField = GetPrintFieldForSortType(m_parameters.compareType, false);
        m_output->StartTable(codes, GetColumnCount(), sortField, static_cast<int>(n), m_parameters.consecLaps);
        for (size_t r = 0; r < n; ++r)
            DrawRow(cars, r);
        m_output->EndTable();
        m_output->DrawBottomText(0, m_nextUp);
    } catch (KVTException&) {
        m_output->EndFrame();
        throw;
    }
    m_output->EndFrame();
}
