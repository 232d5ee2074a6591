#pragma once
// One slot of the archive's class list: a name of at most 20 characters (empty = free slot)
// and the class's place in the running order of classes (255 = none).
#include "Archive/RecordNotifier.h"

#include <cstddef>
#include <cstdint>

class BinaryReader;
class BinaryWriter;

constexpr int cMaxNoOfArchivedClasses = 20;

class ArchivedClassData
{
public:
    static constexpr size_t cNameSize = 21;

    ArchivedClassData();

    void Clear();
    void SetName(const char* name);
    void SetRunningOrder(uint8_t runningOrder);
    const char* GetName() const { return m_name; }
    uint8_t GetRunningOrder() const { return m_runningOrder; }

    static uint32_t GetSavedSize() { return cNameSize + 1; }
    void Save(BinaryWriter& writer) const;
    // Returns the record's byte count.
    uint32_t Load(BinaryReader& reader);

    static void SetChangeCallback(RecordNotifier<ArchivedClassData>::Callback callback);

private:
    char m_name[cNameSize] = {};
    uint8_t m_runningOrder = 255;
};
