#pragma once
// The time base of a decoder that stamps passings with its own clock: the tick at which Connect
// opened the timing link, and the offset between the decoder's clock and that moment, fixed by
// the first passing after the opening.
//
// Threads: Open runs on the thread that starts the link while the port's receive thread may be
// converting a passing (a port keeps delivering after a stop), so every field is read and
// written under one lock.
#include <cstdint>
#include <functional>
#include <optional>

#include "Debugging/Mutex.h"

class LinkTimeBase
{
public:
    explicit LinkTimeBase(const char* mutexLabel) : m_mutex(mutexLabel, false) {}

    // The link opens now; the next passing fixes a new offset.
    void Open();
    // The offset of the open link, in hundredths: the first call after Open has fixOffset decide
    // it from the hundredths since the opening. None before the first opening.
    std::optional<int64_t> GetOffset(const std::function<int64_t(uint32_t elapsedHundredths)>& fixOffset);

private:
    Mutex m_mutex;
    bool m_linkOpened = false;
    uint32_t m_linkTick = 0;
    bool m_offsetKnown = false;
    int64_t m_clockOffset = 0;
};
