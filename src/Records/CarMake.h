#pragma once
// One slot of the archive's car-make list: a name of at most 12 characters; empty = free slot.
#include "Records/RecordNotifier.h"

#include <cstddef>
#include <cstdint>

class BinaryReader;
class BinaryWriter;

constexpr int cMaxNoOfCarMakes = 20;

class CarMake
{
public:
    static constexpr size_t cNameSize = 13;

    CarMake();

    void Clear();
    // At most 12 characters are kept.
    void SetName(const char* name);
    const char* GetName() const { return m_name; }

    static uint32_t GetSavedSize() { return cNameSize; }
    void Save(BinaryWriter& writer) const;
    // Returns the record's byte count.
    uint32_t Load(BinaryReader& reader);

    static void SetChangeCallback(RecordNotifier<CarMake>::Callback callback);

private:
    char m_name[cNameSize] = {};
};
