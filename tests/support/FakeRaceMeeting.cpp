/*
 * Answers a race organisation's queries from plain maps, counters and a real race table that a
 * test fills beforehand. AddRace writes only to the table and Book only to the driver and member
 * maps, so neither shows up in the other's lookups. Lookups by index or number throw when nothing
 * matches, while the name and label methods build their text from the table entry.
 */
#include "support/FakeRaceMeeting.h"

#include "Foundation/Helpers.h"
#include "Foundation/KVTException.h"

FakeRaceMeeting::FakeRaceMeeting() : table(this)
{
}

void FakeRaceMeeting::AddRace(uint8_t race, uint8_t classGroup, uint8_t finalRank)
{
    RaceTableEntry& entry = table.GetEntry(race);
    entry.SetClassGroup(classGroup);
    entry.SetFinalRank(finalRank);
    // This car goes to the table alone: GetDriver(103) still throws after AddRace(3, ...) unless
    // member 103 is booked too.
    table.PlaceDriver(Driver(static_cast<int16_t>(100 + race), false, race, 0));
}

Driver& FakeRaceMeeting::Book(uint16_t member, uint8_t classIndex, uint8_t race, uint8_t slot)
{
    ArchiveMember archived;
    archived.SetNumber(member);
    archived.SetClass(classIndex);
    members[member] = archived;
    // emplace keeps an existing entry, so the old driver must go first for a second booking to
    // take effect. That ends any reference an earlier Book of this member returned.
    drivers.erase(member);
    return drivers.emplace(member, Driver(static_cast<int16_t>(member), false, race, slot)).first->second;
}

const RaceTableEntry* FakeRaceMeeting::GetRace(uint8_t race) const
{
    if (race >= 20)
        throw InvalidValueException("race", race + 1);
    return &table.GetEntry(race);
}

uint8_t FakeRaceMeeting::FindFinalRace(uint8_t classGroup, uint8_t finalRank) const
{
    if (classGroup >= 20)
        throw InvalidValueException("class group", classGroup + 1);
    if (finalRank == 255)
        throw InvalidValueException("final rank", "<blank>");
    for (uint8_t race = 0; race < 20; ++race) {
        const RaceTableEntry& entry = table.GetEntry(race);
        if (entry.GetClassGroup() == classGroup && entry.GetFinalRank() == finalRank)
            return race;
    }
    // No race matches; 255 lies outside the race indexes 0 to 19. With several matches the lowest
    // index wins.
    return 255;
}

uint8_t FakeRaceMeeting::GetRoundCount(uint8_t type) const
{
    switch (type) {
    case 0:
        return practiceRounds;
    case 1:
        return qualifyingRounds;
    case 3:
        return finalRounds;
    default:
        throw KVTException(74);
    }
}

std::string FakeRaceMeeting::GetRaceLabel(uint8_t race, uint8_t type) const
{
    const RaceTableEntry* entry = GetRace(race);
    std::string group = GetClassGroupName(entry->GetClassGroup());
    // Race 0 of group 2 with final letter A gives "Race 1 - Group2 A Final"; other types give
    // "Race 1 - Group2".
    if (type == 3)
        return FormatString("Race %i - %s %c %s", race + 1, group.c_str(), entry->GetFinalLetter(), "Final");
    return FormatString("Race %i - %s", race + 1, group.c_str());
}

std::string FakeRaceMeeting::GetFinalRaceLabel(uint8_t race, uint8_t leg, bool addLeg) const
{
    std::string label = GetRaceLabel(race, 3);
    if (addLeg)
        label += FormatString(" - Leg %d", leg + 1);
    // The cut comes after the leg is added, so an overlong label loses its end, leg included.
    return label.substr(0, 100);
}

std::string FakeRaceMeeting::GetRaceNameString(uint8_t race) const
{
    const RaceTableEntry* entry = GetRace(race);
    std::string group = GetClassGroupName(entry->GetClassGroup());
    // Unlike GetRaceLabel, this follows the meeting's current roundType, so set that first.
    if (roundType == 3)
        return FormatString("%s - %c %s", group.c_str(), entry->GetFinalLetter(), "Final");
    return group;
}

std::string FakeRaceMeeting::GetClassGroupName(uint8_t classGroup) const
{
    if (classGroup >= 20)
        return "???????????????";
    return FormatString("Group%i", classGroup);
}

Driver& FakeRaceMeeting::GetDriver(uint16_t member)
{
    auto found = drivers.find(member);
    if (found == drivers.end())
        throw KVTException(5);
    return found->second;
}

ArchiveMember& FakeRaceMeeting::GetArchiveMember(uint16_t member)
{
    auto found = members.find(member);
    if (found == members.end())
        throw UnknownMemberException(member, UnknownMemberException::cNoMembershipNumber);
    return found->second;
}

uint8_t FakeRaceMeeting::GetClassGroupOfClass(uint8_t classIndex) const
{
    auto found = groupOfClass.find(classIndex);
    if (found == groupOfClass.end())
        throw InvalidValueException("class", classIndex + 1);
    return found->second;
}
