#pragma once
// One slot of the archive's car-make list; empty = free slot.
#include "Archive/NamedListEntry.h"

constexpr int cMaxNoOfCarMakes = 20;

class CarMake : public NamedListEntry<CarMake>
{
};
