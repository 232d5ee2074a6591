#pragma once
// The club's member register: members looked up by archive number (1..4095), the car-make,
// member-type and class lists the members point into, the championship that last set the
// abilities, and the document life cycle of the archive file (kar). One archive exists in the
// program (GetArchive); it has no mutex and runs on the GUI thread, while a running race keeps
// its life cycle (Reset, Clear, Load) and its race's members from changing through lock flags.
#include "Archive/ArchiveMember.h"
#include "Archive/ArchivedClassData.h"
#include "Archive/CarMake.h"
#include "Archive/DocumentNotifications.h"
#include "Archive/MemberType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BinaryReader;
class BinaryWriter;
struct OutputDestination;

constexpr uint16_t cMaxNoOfArchiveMembers = 4096; // archive numbers lie below this
constexpr size_t cArchiveFileNameSize = 1025;

class Archive
{
public:
    // true = saved or cleared, false = modified.
    using StateCallback = DocumentNotifications::StateCallback;
    using SaveQueryCallback = DocumentNotifications::SaveQueryCallback;
    // Receives the archive's new file name when it is passed on to the loaded meeting and
    // championship; the installer decides which of them is loaded.
    using FileNamePassOn = std::function<void(const char* fileName)>;
    // The results output's member listings; answers its success flag.
    using MembersOutput =
        std::function<bool(const OutputDestination& destination, const std::vector<ArchiveMember*>& members)>;

    Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Members
    ArchiveMember& GetMember(uint16_t number);
    const ArchiveMember& GetMember(uint16_t number) const;
    bool MemberExists(uint16_t number) const;
    // Adds a copy. Unless forced, a similar member of the same class raises
    // DuplicateMemberException, which the screen asks as a question.
    void AddMember(const ArchiveMember& member, bool force);
    void DeleteMember(uint16_t number);
    uint16_t GetFreeNumber() const;
    void ClearFields(bool memberType, bool carMake, bool ability, bool formula);
    size_t GetMemberCount() const { return m_members.size(); }

    // Searches; the first match is the first in list order.
    uint16_t FindMemberByTransponder(uint32_t transponder) const;
    uint16_t FindMemberByTransponderInClass(uint32_t transponder, uint8_t classIndex) const;
    void FindMembersByAssociationNumber(uint64_t associationNumber, std::vector<uint16_t>& numbers) const;
    uint16_t FindMemberByAssociationNumberInClass(uint64_t associationNumber, uint8_t classIndex) const;
    uint16_t FindMemberByNameInClass(const char* name, uint8_t classIndex) const;
    void FindMembersByName(const char* text, std::vector<uint16_t>& numbers) const;

    // Ordered lists; each appends to the caller's list.
    void GetMembersByNumber(std::vector<ArchiveMember*>& members);
    void GetMembersByName(std::vector<ArchiveMember*>& members);
    void GetMembersByClass(std::vector<ArchiveMember*>& members);

    // Lists
    CarMake& GetCarMake(uint8_t index);
    MemberType& GetMemberType(uint8_t index);
    ArchivedClassData& GetClass(uint8_t index);
    uint8_t FindCarMake(const char* name) const;
    const char* GetClassName(uint8_t index) const;
    void GetClassOrder(std::vector<uint8_t>& order) const;
    uint8_t FindOrAddClass(const char* name);
    uint8_t GetUnderAgeMemberType(int age);
    void SetDefaults();
    void SetDefaultCarMakes();
    void SetDefaultMemberTypes();

    // Document
    void Clear(bool passOn);
    void Reset(bool passOn);
    void New();
    void SetFileName(const char* fileName, bool passOn);
    const char* GetFileName() const { return m_fileName; }
    bool HasFileName() const { return m_fileName[0] != '\0'; }
    DocumentState GetState() const { return m_state; }
    bool IsLoaded() const { return m_state != eDocumentNotLoaded; }
    bool IsModified() const { return m_state == eDocumentModified; }
    void SetModified();
    void SetSaved();
    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }
    void SetAbilitiesChampionship(const char* fileName);
    const char* GetAbilitiesChampionship() const { return m_abilitiesChampionship; }

    static void SetStateCallback(StateCallback callback);
    static void SetSaveQueryCallback(SaveQueryCallback callback);
    static void SetFileNamePassOn(FileNamePassOn passOn);
    static void SetMembersOutput(MembersOutput membersList, MembersOutput driverList);

    // Files
    void Save(const char* fileName);
    void SaveIfModified();
    void SaveToFile(const char* fileName);
    // Reads the whole file before the save question and the clear, so a file that cannot be
    // opened or a name too long leaves the archive as it was. A loaded file's name is passed on
    // whatever passOn says; a file that fails to load clears the archive but never the meeting's
    // and championship's link to their archive file.
    void Load(const char* fileName, bool passOn);
    void Merge(const char* fileName);
    void Write(BinaryWriter& writer) const;
    void Read(BinaryReader& reader, bool merge);
    uint32_t GetSavedSize() const;

    // Output; code 17 when no archive is loaded.
    bool PrintByNumber(const OutputDestination& destination);
    bool PrintAlphabetically(const OutputDestination& destination);
    bool SaveAsCsv(const OutputDestination& destination);

private:
    void AppendMember(std::unique_ptr<ArchiveMember> member);

    std::vector<std::unique_ptr<ArchiveMember>> m_members;
    CarMake m_carMakes[cMaxNoOfCarMakes];
    MemberType m_memberTypes[cMaxNoOfMemberTypes];
    ArchivedClassData m_classes[cMaxNoOfArchivedClasses];
    char m_abilitiesChampionship[cArchiveFileNameSize] = {};
    char m_fileName[cArchiveFileNameSize] = {};
    DocumentState m_state = eDocumentNotLoaded;
    int16_t m_numberIndex[cMaxNoOfArchiveMembers];
    bool m_locked = false;
    DocumentChangeOwner<Archive> m_changeOwner{this};
};

// The program's one archive, built on first use.
Archive& GetArchive();
