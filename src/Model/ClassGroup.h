#pragma once
// A set of classes that race together: they share races, take their race settings from one
// of them (the times-from class) and have a place in the running order. All class groups
// share one change callback.
#include "Foundation/Bitmap.h"

#include <cstdint>
#include <functional>

class BinaryReader;
class BinaryWriter;

class ClassGroup
{
public:
    static constexpr size_t cNameSize = 21;
    static constexpr uint8_t cNone = 255;
    static constexpr uint8_t cClassBits = 32;
    static constexpr const char* cDefaultName = "Class Group";
    // 0 = changed by an edit, 1 = written to or read from a file.
    using ChangeCallback = std::function<void(uint8_t what)>;

    ClassGroup();

    static void SetChangeCallback(ChangeCallback callback);

    void Reset();
    // Unless allowDefault, the default name is refused with code 69.
    void SetName(const char* name, bool allowDefault);
    // 255 is refused unless allowNone.
    void SetTimesFromClass(uint8_t classIndex, bool allowNone);
    void SetRunningOrder(uint8_t order);
    void SetCombineOnOverall(uint8_t flag);
    // Classes at or above the bit count are ignored; no notification.
    void AddClass(uint8_t classIndex) { m_classes.Set(classIndex); }
    void RemoveClass(uint8_t classIndex) { m_classes.Clear(classIndex); }

    bool ContainsClass(uint8_t classIndex) const { return m_classes.IsSet(classIndex); }
    int GetClassCount() const { return m_classes.GetCount(); }
    // An empty set fails an internal check and gives 255.
    uint8_t GetFirstClass() const { return m_classes.GetFirstSet(); }
    const Bitmap& GetClasses() const { return m_classes; }
    const char* GetName() const { return m_name; }
    uint8_t GetTimesFromClass() const { return m_timesFromClass; }
    uint8_t GetRunningOrder() const { return m_runningOrder; }
    uint8_t GetCombineOnOverallLists() const { return m_combineOnOverall; }
    // "<name>" in one buffer shared by all groups; the next call overwrites it.
    const char* GetText() const;

    // Takes every class of the other group and resets the other group.
    void MergeFrom(ClassGroup& other);

    // Block: u32 count of what follows (40), the class set as held in memory (bit count, 7
    // zero bytes, u64 mask), name char[21], times-from class, running order, combine flag.
    static uint32_t GetSaveSize() { return 40; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    void Notify(uint8_t what) const;

    Bitmap m_classes{cClassBits};
    char m_name[cNameSize] = {};
    uint8_t m_timesFromClass = cNone;
    uint8_t m_runningOrder = cNone;
    uint8_t m_combineOnOverall = 0;
    bool m_notify = false;
};
