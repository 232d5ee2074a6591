/*
 * Keeps the class set, name and settings of a group and reports changes to the one callback that
 * all groups share. A setter returns at once when the value is unchanged; otherwise it stores the
 * value and notifies with 0, while Save and Load notify with 1 at their end. Save and Load handle
 * the fields in the same fixed order, so a change to one needs the same change in the other.
 */
#include "Model/ClassGroup.h"

#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t cClassGroupNameCode = 69;

ClassGroup::ChangeCallback& CallbackSlot()
{
    // A function static is built on first use, so a group constructed during the static
    // initialisation of another source file finds it ready.
    static ClassGroup::ChangeCallback callback;
    return callback;
}
} // namespace

ClassGroup::ClassGroup()
{
    // m_notify is still false here, so constructing a group reports nothing; later resets do.
    Reset();
    m_notify = true;
}

void ClassGroup::SetChangeCallback(ChangeCallback callback)
{
    CallbackSlot() = std::move(callback);
}

void ClassGroup::Notify(uint8_t what) const
{
    if (m_notify && CallbackSlot())
        CallbackSlot()(what);
}

void ClassGroup::Reset()
{
    CopyZeroFilled(m_name, cDefaultName, sizeof(m_name));
    m_classes = Bitmap(cClassBits);
    m_timesFromClass = cNone;
    m_runningOrder = cNone;
    m_combineOnOverall = 0;
    Notify(0);
}

void ClassGroup::SetName(const char* name, bool allowDefault)
{
    const char* text = name ? name : "";
    // Tested before the check for an unchanged name, so a group that still has the default name
    // cannot be confirmed with it.
    if (!allowDefault && std::strcmp(text, cDefaultName) == 0)
        throw KVTException(cClassGroupNameCode);
    if (std::strcmp(text, m_name) == 0)
        return;
    CopyZeroFilled(m_name, text, sizeof(m_name));
    Notify(0);
}

void ClassGroup::SetTimesFromClass(uint8_t classIndex, bool allowNone)
{
    if (classIndex == cNone && !allowNone)
        throw CustomException(0, "Select a class to take times from (for race length, min lap etc)");
    if (classIndex == m_timesFromClass)
        return;
    m_timesFromClass = classIndex;
    Notify(0);
}

void ClassGroup::SetRunningOrder(uint8_t order)
{
    if (order == m_runningOrder)
        return;
    m_runningOrder = order;
    Notify(0);
}

void ClassGroup::SetCombineOnOverall(uint8_t flag)
{
    if (flag == m_combineOnOverall)
        return;
    m_combineOnOverall = flag;
    Notify(0);
}

const char* ClassGroup::GetText() const
{
    // Room for 20 characters, the two brackets and the terminating zero.
    static char text[cNameSize + 2];
    std::snprintf(text, sizeof(text), "<%s>", m_name);
    return text;
}

void ClassGroup::MergeFrom(ClassGroup& other)
{
    // Only the classes move over: this group keeps its own name, times-from class, running order
    // and combine flag.
    for (int classIndex = 0; classIndex < Bitmap::cMaxBits; ++classIndex) {
        if (other.ContainsClass(static_cast<uint8_t>(classIndex)))
            AddClass(static_cast<uint8_t>(classIndex));
    }
    other.Reset();
    Notify(0);
}

void ClassGroup::Save(BinaryWriter& writer) const
{
    // Bit count, padding and mask take 16 bytes; with 21 for the name and 3 for the settings that
    // makes the 40 of GetSaveSize.
    static constexpr uint8_t padding[7] = {};
    writer.WriteU32(GetSaveSize());
    writer.WriteU8(m_classes.noBits);
    writer.WriteBytes(padding, sizeof(padding));
    writer.WriteU64(m_classes.mask);
    writer.WriteText(m_name, sizeof(m_name));
    writer.WriteU8(m_timesFromClass);
    writer.WriteU8(m_runningOrder);
    writer.WriteU8(m_combineOnOverall);
    Notify(1);
}

uint32_t ClassGroup::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    uint8_t set[16] = {};
    if (block.ReadBytes(set, sizeof(set))) {
        uint64_t mask = 0;
        // The mask is stored lowest byte first, so it is put together from the last byte down: 01
        // 02 and six zeros give 0x0201.
        for (int byte = 7; byte >= 0; --byte)
            mask = (mask << 8) | set[8 + byte];
        // A bit count above the set's width would make the bit operations shift out of range.
        m_classes.noBits = set[0] > Bitmap::cMaxBits ? Bitmap::cMaxBits : set[0];
        m_classes.mask = mask;
    }
    block.ReadText(m_name, sizeof(m_name));
    block.Read(m_timesFromClass);
    block.Read(m_runningOrder);
    block.Read(m_combineOnOverall);
    uint32_t size = block.Finish();
    Notify(1);
    return size;
}
