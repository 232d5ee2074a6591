#pragma once
// One club member of the archive. A plain value: copying copies every field, the lock included.
// Changes are reported through the class-wide change callback, but only by members the archive
// holds: it switches notifications on for each member it adds (EnableNotifications). The switch
// belongs to each member and is never copied, so a member prepared outside the archive (a
// dialog's working copy, a record being read) never marks it modified, and making one does not
// silence the members already held.
#include "Archive/RecordNotifier.h"
#include "Foundation/CalendarDate.h"

#include <cstddef>
#include <cstdint>

class BinaryReader;
class BinaryWriter;

class ArchiveMember
{
public:
    static constexpr size_t cNameSize = 21;
    static constexpr uint32_t cMinTransponder = 1000000;
    static constexpr uint32_t cMaxTransponder = 9999999;

    ArchiveMember();
    // The number is stored as given; the other values go through their setters in order, so
    // a failing test ends the construction with its exception.
    ArchiveMember(uint16_t number, const char* name, uint8_t classIndex, uint8_t formula, uint8_t ability,
                  uint8_t carMake, uint8_t memberType, uint32_t transponder1, uint32_t transponder2,
                  uint64_t associationNumber);

    // Code 28 while locked; no range test (the archive tests numbers).
    void SetNumber(uint16_t number);
    void SetName(const char* name);
    void SetClass(uint8_t classIndex);
    void SetFormula(uint8_t formula);
    // Above 100 is refused even when unchanged.
    void SetAbility(uint8_t ability);
    void SetCarMake(uint8_t carMake);
    void SetMemberType(uint8_t memberType);
    // 0 or 1000000..9999999; code 28 while locked.
    void SetTransponder1(uint32_t transponder);
    void SetTransponder2(uint32_t transponder);
    void SetAssociationNumber(uint64_t associationNumber);
    void SetLastRaced(const CalendarDate& date);

    // A transponder met during a race: into slot 2 when slot 1 is taken, else slot 1. Works
    // on a locked member.
    void AddTransponder(uint32_t transponder);
    // Code 28 while locked; keeps the last-raced date and the lock.
    void Clear();

    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

    uint16_t GetNumber() const { return m_number; }
    const char* GetName() const { return m_name; }
    uint8_t GetClass() const { return m_class; }
    uint8_t GetFormula() const { return m_formula; }
    uint8_t GetAbility() const { return m_ability; }
    uint8_t GetCarMake() const { return m_carMake; }
    uint8_t GetMemberType() const { return m_memberType; }
    uint32_t GetTransponder1() const { return m_transponder1; }
    uint32_t GetTransponder2() const { return m_transponder2; }
    uint64_t GetAssociationNumber() const { return m_associationNumber; }
    CalendarDate GetLastRaced() const { return m_lastRaced; }

    // The name split at its first blank, into buffers of cNameSize characters: no blank gives
    // an empty first name and the whole name as surname.
    void GetFirstName(char* firstName) const;
    void GetSurname(char* surname) const;
    // Surname, then first name, ignoring case; true only when this member comes strictly first.
    // Code 23 without another member.
    bool IsAlphabeticallyBefore(const ArchiveMember* other) const;
    // "F1".."F5"; empty when there is no formula; nothing without a buffer.
    void GetFormulaText(char* text) const;
    bool HasAnyTransponder() const { return m_transponder1 != 0 || m_transponder2 != 0; }
    bool HasTransponder(uint32_t transponder) const
    {
        return transponder != 0 && (transponder == m_transponder1 || transponder == m_transponder2);
    }

    static uint32_t GetSavedSize() { return 100; }
    void Save(BinaryWriter& writer) const;
    // Code 28 while locked. Returns the record's byte count.
    uint32_t Load(BinaryReader& reader);

    static void SetChangeCallback(RecordNotifier<ArchiveMember>::Callback callback);
    void EnableNotifications() { m_notifications.enabled = true; }

private:
    // Copies start silent; assignment keeps the target's own switch.
    struct NotificationSwitch
    {
        NotificationSwitch() = default;
        NotificationSwitch(const NotificationSwitch&) {}
        NotificationSwitch& operator=(const NotificationSwitch&) { return *this; }
        bool enabled = false;
    };

    void Notify(bool stored) const;

    void TestNotLocked() const;
    static void TestTransponder(uint32_t transponder);

    uint16_t m_number = 0;
    uint64_t m_associationNumber = 0;
    uint32_t m_transponder1 = 0;
    uint32_t m_transponder2 = 0;
    uint8_t m_class = 255;
    uint8_t m_formula = 255;
    uint8_t m_ability = 0;
    uint8_t m_carMake = 255;
    uint8_t m_memberType = 255;
    char m_name[cNameSize] = {};
    CalendarDate m_lastRaced;
    bool m_locked = false;
    NotificationSwitch m_notifications;
};
