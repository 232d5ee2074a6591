/*
 * Stands in for the screens and the race data, so that drawing can be checked without a window. A
 * test adds named displays and installs them; the code under test then opens a device, asks it for
 * a page, draws and presents, and Present copies the page's lists into a frame that the test reads
 * later. Devices and pages refer back to their RecordingDisplays, which holds the sizes, frames
 * and counters under one mutex and so must outlive them.
 */
#pragma once
// Displays for the spectator-display tests: named displays of a chosen resolution whose pages
// are recording surfaces at 96 pixels per inch; every frame shown is kept with what was drawn.
// A race source whose standings and meeting answers the test sets.
#include "DisplayOutput/DisplayDevice.h"
#include "DisplayOutput/RaceDisplayController.h"
#include "Foundation/KVTException.h"
#include "Timing/DriverRaceData.h"
#include "support/RecordingSurface.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct ShownFrame
{
    std::string device;
    RecordingSurface::Rect area; // left, top, right, bottom of the part shown
    std::vector<RecordingSurface::BoxText> boxTexts;
    std::vector<RecordingSurface::Text> texts;
    std::vector<RecordingSurface::Rect> fills;

    // Only the texts drawn into a box, in drawing order; those placed at a point are left out.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& text : boxTexts)
            out.push_back(text.text);
        return out;
    }
    // Needs an exact match and returns the first one, or null. The pointer leads into this frame,
    // so it dies when the frame is destroyed or assigned to.
    const RecordingSurface::BoxText* Find(const std::string& text) const
    {
        for (const auto& drawn : boxTexts)
            if (drawn.text == text)
                return &drawn;
        return nullptr;
    }
};

class RecordingDisplays : public DisplayDevices
{
public:
    // Runs inside Present, on the drawing thread.
    std::function<void()> onPresent;
    // Makes CreatePage return null while Open still succeeds. It is read without the lock, so set
    // it before another thread draws.
    bool pagesFail = false;

    void Add(const std::string& name, int32_t width, int32_t height)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Adding a name again replaces its size; devices already opened keep the old one.
        m_sizes[name] = {width, height};
    }

    std::unique_ptr<DisplayDevice> Open(const char* deviceName) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Counted before the lookup, so failed attempts are included.
        ++m_opens;
        // The name is turned into a std::string here and therefore must not be null.
        auto found = m_sizes.find(deviceName);
        if (found == m_sizes.end())
            return nullptr;
        return std::make_unique<Device>(*this, deviceName, found->second.first, found->second.second);
    }

    std::vector<ShownFrame> Frames()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Returned by value, so the caller can go through the frames while another thread adds
        // more.
        return m_frames;
    }
    size_t FrameCount()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames.size();
    }
    ShownFrame LastFrame()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // With nothing shown yet this is an empty frame, in which Find returns null and Texts has
        // no front element.
        return m_frames.empty() ? ShownFrame{} : m_frames.back();
    }
    int Opens()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_opens;
    }
    int LivePages()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_livePages;
    }

private:
    class Page : public RecordingSurface
    {
    public:
        Page(RecordingDisplays& owner) : m_owner(owner)
        {
            // The mutex is not recursive, so a page must not be created or destroyed by code that
            // already holds it.
            std::lock_guard<std::mutex> lock(m_owner.m_lock);
            ++m_owner.m_livePages;
        }
        ~Page() override
        {
            std::lock_guard<std::mutex> lock(m_owner.m_lock);
            --m_owner.m_livePages;
        }

    private:
        RecordingDisplays& m_owner;
    };

    class Device : public DisplayDevice
    {
    public:
        Device(RecordingDisplays& owner, std::string name, int32_t width, int32_t height)
            : m_owner(owner), m_name(std::move(name)), m_width(width), m_height(height)
        {
        }
        int32_t GetHorzRes() override { return m_width; }
        int32_t GetVertRes() override { return m_height; }
        std::unique_ptr<DrawingSurface> CreatePage() override
        {
            if (m_owner.pagesFail)
                return nullptr;
            auto page = std::make_unique<Page>(m_owner);
            // At this density 20 points come to 20 x 96 / 72 = 26.7, or 27 pixels.
            page->logPixels = 96;
            page->horzRes = m_width;
            page->vertRes = m_height;
            return page;
        }
        bool Present(DrawingSurface& surface, int32_t left, int32_t top, int32_t width, int32_t height) override
        {
            // Called before the lock is taken, so the callback may itself use FrameCount or
            // LastFrame without deadlock.
            if (m_owner.onPresent)
                m_owner.onPresent();
            auto& page = static_cast<RecordingSurface&>(surface);
            // The lists are copied, as the page usually dies soon afterwards. Left 10 and width
            // 1260 are stored as right edge 1270.
            ShownFrame frame{
                m_name, {1, left, top, left + width, top + height, 0}, page.boxTexts, page.texts, page.fills};
            std::lock_guard<std::mutex> lock(m_owner.m_lock);
            m_owner.m_frames.push_back(std::move(frame));
            return true;
        }

    private:
        RecordingDisplays& m_owner;
        std::string m_name;
        int32_t m_width;
        int32_t m_height;
    };

    std::mutex m_lock;
    std::map<std::string, std::pair<int32_t, int32_t>> m_sizes;
    std::vector<ShownFrame> m_frames;
    int m_opens = 0;
    int m_livePages = 0;
};

// Installs the displays for the test's lifetime.
class InstalledDisplays
{
public:
    InstalledDisplays() : displays(std::make_shared<RecordingDisplays>()) { SetDisplayDevices(displays); }
    ~InstalledDisplays() { SetDisplayDevices(nullptr); }
    std::shared_ptr<RecordingDisplays> displays;
};

// Answers from public fields that the test may change between calls. The cars are handed out in
// the order given, without sorting, so the test must list them in race order.
class FakeRaceSource : public RaceDisplaySource
{
public:
    std::vector<DriverRaceData> cars;
    uint8_t nextRace = 1;
    uint8_t nextRound = 1;
    bool nextFails = false;
    uint8_t roundCount = 3;

    void GetStandings(std::vector<DriverRaceData>& out) override { out = cars; }
    void GetNextRace(uint8_t& race, uint8_t& round) override
    {
        // Throws before either output is written, so the caller's values stay as they were.
        if (nextFails)
            throw KVTException(77);
        race = nextRace;
        round = nextRound;
    }
    uint8_t GetCurrentRoundCount() override { return roundCount; }
    // Race numbers count from zero: race 1 is named Heat 2.
    std::string GetRaceNameString(uint8_t race) override { return "Heat " + std::to_string(race + 1); }
};

// A car with a result: laps, total time and each lap's time (hundredths).
inline DriverRaceData MakeCar(int16_t member, uint8_t carIndex, uint32_t transponder, uint16_t laps, uint32_t lapTime,
                              bool running = true)
{
    DriverRaceData car(member, carIndex, 255);
    car.SetTransponder(transponder);
    LapTimeList list;
    uint32_t total = 0;
    for (uint16_t lap = 0; lap < laps; ++lap) {
        // Each lap is one hundredth longer than the last: 3 laps from 2000 give 2000, 2001 and
        // 2002, a total of 6003.
        list.emplace_back(lapTime + lap, 1);
        total += lapTime + lap;
    }
    // The first lap is the shortest, so lapTime is also the best. With no laps the list is empty
    // and both times are 0.
    car.Set(total, laps, laps ? lapTime : 0, list);
    if (running)
        car.StartCar(0);
    return car;
}
