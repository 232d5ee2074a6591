#pragma once
// One slot of a short named list in the archive (car makes, member types): a name of at most
// 12 characters, empty for a free slot, saved as a block of its own. Each kind has its own
// class-wide change callback.
#include "Archive/RecordNotifier.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename Kind> class NamedListEntry
{
public:
    static constexpr size_t cNameSize = 13;
    using Notifier = RecordNotifier<Kind>;

    NamedListEntry()
    {
        // Clearing a record under construction is no change anyone needs to hear about.
        Notifier::SetEnabled(false);
        Clear();
        Notifier::SetEnabled(true);
    }

    void Clear()
    {
        std::memset(m_name, 0, sizeof(m_name));
        Notifier::Notify(false);
    }

    // At most 12 characters are kept.
    void SetName(const char* name)
    {
        if (ReplaceZeroFilled(m_name, name))
            Notifier::Notify(false);
    }
    const char* GetName() const { return m_name; }

    static uint32_t GetSavedSize() { return cNameSize; }
    void Save(BinaryWriter& writer) const
    {
        char name[cNameSize] = {};
        SafeStringCopy(name, m_name, sizeof(name));
        writer.WriteU32(GetSavedSize());
        writer.WriteText(name, sizeof(name));
        Notifier::Notify(true);
    }
    // Returns the record's byte count.
    uint32_t Load(BinaryReader& reader)
    {
        BlockReader block(reader, false);
        block.ReadText(m_name, sizeof(m_name));
        uint32_t count = block.Finish();
        Notifier::Notify(true);
        return count;
    }

    static void SetChangeCallback(typename Notifier::Callback callback) { Notifier::SetCallback(std::move(callback)); }

private:
    char m_name[cNameSize] = {};
};
