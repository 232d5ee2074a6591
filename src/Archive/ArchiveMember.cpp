/*
 * Holds one member's fields, guards the number and transponders with a lock, and turns the member
 * into a length-prefixed record and back. A setter stores a new value and reports a modification
 * through Notify, while Save and Load end by reporting the member as stored. The record carries no
 * field names, so Save and Load must keep the same field order.
 */
#include "Archive/ArchiveMember.h"

#include "Archive/TextCompare.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

#include <cstdio>
#include <cstring>

using Notifier = RecordNotifier<ArchiveMember>;

namespace {
constexpr uint16_t cSpareCount = 46;
constexpr uint8_t cLockedCode = 28;
}

ArchiveMember::ArchiveMember()
{
    Clear();
}

// Delegating to the default constructor gives the setters cleared fields to compare with.
// Notifications are still off at this point, so nothing done here is reported.
ArchiveMember::ArchiveMember(uint16_t number, const char* name, uint8_t classIndex, uint8_t formula, uint8_t ability,
                             uint8_t carMake, uint8_t memberType, uint32_t transponder1, uint32_t transponder2,
                             uint64_t associationNumber)
    : ArchiveMember()
{
    m_number = number;
    SetName(name);
    SetClass(classIndex);
    SetFormula(formula);
    SetAbility(ability);
    SetCarMake(carMake);
    SetMemberType(memberType);
    SetTransponder1(transponder1);
    SetTransponder2(transponder2);
    SetAssociationNumber(associationNumber);
}

// SetNumber, both transponder setters, Clear and Load call this before they change anything. The
// remaining setters and AddTransponder also work on a locked member.
void ArchiveMember::TestNotLocked() const
{
    if (m_locked)
        throw KVTException(cLockedCode);
}

void ArchiveMember::TestTransponder(uint32_t transponder)
{
    if (transponder != 0 && (transponder < cMinTransponder || transponder > cMaxTransponder))
        throw InvalidValueException("transponder number", static_cast<int>(transponder));
}

void ArchiveMember::SetNumber(uint16_t number)
{
    // Comparing before the lock test lets the same number be written back to a locked member; only
    // a different one throws code 28.
    if (number == m_number)
        return;
    TestNotLocked();
    m_number = number;
    Notify(false);
}

void ArchiveMember::SetName(const char* name)
{
    if (ReplaceZeroFilled(m_name, name))
        Notify(false);
}

void ArchiveMember::SetClass(uint8_t classIndex)
{
    if (classIndex == m_class)
        return;
    m_class = classIndex;
    Notify(false);
}

void ArchiveMember::SetFormula(uint8_t formula)
{
    if (formula == m_formula)
        return;
    m_formula = formula;
    Notify(false);
}

void ArchiveMember::SetAbility(uint8_t ability)
{
    if (ability > 100)
        throw InvalidValueException("ability", ability);
    if (ability == m_ability)
        return;
    m_ability = ability;
    Notify(false);
}

void ArchiveMember::SetCarMake(uint8_t carMake)
{
    if (carMake == m_carMake)
        return;
    m_carMake = carMake;
    Notify(false);
}

void ArchiveMember::SetMemberType(uint8_t memberType)
{
    if (memberType == m_memberType)
        return;
    m_memberType = memberType;
    Notify(false);
}

void ArchiveMember::SetTransponder1(uint32_t transponder)
{
    if (transponder == m_transponder1)
        return;
    // A locked member answers with code 28 even when the transponder is out of range. Either
    // exception leaves the old value in place.
    TestNotLocked();
    TestTransponder(transponder);
    m_transponder1 = transponder;
    Notify(false);
}

void ArchiveMember::SetTransponder2(uint32_t transponder)
{
    if (transponder == m_transponder2)
        return;
    TestNotLocked();
    TestTransponder(transponder);
    m_transponder2 = transponder;
    Notify(false);
}

void ArchiveMember::SetAssociationNumber(uint64_t associationNumber)
{
    if (associationNumber == m_associationNumber)
        return;
    m_associationNumber = associationNumber;
    Notify(false);
}

void ArchiveMember::SetLastRaced(const CalendarDate& date)
{
    if (date.Equals(m_lastRaced))
        return;
    m_lastRaced.Assign(date);
    Notify(false);
}

void ArchiveMember::AddTransponder(uint32_t transponder)
{
    // Zero marks an empty slot, so it is reported by the assertion and dropped instead of stored.
    if (transponder == 0) {
        AssertCheck(false, "false", "ArchiveMember", __LINE__, "");
        return;
    }
    if (transponder < cMinTransponder || transponder > cMaxTransponder)
        throw InvalidValueException("transponder number", static_cast<int>(transponder));
    // The first transponder lands in slot 1 and the second in slot 2; a third replaces slot 2, as
    // slot 1 is not overwritten here.
    if (m_transponder1 != 0)
        m_transponder2 = transponder;
    else
        m_transponder1 = transponder;
    Notify(false);
}

void ArchiveMember::Clear()
{
    // Testing first means a refused Clear leaves the fields untouched. During construction the
    // test passes because m_locked starts as false.
    TestNotLocked();
    m_number = 0;
    std::memset(m_name, 0, sizeof(m_name));
    m_class = 255;
    m_formula = 255;
    m_ability = 0;
    m_carMake = 255;
    m_memberType = 255;
    m_transponder1 = 0;
    m_transponder2 = 0;
    m_associationNumber = 0;
    Notify(false);
}

void ArchiveMember::GetFirstName(char* firstName) const
{
    // "Jan de Vries" gives length 3 and "Jan". Without a blank the length is 0, so only the
    // terminator is written.
    const char* blank = std::strchr(m_name, ' ');
    size_t length = blank ? static_cast<size_t>(blank - m_name) : 0;
    std::memcpy(firstName, m_name, length);
    firstName[length] = '\0';
}

void ArchiveMember::GetSurname(char* surname) const
{
    const char* blank = std::strchr(m_name, ' ');
    // Only the first blank splits, so "Jan de Vries" gives "de Vries". GetFirstName must split at
    // the same place.
    SafeStringCopy(surname, blank ? blank + 1 : m_name, cNameSize);
}

bool ArchiveMember::IsAlphabeticallyBefore(const ArchiveMember* other) const
{
    if (!other)
        throw KVTException(23);
    char mine[cNameSize];
    char theirs[cNameSize];
    GetSurname(mine);
    other->GetSurname(theirs);
    int order = CompareNoCase(mine, theirs);
    // First names count only when the surnames tie: "Anna Smit" comes before "Bert smit". Two
    // equal names give false both ways, as a sort's comparison requires.
    if (order != 0)
        return order < 0;
    GetFirstName(mine);
    other->GetFirstName(theirs);
    return CompareNoCase(mine, theirs) < 0;
}

void ArchiveMember::GetFormulaText(char* text) const
{
    if (!text)
        return;
    // 255 means no formula; other values are zero-based, so 0 gives "F1" and 4 gives "F5". The
    // longest result, "F255", needs five characters with its terminator.
    if (m_formula == 255)
        text[0] = '\0';
    else
        std::sprintf(text, "F%i", m_formula + 1);
}

void ArchiveMember::Save(BinaryWriter& writer) const
{
    // The old 16-bit field gets the last five digits when they fit: 1234567 gives 34567, but
    // 1299999 gives 99999, which is above 65535 and is written as 0. The full number follows near
    // the end of the record.
    uint64_t legacy = m_associationNumber % 100000;
    char name[cNameSize] = {};
    SafeStringCopy(name, m_name, sizeof(name));
    const uint8_t spare[cSpareCount] = {};

    // The size leaves out its own four bytes: the fields below add up to 100, with 21 for the name
    // and 46 spare. A new field must be added to GetSavedSize too.
    writer.WriteU32(GetSavedSize());
    writer.WriteU16(m_number);
    writer.WriteU16(legacy <= 65535 ? static_cast<uint16_t>(legacy) : 0);
    writer.WriteU32(m_transponder1);
    writer.WriteU8(m_class);
    writer.WriteU8(m_formula);
    writer.WriteU8(m_ability);
    writer.WriteU8(m_carMake);
    writer.WriteText(name, sizeof(name));
    writer.WriteU16(cSpareCount);
    writer.WriteBytes(spare, sizeof(spare));
    writer.WriteU8(m_memberType);
    writer.WriteU16(0);
    writer.WriteU32(m_transponder2);
    writer.WriteU64(m_associationNumber);
    writer.WriteU8(m_lastRaced.day);
    writer.WriteU8(m_lastRaced.month);
    writer.WriteU16(m_lastRaced.year);
    Notify(true);
}

uint32_t ArchiveMember::Load(BinaryReader& reader)
{
    // Tested before the block reader is made, so a refused load takes nothing from the reader.
    TestNotLocked();
    BlockReader block(reader, false);
    block.Read(m_number);
    uint16_t legacyAssociation = 0;
    // The short number is only a first value; the full association number read further down
    // replaces it when the record has one.
    if (block.Read(legacyAssociation))
        m_associationNumber = legacyAssociation;
    block.Read(m_transponder1);
    block.Read(m_class);
    block.Read(m_formula);
    block.Read(m_ability);
    block.Read(m_carMake);
    block.ReadText(m_name, sizeof(m_name));
    // Older writers sized the spare area differently; 46 bytes are always there.
    uint16_t spareCount = 0;
    if (block.Read(spareCount)) {
        reader.Skip(cSpareCount);
        block.AddConsumed(cSpareCount);
        // A count of 60 skips 46 and then 14 more, while a count of 10 still skips 46. These skips
        // bypass the block, so AddConsumed has to tell it about them.
        if (spareCount > cSpareCount) {
            reader.Skip(spareCount - cSpareCount);
            block.AddConsumed(spareCount - cSpareCount);
        }
    }
    block.Read(m_memberType);
    uint16_t extraCount = 0;
    // Save writes a zero count here, but extra bytes in a record must be skipped or the second
    // transponder would be read from the wrong place.
    if (block.Read(extraCount)) {
        reader.Skip(extraCount);
        block.AddConsumed(extraCount);
    }
    block.Read(m_transponder2);
    block.Read(m_associationNumber);
    block.Read(m_lastRaced.day);
    block.Read(m_lastRaced.month);
    block.Read(m_lastRaced.year);
    uint32_t count = block.Finish();
    Notify(true);
    return count;
}

void ArchiveMember::SetChangeCallback(Notifier::Callback callback)
{
    Notifier::SetCallback(std::move(callback));
}

void ArchiveMember::Notify(bool stored) const
{
    // The member's own switch is tested before the shared callback is reached, which keeps working
    // copies silent.
    if (m_notifications.enabled)
        Notifier::Call(stored);
}
