#include "DisplayOutput/PracticeDisplayController.h"

#include "DisplayOutput/DisplayRefresher.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Model/DriverPracticeData.h"
#include "Model/DriverSorter.h"
#include "Model/Settings.h"

#include <cstdio>

namespace {
constexpr uint32_t cClassColours[20] = {
    RGBColour(0, 160, 0),     RGBColour(0, 0, 255),   RGBColour(230, 0, 0),     RGBColour(200, 0, 150),
    RGBColour(255, 104, 32),  RGBColour(136, 0, 21),  RGBColour(0, 176, 240),   RGBColour(0, 255, 0),
    RGBColour(249, 168, 7),   RGBColour(116, 0, 188), RGBColour(113, 135, 189), RGBColour(146, 208, 80),
    RGBColour(255, 102, 255), RGBColour(200, 136, 0), RGBColour(0, 154, 154),   RGBColour(198, 89, 17),
    RGBColour(0, 94, 0),      RGBColour(152, 152, 0), RGBColour(155, 155, 155), RGBColour(47, 117, 181)};
constexpr int cCellSize = 100;

void FormatLapTime(char* text, uint32_t time)
{
    FormatFixedPoint(text, static_cast<int>(time), 2, 2);
}
} // namespace

PracticeDisplayController::PracticeDisplayController(Settings& settings, std::unique_ptr<PracticeDisplaySource> source,
                                                     std::function<void()> frameBegun)
    : DisplayController(settings, std::move(frameBegun)), m_source(std::move(source))
{
}

PracticeDisplayController& PracticeDisplayController::Get()
{
    static PracticeDisplayController controller(Settings::Get(), nullptr, [] { DisplayRefresher::Get().Start(); });
    return controller;
}

void PracticeDisplayController::SetSource(std::unique_ptr<PracticeDisplaySource> source)
{
    MutexLock lock(m_mutex);
    m_source = std::move(source);
}

uint32_t PracticeDisplayController::GetClassColour(const DriverPracticeData& entry)
{
    const uint8_t classIndex = entry.GetMemberClass();
    return classIndex < 20 ? cClassColours[classIndex] : RGBColour(0, 0, 0);
}

void PracticeDisplayController::Start()
{
    MutexLock lock(m_mutex);
    OpenConfiguredDisplay();
    SelectColumns(0);
    Draw();
}

void PracticeDisplayController::Stop()
{
    Close();
}

void PracticeDisplayController::DriverPassed(uint32_t transponder)
{
    MutexLock lock(m_mutex);
    m_highlightedTransponder = transponder;
    Draw();
}

void PracticeDisplayController::Clear()
{
    MutexLock lock(m_mutex);
    m_highlightedTransponder = 0;
    Draw();
}

void PracticeDisplayController::Draw()
{
    MutexLock lock(m_mutex);
    if (!m_output || !m_output->BeginFrame())
        return;
    try {
        m_output->DrawTitle("Practice Results", 0);
        m_output->DrawTitle("ZORVEL", 1);
        std::vector<DriverPracticeData> table;
        uint8_t sortType = 2;
        uint32_t runGap = 0;
        if (m_source) {
            m_source->GetSortedTable(table);
            sortType = m_source->GetSortType();
            runGap = m_source->GetMinRunGap();
        }
        uint8_t bestN = static_cast<uint8_t>(m_settings.GetLapCntToAveForBestNLaps());

        uint8_t codes[cMaxColumns];
        for (int i = 0; i < GetColumnCount(); ++i)
            codes[i] = static_cast<uint8_t>(GetColumn(i));
        m_output->StartTable(codes, GetColumnCount(), GetPrintFieldForSortType(sortType, true),
                             static_cast<int>(table.size()));
        for (size_t r = 0; r < table.size(); ++r) {
            const DriverPracticeData& entry = table[r];
            m_output->StartRow(GetClassColour(entry));
            for (int i = 0; i < GetColumnCount(); ++i) {
                char text[cCellSize] = {};
                switch (GetColumn(i)) {
                case 1:
                    std::snprintf(text, sizeof(text),
                                  m_highlightedTransponder != 0 && entry.GetTransponder() == m_highlightedTransponder
                                      ? "%i \x95"
                                      : "%i",
                                  static_cast<int>(r + 1));
                    break;
                case 3:
                    entry.GetName(text);
                    break;
                case 5:
                    entry.FormatBestRun(text);
                    break;
                case 6:
                    entry.GetBestRun().FormatWholeSeconds(text);
                    break;
                case 7:
                    FormatLapTime(text, entry.GetBestRunAverage(bestN, runGap));
                    break;
                case 8:
                case 16:
                    FormatLapTime(text, entry.GetFastestLap());
                    break;
                case 9:
                    entry.FormatLastRun(text);
                    break;
                case 10:
                    entry.GetLastRun().FormatWholeSeconds(text);
                    break;
                case 11:
                    FormatLapTime(text, entry.GetLastRunBestNAverage(bestN));
                    break;
                case 12:
                    FormatLapTime(text, entry.GetLastRunBestLap());
                    break;
                case 15:
                    FormatLapTime(text, entry.GetLastLapTime());
                    break;
                default:
                    break;
                }
                m_output->AddCell(text);
            }
            m_output->EndRow();
        }
        m_output->EndTable();
    } catch (KVTException&) {
        m_output->EndFrame();
        throw;
    }
    m_output->EndFrame();
}
