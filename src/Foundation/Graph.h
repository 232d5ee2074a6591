#pragma once
// The data of a lap chart: one line per car, one point per lap. The meeting fills it for a
// race and round; only the printed output draws it.
#include <cstddef>
#include <cstdint>
#include <vector>

enum GraphKind : uint8_t
{
    eGraphPositions = 1,
    eGraphFastest = 2,
    eGraphLapTimes = 255
};

struct GraphPoint
{
    uint32_t x; // lap number
    uint32_t y; // rank or time in hundredths
};

class GraphLine
{
public:
    static constexpr size_t cNameSize = 32;

    GraphLine(int16_t id, const char* name, uint32_t colour);

    int16_t GetId() const { return m_id; }
    uint32_t GetColour() const { return m_colour; }
    const char* GetName() const { return m_name; }
    size_t GetPointCount() const { return m_points.size(); }
    // Beyond the points: InvalidValueException "Graph point".
    const GraphPoint& GetPoint(size_t index) const;
    void AddPoint(uint32_t x, uint32_t y) { m_points.push_back({x, y}); }

private:
    int16_t m_id;
    uint32_t m_colour; // red in the low byte
    std::vector<GraphPoint> m_points;
    char m_name[cNameSize] = {};
};

class Graph
{
public:
    static constexpr size_t cTitleSize = 32;
    static constexpr size_t cColourCount = 10;

    // Kinds 1, 2 and 255 fix the titles and what y holds; any other kind has empty titles.
    explicit Graph(uint8_t kind);

    // Joins the line with that id, or starts one with that name and the next colour (the
    // name of a known line stays); then widens the ranges to take the point in.
    void AddPoint(int16_t lineId, const char* lineName, uint32_t x, uint32_t y);
    // Needs at least two distinct x and two distinct y values.
    bool IsDrawable() const;

    uint8_t GetKind() const { return m_kind; }
    // 0: y is a rank (1 = first); 1: y is a time in hundredths.
    uint8_t GetYIsValue() const { return m_yIsValue; }
    // 1: whole numbers; 2: hundredths shown with two decimals.
    uint8_t GetYLabelFormat() const { return m_yLabelFormat; }
    const char* GetXAxisTitle() const { return m_xAxisTitle; }
    const char* GetYAxisTitle() const { return m_yAxisTitle; }
    uint32_t GetXMin() const { return m_xMin; }
    uint32_t GetXMax() const { return m_xMax; }
    uint32_t GetYMin() const { return m_yMin; }
    uint32_t GetYMax() const { return m_yMax; }
    size_t GetLineCount() const { return m_lines.size(); }
    // Beyond the lines: InvalidValueException "Graph line number".
    const GraphLine& GetLine(size_t index) const;

private:
    uint8_t m_kind;
    uint8_t m_yIsValue = 0;
    uint8_t m_yLabelFormat = 1;
    uint8_t m_colourCounter = 0;
    std::vector<GraphLine> m_lines;
    char m_xAxisTitle[cTitleSize] = {};
    char m_yAxisTitle[cTitleSize] = {};
    uint32_t m_xMin = UINT32_MAX;
    uint32_t m_xMax = 0;
    uint32_t m_yMin = UINT32_MAX;
    uint32_t m_yMax = 0;
};
