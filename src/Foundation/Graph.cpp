/*
 * Collects the points of a chart by line and keeps the range of x and y over all of them. The
 * constructor derives titles and y format from the kind; AddPoint then finds or creates the line
 * for an id and widens the ranges, from which IsDrawable tells whether both axes have an extent.
 * Lines stay in the order in which their ids first came.
 */
#include "Foundation/Graph.h"

#include "Foundation/FontInfo.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

#include <algorithm>

namespace {
constexpr uint32_t cLineColours[Graph::cColourCount] = {
    RGBColour(255, 0, 0),     RGBColour(0, 255, 0),   RGBColour(0, 0, 255), RGBColour(255, 128, 0),
    RGBColour(100, 100, 100), RGBColour(255, 0, 255), RGBColour(128, 0, 0), RGBColour(0, 128, 0),
    RGBColour(0, 0, 128),     RGBColour(128, 0, 255),
};
}

GraphLine::GraphLine(int16_t id, const char* name, uint32_t colour) : m_id(id), m_colour(colour)
{
    SafeStringCopy(m_name, name, sizeof(m_name));
}

const GraphPoint& GraphLine::GetPoint(size_t index) const
{
    if (index >= m_points.size())
        throw InvalidValueException("Graph point", static_cast<int>(index));
    return m_points[index];
}

Graph::Graph(uint8_t kind) : m_kind(kind)
{
    const char* yTitle = "";
    switch (kind) {
    case eGraphPositions:
        yTitle = "Position";
        break;
    case eGraphFastest:
        yTitle = "Who was fastest";
        break;
    case eGraphLapTimes:
        yTitle = "Lap Time";
        m_yIsValue = 1;
        m_yLabelFormat = 2;
        break;
    default:
        return;
    }
    SafeStringCopy(m_xAxisTitle, "Lap", sizeof(m_xAxisTitle));
    SafeStringCopy(m_yAxisTitle, yTitle, sizeof(m_yAxisTitle));
}

void Graph::AddPoint(int16_t lineId, const char* lineName, uint32_t x, uint32_t y)
{
    auto line = std::find_if(m_lines.begin(), m_lines.end(), [&](const GraphLine& l) { return l.GetId() == lineId; });
    if (line == m_lines.end()) {
        m_lines.emplace_back(lineId, lineName, cLineColours[m_colourCounter]);
        // The colours repeat after ten lines: the counter goes from 9 back to 0, so the eleventh
        // line is red again.
        m_colourCounter = static_cast<uint8_t>((m_colourCounter + 1) % cColourCount);
        // emplace_back may move the vector's storage, so the end iterator held until now cannot be
        // used.
        line = m_lines.end() - 1;
    }
    line->AddPoint(x, y);
    // The minimum starts at UINT32_MAX and the maximum at 0, so the first point sets both ends.
    m_xMin = std::min(m_xMin, x);
    m_xMax = std::max(m_xMax, x);
    m_yMin = std::min(m_yMin, y);
    m_yMax = std::max(m_yMax, y);
}

bool Graph::IsDrawable() const
{
    if (m_lines.empty())
        return false;
    return m_xMin != m_xMax && m_yMin != m_yMax;
}

const GraphLine& Graph::GetLine(size_t index) const
{
    if (index >= m_lines.size())
        throw InvalidValueException("Graph line number", static_cast<int>(index));
    return m_lines[index];
}
