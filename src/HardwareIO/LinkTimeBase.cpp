/*
 * Open discards the old offset and restarts the elapsed time, so GetOffset runs fixOffset once per
 * opening; 2,340 ms after it, fixOffset receives 234.
 */
#include "HardwareIO/LinkTimeBase.h"

#include "Platform/PlatformTime.h"

void LinkTimeBase::Open()
{
    MutexLock lock(m_mutex);
    m_linkTick = GetTickMs();
    m_offsetKnown = false;
    m_clockOffset = 0;
    m_linkOpened = true;
}

std::optional<int64_t> LinkTimeBase::GetOffset(const std::function<int64_t(uint32_t elapsedHundredths)>& fixOffset)
{
    MutexLock lock(m_mutex);
    if (!m_linkOpened)
        return std::nullopt;
    if (!m_offsetKnown) {
        m_clockOffset = fixOffset((GetTickMs() - m_linkTick) / 10);
        m_offsetKnown = true;
    }
    return m_clockOffset;
}
