/*
 * Keeps one class's name and running order and stores them as a length-prefixed record. Changes
 * are reported as modifications, while Save and Load report the entry as stored; both must handle
 * the name before the running order.
 */
#include "Archive/ArchivedClassData.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"

#include <cstring>

using Notifier = RecordNotifier<ArchivedClassData>;

ArchivedClassData::ArchivedClassData()
{
    // Clear reports a modification, so notifications are off while it sets the first values;
    // otherwise merely building an entry would count as a change.
    Notifier::SetEnabled(false);
    Clear();
    Notifier::SetEnabled(true);
}

void ArchivedClassData::Clear()
{
    std::memset(m_name, 0, sizeof(m_name));
    m_runningOrder = 255;
    Notifier::Notify(false);
}

void ArchivedClassData::SetName(const char* name)
{
    if (ReplaceZeroFilled(m_name, name))
        Notifier::Notify(false);
}

void ArchivedClassData::SetRunningOrder(uint8_t runningOrder)
{
    // Setting the same order again reports nothing, so it does not count as a modification.
    if (runningOrder == m_runningOrder)
        return;
    m_runningOrder = runningOrder;
    Notifier::Notify(false);
}

void ArchivedClassData::Save(BinaryWriter& writer) const
{
    // The buffer starts zeroed, so bytes the copy leaves alone are written as zeros.
    char name[cNameSize] = {};
    SafeStringCopy(name, m_name, sizeof(name));
    writer.WriteU32(GetSavedSize());
    writer.WriteText(name, sizeof(name));
    writer.WriteU8(m_runningOrder);
    Notifier::Notify(true);
}

uint32_t ArchivedClassData::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.ReadText(m_name, sizeof(m_name));
    block.Read(m_runningOrder);
    uint32_t count = block.Finish();
    Notifier::Notify(true);
    return count;
}

void ArchivedClassData::SetChangeCallback(Notifier::Callback callback)
{
    Notifier::SetCallback(std::move(callback));
}
