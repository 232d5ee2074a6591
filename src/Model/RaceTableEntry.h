#pragma once
// One race of the race table: its class group, its final rank (0 = A) and 100 car slots of
// archive member numbers (0 = empty). While the race runs it is locked, together with its
// drivers and their archive members, and refuses every change with code 28.
#include <cstdint>
#include <functional>

class BinaryReader;
class BinaryWriter;
class Driver;
class IRaceOrganisationMeetingQueries;

class RaceTableEntry
{
public:
    static constexpr uint8_t cNone = 255;
    static constexpr int cSlotCount = 100;
    // 0 = changed by an edit, 1 = written to or read from a file.
    using ChangeCallback = std::function<void(uint8_t what)>;

    RaceTableEntry();

    void Clear();
    bool IsLocked() const { return m_locked; }
    // Slot above 99: InvalidValueException ("car number", slot + 1).
    uint16_t GetCarAt(uint8_t slot) const;
    void SetClassGroup(uint8_t classGroup);
    void SetFinalRank(uint8_t finalRank);
    uint8_t GetClassGroup() const { return m_classGroup; }
    uint8_t GetFinalRank() const { return m_finalRank; }
    char GetFinalLetter() const { return m_finalRank == cNone ? '?' : static_cast<char>('A' + m_finalRank); }
    void ClearSlot(uint8_t slot);
    // Locking and unlocking reach the drivers and archive members through the meeting; a
    // failed look-up skips that slot.
    void Lock();
    void Unlock();
    // Into the driver's car slot; nothing for a slot above 99 or no member (-1).
    void PutDriver(const Driver& driver);
    // As PutDriver; a race without a class group then takes the group of the member's class.
    void AddDriver(const Driver& driver);
    int GetCarCount() const;

    // Block: u32 size 2 (not counting itself), class group, final rank.
    static uint32_t GetSaveSize() { return 2; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

    void SetChangeCallback(ChangeCallback callback) { m_callback = std::move(callback); }
    void SetMeetingQueries(IRaceOrganisationMeetingQueries* meeting) { m_meeting = meeting; }

private:
    void TestNotLocked() const;
    void Notify(uint8_t what) const;
    void PutMember(const Driver& driver, bool& stored);

    uint8_t m_classGroup = cNone;
    uint8_t m_finalRank = cNone;
    uint16_t m_cars[cSlotCount] = {};
    bool m_locked = false;
    bool m_notify = false;
    ChangeCallback m_callback;
    IRaceOrganisationMeetingQueries* m_meeting = nullptr;
};
