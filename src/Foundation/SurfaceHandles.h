#pragma once
// The font and pen bookkeeping every drawing surface does alike: a handle selects only what the
// surface created, and neither the stock object nor the selected one can be deleted.
#include <cstdint>

// The previously selected handle, or 0 (nothing changed) for a handle the surface does not hold.
template <typename Objects> uint32_t SelectSurfaceHandle(const Objects& objects, uint32_t& selected, uint32_t handle)
{
    if (!objects.count(handle))
        return 0;
    uint32_t previous = selected;
    selected = handle;
    return previous;
}

template <typename Objects>
bool DeleteSurfaceHandle(Objects& objects, uint32_t stock, uint32_t selected, uint32_t handle)
{
    return handle != stock && handle != selected && objects.erase(handle) > 0;
}
