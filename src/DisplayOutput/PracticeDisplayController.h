#pragma once
// The practice page of the spectator display: the practice table in the practice timer's order,
// each row in its driver's archive class colour, the transponder that passed last marked.
//
// Threads: the display manager's requests and the refresher call it under the controller's mutex.
#include "DisplayOutput/DisplayController.h"

#include <cstdint>
#include <memory>
#include <vector>

class DriverPracticeData;

// What the practice page reads of the practice timer.
class PracticeDisplaySource
{
public:
    virtual ~PracticeDisplaySource() = default;
    // Copies of every entry in practice order.
    virtual void GetSortedTable(std::vector<DriverPracticeData>& table) = 0;
    virtual uint8_t GetSortType() = 0;
    virtual uint32_t GetMinRunGap() = 0;
};

class PracticeDisplayController : public DisplayController
{
public:
    PracticeDisplayController(Settings& settings, std::unique_ptr<PracticeDisplaySource> source,
                              std::function<void()> frameBegun = {});
    // The program-wide controller; until a source is installed the table is empty.
    static PracticeDisplayController& Get();
    void SetSource(std::unique_ptr<PracticeDisplaySource> source);

    // Opens the configured display and shows the practice columns.
    void Start();
    void Stop();
    void DriverPassed(uint32_t transponder);
    void Clear();
    void Draw() override;

    // The row colour of a practice driver: the colour of the member's class as the practice
    // timer resolved it, black when unknown.
    static uint32_t GetClassColour(const DriverPracticeData& entry);

private:
    std::unique_ptr<PracticeDisplaySource> m_source;
    uint32_t m_highlightedTransponder = 0;
};
