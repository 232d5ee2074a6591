#pragma once
// The records of the personal-best store and their file records: a class (by name), a meeting
// (date and description) and one driver's result at one meeting on one track in one class.
// Each record block starts with its own u32 length, which the reader honours both ways: a
// longer record loads its known fields and skips the rest, a shorter one keeps defaults.
#include "Model/BasicResult.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class BinaryReader;
class BinaryWriter;

constexpr size_t cPersonalBestNameSize = 21;
constexpr size_t cPersonalBestDateSize = 11;
constexpr size_t cPersonalBestDescriptionSize = 65;
constexpr uint8_t cNoPersonalBestTrack = 255;

class CPersonalBestClass
{
public:
    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    const char* GetName() const { return m_name; }
    void SetName(const char* name);

    static uint32_t GetSavedSize() { return 23; }
    void Save(BinaryWriter& writer) const;
    // Returns the length read from the record's prefix.
    uint32_t Load(BinaryReader& reader);

private:
    uint16_t m_id = 0;
    char m_name[cPersonalBestNameSize] = {};
};

class CPersonalBestMeeting
{
public:
    uint16_t GetId() const { return m_id; }
    void SetId(uint16_t id) { m_id = id; }
    const char* GetDate() const { return m_date; }
    void SetDate(const char* date);
    const char* GetDescription() const { return m_description; }
    void SetDescription(const char* description);

    static uint32_t GetSavedSize() { return 78; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    uint16_t m_id = 0;
    char m_date[cPersonalBestDateSize] = {};
    char m_description[cPersonalBestDescriptionSize] = {};
};

class CPersonalBestResult : public BasicResult
{
public:
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint8_t GetTrack() const { return m_track; }
    void SetTrack(uint8_t track) { m_track = track; }
    uint16_t GetMeetingId() const { return m_meetingId; }
    void SetMeetingId(uint16_t id) { m_meetingId = id; }
    uint16_t GetClassId() const { return m_classId; }
    void SetClassId(uint16_t id) { m_classId = id; }
    const char* GetDriverName() const { return m_driverName; }
    // A bounded copy of 20 characters.
    void SetDriverName(const char* name);

    static uint32_t GetSavedSize() { return 40; }
    void Save(BinaryWriter& writer) const;
    uint32_t Load(BinaryReader& reader);

private:
    uint32_t m_id = 0;
    uint8_t m_track = cNoPersonalBestTrack;
    uint16_t m_meetingId = 0;
    uint16_t m_classId = 0;
    char m_driverName[cPersonalBestNameSize] = {};
};

// A result as the store hands it out: the store never changes a record it has handed out, and
// the reference keeps the record alive, so a list stays readable while the store changes on
// another thread (it then shows the store as it was when the list was made).
using PersonalBestResultRef = std::shared_ptr<const CPersonalBestResult>;

// The best results of one track and class, best first.
class CPersonalBestResultList
{
public:
    uint8_t GetTrack() const { return m_track; }
    void SetTrack(uint8_t track) { m_track = track; }
    const char* GetClassName() const { return m_className; }
    void SetClassName(const char* name);
    std::vector<PersonalBestResultRef>& GetResults() { return m_results; }
    const std::vector<PersonalBestResultRef>& GetResults() const { return m_results; }

private:
    uint8_t m_track = 0;
    char m_className[cPersonalBestNameSize] = {};
    std::vector<PersonalBestResultRef> m_results;
};
