/*
 * Holds the club's members and the car make, member type and class lists they refer to by index,
 * and moves them to and from a block-structured file. Members lie in m_members in order of
 * arrival, while m_numberIndex maps a membership number to a position there, or -1; adding,
 * deleting and clearing must keep the two in step. Load goes through Reset and Read, Merge goes
 * through Read alone, and saving goes through Write. Edits end in SetModified, which works on
 * m_state through the shared notifications. A locked archive refuses Clear, Reset and Load.
 */
#include "Archive/Archive.h"

#include "Archive/TextCompare.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"
#include "Foundation/Region.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

namespace {
constexpr uint8_t cArchiveFullCode = 1;
constexpr uint8_t cNoArchiveLoadedCode = 17;
constexpr uint8_t cNumberInUseCode = 22;
constexpr uint8_t cInvalidNumberCode = 23;
constexpr uint8_t cLockedCode = 28;
constexpr uint8_t cNoClassSlotCode = 72;
constexpr uint8_t cNoFileSelectedCode = 27;
// Written as the count of each list and used in GetSavedSize, while Write saves whole arrays. The
// three arrays must therefore have this many slots, or the file contradicts its own counts.
constexpr uint16_t cListCount = 20;
// Room for 65,535 members (the count's limit) at twice today's record size, and the lists.
constexpr size_t cMaxArchiveFileSize = 16 * 1024 * 1024;

// The position of a name here becomes its slot index. The 14 names need as many slots, which
// SetDefaultCarMakes checks before it copies them.
const char* const cDefaultCarMakes[] = {"ARC",    "Associated", "Awesomatix", "Capricorn", "Infinity",
                                        "Kyosho", "Losi",       "Schumacher", "Serpent",   "Sworkz",
                                        "Tamiya", "Xpress",     "Xray",       "Yokomo"};
const char* const cDefaultMemberTypes[] = {"Junior", "Senior", "Non-Member"};

struct ArchiveStatics
{
    DocumentNotifications notifications;
    Archive::FileNamePassOn passOn;
    Archive::MembersOutput membersList;
    Archive::MembersOutput driverList;
};

// Shared by every Archive object. Built on first use, which is inside the Archive constructor
// through Clear, so it is complete before the archive is and is destroyed after it.
ArchiveStatics& Statics()
{
    static ArchiveStatics statics;
    return statics;
}
}

// The change callbacks are set per record type, not per archive, so they are shared by all records
// of these four types.
Archive::Archive()
{
    std::fill(std::begin(m_numberIndex), std::end(m_numberIndex), int16_t{-1});
    // m_changeOwner already owns the record callbacks, so clearing this archive never marks another.
    Clear(false);
    ArchiveMember::SetChangeCallback(DocumentChangeOwner<Archive>::OnRecordChanged);
    CarMake::SetChangeCallback(DocumentChangeOwner<Archive>::OnRecordChanged);
    MemberType::SetChangeCallback(DocumentChangeOwner<Archive>::OnRecordChanged);
    ArchivedClassData::SetChangeCallback(DocumentChangeOwner<Archive>::OnRecordChanged);
}

Archive& GetArchive()
{
    static Archive archive;
    return archive;
}

// ---- Members --------------------------------------------------------------------------------

ArchiveMember& Archive::GetMember(uint16_t number)
{
    return const_cast<ArchiveMember&>(static_cast<const Archive*>(this)->GetMember(number));
}

// Throws for a number out of range or without a member, so callers need no null check. The other
// overload comes here too and only casts the const away.
const ArchiveMember& Archive::GetMember(uint16_t number) const
{
    if (number >= cMaxNoOfArchiveMembers || m_numberIndex[number] < 0 ||
        static_cast<size_t>(m_numberIndex[number]) >= m_members.size())
        throw UnknownMemberException(number, UnknownMemberException::cNoMembershipNumber);
    return *m_members[m_numberIndex[number]];
}

bool Archive::MemberExists(uint16_t number) const
{
    return number < cMaxNoOfArchiveMembers && m_numberIndex[number] >= 0;
}

// The number must be in range and free, which the callers check first. The index is written before
// the push, when the current size is the position the member is about to take.
void Archive::AppendMember(std::unique_ptr<ArchiveMember> member)
{
    m_numberIndex[member->GetNumber()] = static_cast<int16_t>(m_members.size());
    member->EnableNotifications();
    m_members.push_back(std::move(member));
}

// Stores a copy of the member. The number is checked even with force, which skips only the search
// for a likely duplicate in the same class. That search tries name, association number and then
// both transponders, and the first match is thrown as a question to the user; nothing has been
// stored by then.
void Archive::AddMember(const ArchiveMember& member, bool force)
{
    uint16_t number = member.GetNumber();
    if (number == 0 || number >= cMaxNoOfArchiveMembers)
        throw KVTException(cInvalidNumberCode);
    if (m_numberIndex[number] >= 0)
        throw KVTException(cNumberInUseCode);

    uint8_t classIndex = member.GetClass();
    // 255 stands for no class, and without a class there is nothing to compare within.
    if (!force && classIndex != 255) {
        const char* className = GetClassName(classIndex);
        if (uint16_t found = FindMemberByNameInClass(member.GetName(), classIndex)) {
            throw DuplicateMemberException(
                FormatString("Archive Number %i (%s) in Class %s already exists.\nCreate Anyway?", found,
                             GetMember(found).GetName(), className)
                    .c_str());
        }
        if (uint16_t found = FindMemberByAssociationNumberInClass(member.GetAssociationNumber(), classIndex)) {
            throw DuplicateMemberException(
                FormatString("Archive Number %i (%s) with %s Number %" PRIu64 " in Class %s already exists.\n"
                             "Create Anyway?",
                             found, GetMember(found).GetName(), Region::GetString(eRegionNationalBody),
                             member.GetAssociationNumber(), className)
                    .c_str());
        }
        // Keeps whichever transponder matched, so that the message names the right one. A
        // transponder of 0 matches nobody.
        uint32_t shared = member.GetTransponder1();
        uint16_t found = FindMemberByTransponderInClass(shared, classIndex);
        if (!found) {
            shared = member.GetTransponder2();
            found = FindMemberByTransponderInClass(shared, classIndex);
        }
        if (found) {
            throw DuplicateMemberException(
                FormatString("Archive Number %i (%s) with Transponder %i in Class %s already exists.\n"
                             "Create Anyway?",
                             found, GetMember(found).GetName(), static_cast<int>(shared), className)
                    .c_str());
        }
    }

    AppendMember(std::make_unique<ArchiveMember>(member));
    SetModified();
}

void Archive::DeleteMember(uint16_t number)
{
    if (number >= cMaxNoOfArchiveMembers)
        throw KVTException(cInvalidNumberCode);
    // GetMember also throws for a number that has no member, so the position read below is valid.
    if (GetMember(number).IsLocked())
        throw KVTException(cLockedCode);
    size_t position = static_cast<size_t>(m_numberIndex[number]);
    m_members.erase(m_members.begin() + static_cast<std::ptrdiff_t>(position));
    // Members behind the gap have moved down by one, and their index entries must follow. With
    // numbers 5, 9 and 7 at positions 0, 1 and 2, deleting 9 takes the entry of 7 from 2 to 1.
    for (size_t p = position; p < m_members.size(); ++p)
        --m_numberIndex[m_members[p]->GetNumber()];
    m_numberIndex[number] = -1;
    SetModified();
}

// Gives the lowest free number, starting at 1 because the searches return 0 for no match. Numbers
// of deleted members are used again.
uint16_t Archive::GetFreeNumber() const
{
    for (uint16_t number = 1; number < cMaxNoOfArchiveMembers; ++number) {
        if (m_numberIndex[number] < 0)
            return number;
    }
    throw KVTException(cArchiveFullCode);
}

// Resets the chosen fields of all members: 255 means none for the indexed fields, while ability
// goes back to 0.
void Archive::ClearFields(bool memberType, bool carMake, bool ability, bool formula)
{
    for (auto& member : m_members) {
        if (memberType)
            member->SetMemberType(255);
        if (carMake)
            member->SetCarMake(255);
        if (ability)
            member->SetAbility(0);
        if (formula)
            member->SetFormula(255);
    }
}

// ---- Searches -------------------------------------------------------------------------------

uint16_t Archive::FindMemberByTransponder(uint32_t transponder) const
{
    if (transponder == 0)
        return 0;
    const ArchiveMember* choice = nullptr;
    for (const auto& member : m_members) {
        if (!member->HasTransponder(transponder))
            continue;
        // The holder who raced most recently wins; one who never raced gives way to any other.
        if (!choice || choice->GetLastRaced().IsEmpty() || choice->GetLastRaced().IsBefore(member->GetLastRaced()))
            choice = member.get();
    }
    return choice ? choice->GetNumber() : 0;
}

uint16_t Archive::FindMemberByTransponderInClass(uint32_t transponder, uint8_t classIndex) const
{
    if (transponder == 0 || classIndex == 255)
        return 0;
    for (const auto& member : m_members) {
        if (member->GetClass() == classIndex && member->HasTransponder(transponder))
            return member->GetNumber();
    }
    return 0;
}

// Appends to the numbers already in the list. A number of 0 returns quietly with nothing added,
// while any other number without a match throws.
void Archive::FindMembersByAssociationNumber(uint64_t associationNumber, std::vector<uint16_t>& numbers) const
{
    if (associationNumber == 0)
        return;
    bool found = false;
    for (const auto& member : m_members) {
        if (member->GetAssociationNumber() == associationNumber) {
            numbers.push_back(member->GetNumber());
            found = true;
        }
    }
    if (!found)
        throw UnknownMemberException(UnknownMemberException::cNoArchiveNumber, associationNumber);
}

uint16_t Archive::FindMemberByAssociationNumberInClass(uint64_t associationNumber, uint8_t classIndex) const
{
    if (associationNumber == 0 || classIndex == 255)
        return 0;
    for (const auto& member : m_members) {
        if (member->GetClass() == classIndex && member->GetAssociationNumber() == associationNumber)
            return member->GetNumber();
    }
    return 0;
}

uint16_t Archive::FindMemberByNameInClass(const char* name, uint8_t classIndex) const
{
    if (!name || name[0] == '\0' || classIndex == 255)
        return 0;
    for (const auto& member : m_members) {
        if (member->GetClass() == classIndex && EqualsNoCase(member->GetName(), name))
            return member->GetNumber();
    }
    return 0;
}

// Finds the text anywhere in a name, whatever its case, and appends each match. Unlike the
// association number search, an empty text throws just as a failed search does.
void Archive::FindMembersByName(const char* text, std::vector<uint16_t>& numbers) const
{
    if (!text || text[0] == '\0')
        throw UnknownMemberException(text ? text : "");
    char wanted[ArchiveMember::cNameSize];
    SafeStringCopy(wanted, text, sizeof(wanted));
    for (char& c : wanted)
        c = FoldCase(c);
    bool found = false;
    for (const auto& member : m_members) {
        char name[ArchiveMember::cNameSize];
        SafeStringCopy(name, member->GetName(), sizeof(name));
        for (char& c : name)
            c = FoldCase(c);
        if (std::strstr(name, wanted)) {
            numbers.push_back(member->GetNumber());
            found = true;
        }
    }
    if (!found)
        throw UnknownMemberException(text);
}

// ---- Ordered lists --------------------------------------------------------------------------

void Archive::GetMembersByNumber(std::vector<ArchiveMember*>& members)
{
    for (int16_t position : m_numberIndex) {
        if (position >= 0)
            members.push_back(m_members[position].get());
    }
}

void Archive::GetMembersByName(std::vector<ArchiveMember*>& members)
{
    // Sorted apart from the caller's list, so entries already in it keep their places.
    std::vector<ArchiveMember*> sorted;
    for (auto& member : m_members)
        sorted.push_back(member.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ArchiveMember* a, const ArchiveMember* b) { return a->IsAlphabeticallyBefore(b); });
    members.insert(members.end(), sorted.begin(), sorted.end());
}

// Orders by class index, not by running order, and by name within a class. Members without a class
// have index 255 and come last.
void Archive::GetMembersByClass(std::vector<ArchiveMember*>& members)
{
    std::vector<ArchiveMember*> sorted;
    for (auto& member : m_members)
        sorted.push_back(member.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const ArchiveMember* a, const ArchiveMember* b) {
        if (a->GetClass() != b->GetClass())
            return a->GetClass() < b->GetClass();
        return a->IsAlphabeticallyBefore(b);
    });
    members.insert(members.end(), sorted.begin(), sorted.end());
}

// ---- Lists ----------------------------------------------------------------------------------

CarMake& Archive::GetCarMake(uint8_t index)
{
    // The exception reports the position counted from 1, as does that of the two getters below.
    if (index >= cMaxNoOfCarMakes)
        throw InvalidValueException("car make", index + 1);
    return m_carMakes[index];
}

MemberType& Archive::GetMemberType(uint8_t index)
{
    if (index >= cMaxNoOfMemberTypes)
        throw InvalidValueException("member type", index + 1);
    return m_memberTypes[index];
}

ArchivedClassData& Archive::GetClass(uint8_t index)
{
    if (index >= cMaxNoOfArchivedClasses)
        throw InvalidValueException("class", index + 1);
    return m_classes[index];
}

// Returns 255 if no slot has the name. A null name counts as empty, and so finds the first slot
// without a name.
uint8_t Archive::FindCarMake(const char* name) const
{
    for (uint8_t i = 0; i < cMaxNoOfCarMakes; ++i) {
        if (EqualsNoCase(m_carMakes[i].GetName(), name ? name : ""))
            return i;
    }
    return 255;
}

// Gives a placeholder instead of throwing, so a member without a class can still be shown in a
// list or message.
const char* Archive::GetClassName(uint8_t index) const
{
    if (index >= cMaxNoOfArchivedClasses)
        return "???????????????";
    return m_classes[index].GetName();
}

// Appends slot indices, not classes. Slots with equal running orders stay in slot order because
// the sort is stable.
void Archive::GetClassOrder(std::vector<uint8_t>& order) const
{
    std::vector<uint8_t> indices;
    for (uint8_t i = 0; i < cMaxNoOfArchivedClasses; ++i)
        indices.push_back(i);
    std::stable_sort(indices.begin(), indices.end(), [this](uint8_t a, uint8_t b) {
        return m_classes[a].GetRunningOrder() < m_classes[b].GetRunningOrder();
    });
    order.insert(order.end(), indices.begin(), indices.end());
}

uint8_t Archive::FindOrAddClass(const char* name)
{
    const char* wanted = name ? name : "";
    for (uint8_t i = 0; i < cMaxNoOfArchivedClasses; ++i) {
        if (EqualsNoCase(m_classes[i].GetName(), wanted))
            return i;
    }
    // Empty slots are tried only after the whole list has been searched. With slot 0 empty and
    // "Stock" in slot 1, asking for "stock" must give 1 and not a second entry in slot 0.
    for (uint8_t i = 0; i < cMaxNoOfArchivedClasses; ++i) {
        if (m_classes[i].GetName()[0] == '\0') {
            m_classes[i].SetName(wanted);
            return i;
        }
    }
    throw KVTException(cNoClassSlotCode);
}

// An age of 16 looks for "Under 16", matching case exactly, and takes the first empty slot if the
// name is absent. A full list gives 255, the value for no member type, where FindOrAddClass would
// throw.
uint8_t Archive::GetUnderAgeMemberType(int age)
{
    std::string name = FormatString("Under %i", age);
    for (uint8_t i = 0; i < cMaxNoOfMemberTypes; ++i) {
        if (std::strcmp(m_memberTypes[i].GetName(), name.c_str()) == 0)
            return i;
    }
    for (uint8_t i = 0; i < cMaxNoOfMemberTypes; ++i) {
        if (m_memberTypes[i].GetName()[0] == '\0') {
            m_memberTypes[i].SetName(name.c_str());
            return i;
        }
    }
    return 255;
}

void Archive::SetDefaults()
{
    SetDefaultCarMakes();
    SetDefaultMemberTypes();
}

void Archive::SetDefaultCarMakes()
{
    // Guards the loop below against a slot array shorter than the list of names.
    if (!AssertCheck(cMaxNoOfCarMakes >= 14, "cMaxNoOfCarMakes >= 14", "Archive", __LINE__, ""))
        return;
    for (size_t i = 0; i < std::size(cDefaultCarMakes); ++i)
        m_carMakes[i].SetName(cDefaultCarMakes[i]);
}

void Archive::SetDefaultMemberTypes()
{
    if (!AssertCheck(cMaxNoOfMemberTypes >= 3, "cMaxNoOfMemberTypes >= 3", "Archive", __LINE__, ""))
        return;
    for (size_t i = 0; i < std::size(cDefaultMemberTypes); ++i)
        m_memberTypes[i].SetName(cDefaultMemberTypes[i]);
}

// ---- Document -------------------------------------------------------------------------------

void Archive::Clear(bool passOn)
{
    // Refuse before switching the screen notifications off, so a refused clear leaves them on.
    if (m_locked)
        throw KVTException(cLockedCode);
    {
        // Holds screen notifications back until the block ends, so that the many changes inside
        // lead to the single Notify after it.
        DocumentNotifications::Quiet quiet(Statics().notifications);
        SetFileName("", passOn);
        for (auto& carMake : m_carMakes)
            carMake.Clear();
        for (auto& memberType : m_memberTypes)
            memberType.Clear();
        for (uint8_t i = 0; i < cMaxNoOfArchivedClasses; ++i) {
            m_classes[i].Clear();
            // Each slot's running order starts as its own index, so a cleared archive lists its
            // classes in slot order.
            m_classes[i].SetRunningOrder(i);
        }
        std::memset(m_abilitiesChampionship, 0, sizeof(m_abilitiesChampionship));
        m_members.clear();
        std::fill(std::begin(m_numberIndex), std::end(m_numberIndex), int16_t{-1});
        SetDefaults();
        // Set after the records have been cleared and renamed, so that a change they report cannot
        // leave the archive marked as modified.
        m_state = eDocumentNotLoaded;
    }
    Statics().notifications.Notify(true);
}

// The lock is tested before the save is offered, so nobody is asked about a clear that would then
// be refused. The offer comes while the contents are still there to be saved.
void Archive::Reset(bool passOn)
{
    if (m_locked)
        throw KVTException(cLockedCode);
    Statics().notifications.QuerySave(m_state);
    Clear(passOn);
}

void Archive::New()
{
    Reset(true);
    SetDefaults();
    // Must follow Reset, which leaves the state at eDocumentNotLoaded.
    SetModified();
}

void Archive::SetFileName(const char* fileName, bool passOn)
{
    const char* name = fileName ? fileName : "";
    // An unchanged name is not passed on again. This also covers SaveIfModified, which sends
    // m_fileName itself through the save and back to here, where it must not be copied onto
    // itself.
    if (std::strcmp(name, m_fileName) == 0)
        return;
    RefuseLongFileName(name);
    CopyZeroFilled(m_fileName, name, sizeof(m_fileName));
    if (passOn && Statics().passOn)
        Statics().passOn(m_fileName);
}

void Archive::SetModified()
{
    Statics().notifications.SetModified(m_state);
}

void Archive::SetSaved()
{
    Statics().notifications.SetSaved(m_state);
}

void Archive::SetAbilitiesChampionship(const char* fileName)
{
    if (ReplaceZeroFilled(m_abilitiesChampionship, fileName))
        SetModified();
}

void Archive::SetStateCallback(StateCallback callback)
{
    Statics().notifications.SetStateCallback(std::move(callback));
}

void Archive::SetSaveQueryCallback(SaveQueryCallback callback)
{
    Statics().notifications.SetSaveQueryCallback(std::move(callback));
}

void Archive::SetFileNamePassOn(FileNamePassOn passOn)
{
    Statics().passOn = std::move(passOn);
}

void Archive::SetMembersOutput(MembersOutput membersList, MembersOutput driverList)
{
    Statics().membersList = std::move(membersList);
    Statics().driverList = std::move(driverList);
}

// ---- Output ---------------------------------------------------------------------------------

bool Archive::PrintByNumber(const OutputDestination& destination)
{
    if (!IsLoaded())
        throw KVTException(cNoArchiveLoadedCode);
    std::vector<ArchiveMember*> members;
    GetMembersByNumber(members);
    return Statics().membersList && Statics().membersList(destination, members);
}

bool Archive::PrintAlphabetically(const OutputDestination& destination)
{
    if (!IsLoaded())
        throw KVTException(cNoArchiveLoadedCode);
    std::vector<ArchiveMember*> members;
    GetMembersByName(members);
    return Statics().membersList && Statics().membersList(destination, members);
}

bool Archive::SaveAsCsv(const OutputDestination& destination)
{
    if (!IsLoaded())
        throw KVTException(cNoArchiveLoadedCode);
    std::vector<ArchiveMember*> members;
    GetMembersByNumber(members);
    // The CSV goes through the driver list function, not the one used for printing.
    return Statics().driverList && Statics().driverList(destination, members);
}

// ---- Files ----------------------------------------------------------------------------------

namespace {
// Only the text after the last dot counts, in any case: "club.2.KAR" passes, and a name without a
// dot does not.
bool HasArchiveExtension(const char* fileName)
{
    const char* dot = std::strrchr(fileName, '.');
    return dot && EqualsNoCase(dot + 1, "kar");
}

// Reads count list records into the slots; records beyond the slots are read and dropped.
template <typename Record, size_t Size>
void ReadList(BlockReader& block, BinaryReader& reader, uint16_t count, Record (&slots)[Size])
{
    for (uint16_t i = 0; i < count; ++i) {
        if (i < Size) {
            block.AddConsumed(slots[i].Load(reader));
        } else {
            // A surplus record must still be loaded, because that is what moves the reader on to
            // the data behind it.
            Record spare;
            block.AddConsumed(spare.Load(reader));
        }
    }
}
}

// Must add up exactly what Write puts after the size: four 2-byte counts, the members, three lists
// of cListCount records and the fixed-width file name. A field added to Write has to be added here
// and to Read as well.
uint32_t Archive::GetSavedSize() const
{
    return static_cast<uint32_t>(2 + ArchiveMember::GetSavedSize() * m_members.size() + 2 +
                                 cListCount * CarMake::GetSavedSize() + 2 + cListCount * MemberType::GetSavedSize() +
                                 2 + cListCount * ArchivedClassData::GetSavedSize() + cArchiveFileNameSize);
}

void Archive::Write(BinaryWriter& writer) const
{
    // The block count leaves out each embedded record's own count field.
    writer.WriteU32(GetSavedSize());
    writer.WriteU16(static_cast<uint16_t>(m_members.size()));
    for (const auto& member : m_members)
        member->Save(writer);
    writer.WriteU16(cListCount);
    for (const auto& carMake : m_carMakes)
        carMake.Save(writer);
    writer.WriteU16(cListCount);
    for (const auto& memberType : m_memberTypes)
        memberType.Save(writer);
    writer.WriteU16(cListCount);
    for (const auto& classData : m_classes)
        classData.Save(writer);
    // Saved at full width with zeros behind the name, so the block's size does not depend on the
    // name's length.
    char abilities[cArchiveFileNameSize];
    CopyZeroFilled(abilities, m_abilitiesChampionship, sizeof(abilities));
    writer.WriteText(abilities, sizeof(abilities));
}

// Reads the sections in the order Write puts them. A merge adds to the members already present,
// while a load expects an archive that Reset has emptied. An exception leaves in place whatever
// was read before it, and the callers deal with that.
void Archive::Read(BinaryReader& reader, bool merge)
{
    BlockReader block(reader, false);
    uint16_t memberCount = 0;
    if (block.Read(memberCount)) {
        for (uint16_t i = 0; i < memberCount; ++i) {
            auto member = std::make_unique<ArchiveMember>();
            // Counted before any decision to drop the member, so the block's tally stays true for
            // skipped ones too.
            block.AddConsumed(member->Load(reader));
            if (merge) {
                // A merge skips a member whose name is already in the same class index. Those
                // without a name or class cannot match and are added.
                if (FindMemberByNameInClass(member->GetName(), member->GetClass()) != 0)
                    continue;
                // The file's own number is discarded in a merge, since another member may hold it
                // here. A full archive throws from here and ends the merge.
                member->SetNumber(GetFreeNumber());
            }
            uint16_t number = member->GetNumber();
            // Out-of-range and repeated numbers are dropped without a word.
            if (number < cMaxNoOfArchiveMembers && m_numberIndex[number] < 0)
                AppendMember(std::move(member));
        }
    }
    uint16_t count = 0;
    if (block.Read(count))
        ReadList(block, reader, count, m_carMakes);
    else
        SetDefaultCarMakes();
    if (block.Read(count))
        ReadList(block, reader, count, m_memberTypes);
    else
        SetDefaultMemberTypes();
    if (block.Read(count))
        ReadList(block, reader, count, m_classes);
    block.ReadText(m_abilitiesChampionship, sizeof(m_abilitiesChampionship));
    block.Finish();
}

void Archive::Save(const char* fileName)
{
    if (IsLoaded())
        SaveToFile(fileName);
}

// Does nothing for an archive that is not loaded or has no changes. A missing file name is an
// error only when there is something to save.
void Archive::SaveIfModified()
{
    if (!IsLoaded() || !IsModified())
        return;
    if (!HasFileName())
        throw KVTException(cNoFileSelectedCode);
    Save(m_fileName);
}

void Archive::SaveToFile(const char* fileName)
{
    const char* name = fileName ? fileName : "";
    if (!HasArchiveExtension(name))
        throw FileSaveException(name, eArchiveFile);
    // Checked before writing, so that no file is created under a name that SetFileName would
    // refuse afterwards.
    RefuseLongFileName(name);
    BinaryWriter writer(name, eArchiveFile);
    Write(writer);
    // Written to a temporary file and renamed over the old one, so a failed save keeps it.
    writer.SaveToFile();
    // Name and saved mark change only once the file is in place. If the save throws, the archive
    // keeps its old name and stays marked as modified.
    SetFileName(name, true);
    SetSaved();
}

void Archive::Load(const char* fileName, [[maybe_unused]] bool passOn)
{
    const char* name = fileName ? fileName : "";
    if (m_locked)
        throw KVTException(cLockedCode);
    // A file under another extension is opened, as a missing one must leave the archive alone,
    // but not read.
    const bool isArchive = HasArchiveExtension(name);
    BinaryReader reader = BinaryReader::FromFile(name, eArchiveFile, isArchive ? cMaxArchiveFileSize : 0);
    // The name is kept once read: one it cannot keep is refused while the archive is unchanged.
    RefuseLongFileName(name);
    // Offer the save before anything can clear the archive, a wrong extension included. The
    // cleared name is not passed on: a file that fails to load must not cost the meeting and
    // the championship their link to their own archive, which a save would then write without.
    Reset(false);
    try {
        if (!isArchive)
            reader.Fail();
        Read(reader, false);
        // Reset has emptied the stored name, so even reloading the same file counts as a new name
        // and is passed on.
        SetFileName(name, true);
        SetSaved();
    } catch (const FileLoadException&) {
        // Removes the members and lists read before the failure, so a broken file leaves an empty
        // archive and not half of one.
        Clear(false);
        throw FileLoadException(name, eArchiveFile);
    } catch (const KVTException&) {
        Clear(false);
        throw;
    }
}

void Archive::Merge(const char* fileName)
{
    const char* name = fileName ? fileName : "";
    if (!IsLoaded())
        throw KVTException(cNoArchiveLoadedCode);
    // Tested before the file is opened, so a wrong extension leaves the archive and its state
    // untouched.
    if (!HasArchiveExtension(name))
        throw FileLoadException(name, eArchiveFile);
    BinaryReader reader = BinaryReader::FromFile(name, eArchiveFile, cMaxArchiveFileSize);
    try {
        Read(reader, true);
    } catch (const FileLoadException&) {
        // Members added before the failure stay in the archive, so it has to count as modified
        // even though the merge did not finish.
        SetModified();
        throw FileLoadException(name, eArchiveFile);
    } catch (const KVTException&) {
        SetModified();
        throw;
    }
    SetModified();
}
