/*
 * Keeps one fixed-size name, saves and loads it as a block, and reports through a notifier shared
 * by all CarMake objects: false after an edit, true after a save or load.
 */
#include "Records/CarMake.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"

#include <cstring>

using Notifier = RecordNotifier<CarMake>;

CarMake::CarMake()
{
    // Clearing a record under construction is no change anyone needs to hear about.
    Notifier::SetEnabled(false);
    Clear();
    Notifier::SetEnabled(true);
}

void CarMake::Clear()
{
    std::memset(m_name, 0, sizeof(m_name));
    Notifier::Notify(false);
}

void CarMake::SetName(const char* name)
{
    // Building the new name apart lets an unchanged name return without a notice, and lets name
    // point into m_name.
    char newName[cNameSize] = {};
    SafeStringCopy(newName, name ? name : "", sizeof(newName));
    if (std::strcmp(newName, m_name) == 0)
        return;
    std::memcpy(m_name, newName, sizeof(m_name));
    Notifier::Notify(false);
}

void CarMake::Save(BinaryWriter& writer) const
{
    char name[cNameSize] = {};
    SafeStringCopy(name, m_name, sizeof(name));
    // The size written ahead of the text is cNameSize, 13 bytes.
    writer.WriteU32(GetSavedSize());
    writer.WriteText(name, sizeof(name));
    Notifier::Notify(true);
}

uint32_t CarMake::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.ReadText(m_name, sizeof(m_name));
    uint32_t count = block.Finish();
    Notifier::Notify(true);
    return count;
}

void CarMake::SetChangeCallback(Notifier::Callback callback)
{
    Notifier::SetCallback(std::move(callback));
}
