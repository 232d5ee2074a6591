/*
 * Keeps the entries of one table in two structures that must agree: m_drivers owns them in joining
 * order, and m_index maps a member number to a place in that vector. Adding extends both, removing
 * closes the gap in both, and lookups by number go through the index. Scoring turns an ordered
 * list of drivers into points for one round, while standings, abilities and the saved record are
 * worked out from the entries. Changes to a table and to its entries reach one callback shared by
 * the tables.
 */
#include "Championship/ChampTable.h"

#include "Archive/Archive.h"
#include "Debugging/AssertCheck.h"
#include "Foundation/BlockIO.h"
#include "Foundation/KVTException.h"
#include "Model/Driver.h"

#include <algorithm>
#include <span>

namespace {
constexpr uint8_t cInvalidNumberCode = 23;
constexpr uint8_t cNotInTableCode = 32;
constexpr uint8_t cAlreadyInTableCode = 48;
// No real position reaches this mark: a number is in the table at most once, so positions stay
// below 4096.
constexpr uint16_t cFreeIndex = 0xFFFF;
constexpr uint8_t cMaxPointsForWinner = 250;

ChampTable::ChangeCallback& Callback()
{
    static ChampTable::ChangeCallback callback;
    return callback;
}

// Each entry's notification reaches the tables' callback.
void ForwardEntryChange(bool stored)
{
    if (Callback())
        Callback()(stored);
}
}

ChampTable::ChampTable()
{
    // The initialiser of a static runs once, with the first table built, so the entries' callback
    // is set a single time however many tables follow.
    static const bool forwarding = (DriversPoints::SetChangeCallback(ForwardEntryChange), true);
    (void)forwarding;
}

void ChampTable::SetChangeCallback(ChangeCallback callback)
{
    Callback() = std::move(callback);
}

void ChampTable::Notify(bool stored)
{
    if (Callback())
        Callback()(stored);
}

void ChampTable::ClearEntries()
{
    m_flag = 0;
    m_pointsForWinner = 0;
    m_drivers.clear();
    // With no index PositionOf answers cFreeIndex for each number, which matches the emptied
    // vector.
    m_index.reset();
}

uint16_t ChampTable::PositionOf(uint16_t number) const
{
    return m_index ? m_index[number] : cFreeIndex;
}

void ChampTable::SetPosition(uint16_t number, uint16_t position)
{
    if (!m_index) {
        // The array of 8192 bytes comes without initial values, so it has to be filled with the
        // free mark before a position is stored or read.
        m_index = std::make_unique_for_overwrite<uint16_t[]>(cMaxChampMembers);
        std::fill_n(m_index.get(), cMaxChampMembers, cFreeIndex);
    }
    m_index[number] = position;
}

void ChampTable::Clear()
{
    ClearEntries();
    Notify(false);
}

void ChampTable::SetPointsForWinner(uint8_t points)
{
    if (points > cMaxPointsForWinner)
        throw InvalidValueException("number of points", points);
    if (points == m_pointsForWinner)
        return;
    m_pointsForWinner = points;
    Notify(false);
}

bool ChampTable::HasMember(uint16_t number) const
{
    // The range test must come first, because PositionOf indexes the array unchecked.
    return number < cMaxChampMembers && PositionOf(number) != cFreeIndex;
}

DriversPoints& ChampTable::AddMember(uint16_t number)
{
    if (number >= cMaxChampMembers)
        throw KVTException(cInvalidNumberCode);
    if (!GetArchive().MemberExists(number))
        throw UnknownMemberException(number, UnknownMemberException::cNoMembershipNumber);
    if (HasMember(number))
        throw KVTException(cAlreadyInTableCode);
    auto entry = std::make_unique<DriversPoints>(static_cast<int16_t>(number));
    // The position is the vector's size before the push: with three entries present the fourth
    // gets position 3.
    SetPosition(number, static_cast<uint16_t>(m_drivers.size()));
    m_drivers.push_back(std::move(entry));
    Notify(false);
    return *m_drivers.back();
}

DriversPoints* ChampTable::GetOrAddDriver(uint16_t number)
{
    if (number >= cMaxChampMembers)
        throw KVTException(cInvalidNumberCode);
    uint16_t position = PositionOf(number);
    if (position == cFreeIndex)
        return &AddMember(number);
    if (position >= m_drivers.size()) {
        AssertCheck(false, "false", "ChampTable", __LINE__, "");
        return nullptr;
    }
    return m_drivers[position].get();
}

DriversPoints& ChampTable::GetDriver(uint16_t number)
{
    if (number >= cMaxChampMembers)
        throw UnknownMemberException(number, UnknownMemberException::cNoMembershipNumber);
    uint16_t position = PositionOf(number);
    if (position == cFreeIndex || position >= m_drivers.size())
        throw KVTException(cNotInTableCode);
    return *m_drivers[position];
}

void ChampTable::SetPoints(uint16_t number, uint8_t round, uint16_t points)
{
    GetDriver(number).SetPoints(round, points);
}

void ChampTable::ClearRound(uint8_t round)
{
    for (auto& entry : m_drivers)
        entry->SetPoints(round, 0);
}

void ChampTable::RemoveMember(uint16_t number)
{
    if (!HasMember(number))
        return;
    uint16_t position = PositionOf(number);
    if (position >= m_drivers.size())
        return;
    m_drivers.erase(m_drivers.begin() + position);
    // Entries behind the gap moved down one place, so their positions follow. Removing position 1
    // of 0, 1, 2 turns 2 into 1; the removed number still holds 1 until it is marked free below.
    for (uint16_t& index : std::span(m_index.get(), cMaxChampMembers))
        if (index != cFreeIndex && index > position)
            --index;
    m_index[number] = cFreeIndex;
    Notify(false);
}

// Takes over a finished entry. Unlike AddMember it does not ask the archive for the member, so a
// table can be read before the archive that belongs to it is loaded.
void ChampTable::AddDriversPoints(std::unique_ptr<DriversPoints> entry)
{
    int16_t number = entry->GetMemberNumber();
    if (number < 0 || number >= static_cast<int16_t>(cMaxChampMembers) || HasMember(static_cast<uint16_t>(number)))
        throw KVTException(cInvalidNumberCode);
    SetPosition(number, static_cast<uint16_t>(m_drivers.size()));
    m_drivers.push_back(std::move(entry));
    Notify(false);
}

void ChampTable::AddRoundPoints(const std::vector<Driver*>& drivers, uint8_t round, bool extraPoint,
                                bool noPositionPoints, bool onlyDriversInRace, const AdjustFunction& adjust)
{
    if (!IsInUse())
        return;
    // The loop lowers this for skipped drivers too. With 3 points for the winner, five drivers get
    // 3, 2, 1, 1, 1; if the second is in no race, the third still gets 1.
    int16_t positionPoints = m_pointsForWinner;
    for (size_t i = 0; i < drivers.size(); ++i, --positionPoints) {
        const Driver& driver = *drivers[i];
        // A driver in no race scores nothing, and the place is not given to the next one.
        if (onlyDriversInRace && driver.GetRace() == Driver::cNoRace)
            continue;
        // The driver joins the table even when the points below come to 0.
        DriversPoints* entry = GetOrAddDriver(static_cast<uint16_t>(driver.GetMemberNo()));
        if (!entry)
            continue;
        uint16_t points = 0;
        if (!noPositionPoints)
            points = static_cast<uint16_t>(std::max<int16_t>(positionPoints, 1));
        // The extra point belongs to the first place of the list; if that driver was skipped,
        // nobody gets it.
        if (i == 0 && extraPoint)
            ++points;
        // The adjustment sees the points with the extra one included and may replace them
        // altogether.
        if (adjust)
            adjust(driver, m_pointsForWinner, points);
        entry->AddPoints(round, points);
    }
}

// Builds the standings by insertion into the given vector, which is not emptied first. Tie marks
// and their counter are reset because the comparisons start afresh on each call.
void ChampTable::GetSortedDrivers(std::vector<DriversPoints*>& drivers, uint8_t roundsToCount, uint8_t tieBreak)
{
    DriversPoints::ResetTieCounter();
    for (auto& entry : m_drivers) {
        entry->SetTieMark(0);
        auto position = drivers.begin();
        // The entry goes before the first one it is ahead of, so entries level with each other
        // keep their joining order.
        while (position != drivers.end() && !entry->IsAheadOf(**position, roundsToCount, tieBreak))
            ++position;
        drivers.insert(position, entry.get());
    }
}

// The most one driver can score in a round: with 100 for the winner, qualifying and finals both
// scored and both extra points on, 100 * 2 + 1 + 1 = 202.
uint16_t ChampTable::GetMaxPointsPerRound(bool both, bool tqPoint, bool aFinalPoint) const
{
    uint16_t most = m_pointsForWinner;
    if (both)
        most = static_cast<uint16_t>(most * 2);
    if (tqPoint)
        ++most;
    if (aFinalPoint)
        ++most;
    return most;
}

uint8_t ChampTable::GetAbility(uint16_t number, uint8_t roundsToCount, uint16_t maxPointsPerRound) const
{
    if (!HasMember(number) || PositionOf(number) >= m_drivers.size())
        return 0;
    uint16_t position = PositionOf(number);
    return m_drivers[position]->GetAbility(roundsToCount, maxPointsPerRound);
}

void ChampTable::UpdateAbilities(uint8_t roundsToCount, bool both, bool tqPoint, bool aFinalPoint, uint8_t classIndex)
{
    uint16_t most = GetMaxPointsPerRound(both, tqPoint, aFinalPoint);
    for (auto& entry : m_drivers) {
        try {
            uint8_t ability = entry->GetAbility(roundsToCount, most);
            ArchiveMember& member = GetArchive().GetMember(static_cast<uint16_t>(entry->GetMemberNumber()));
            // A member of another class keeps the ability held there, and an ability of 0 does not
            // overwrite the archive's value.
            if (member.GetClass() == classIndex && ability != 0)
                member.SetAbility(ability);
        } catch (const KVTException&) {
            // A member gone from the archive, or an ability it refuses: the next entry follows.
        }
    }
}

uint32_t ChampTable::GetSavedSize() const
{
    // The 4 covers the flag, the winner's points and the two-byte count; the leading length field
    // is not part of it.
    return static_cast<uint32_t>(4 + DriversPoints::GetSavedSize() * m_drivers.size());
}

void ChampTable::Save(BinaryWriter& writer) const
{
    writer.WriteU32(GetSavedSize());
    writer.WriteU8(m_flag);
    writer.WriteU8(m_pointsForWinner);
    writer.WriteU16(static_cast<uint16_t>(m_drivers.size()));
    for (const auto& entry : m_drivers)
        entry->Save(writer);
}

uint32_t ChampTable::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.Read(m_flag);
    block.Read(m_pointsForWinner);
    try {
        uint16_t count = 0;
        if (block.Read(count)) {
            for (uint16_t i = 0; i < count && block.HasMore(); ++i) {
                auto entry = std::make_unique<DriversPoints>();
                // The entry reads straight from the reader, so the block has to be told how many
                // bytes went by for HasMore and Finish to be right.
                block.AddConsumed(entry->Load(reader));
                AddDriversPoints(std::move(entry));
            }
        }
        uint32_t length = block.Finish();
        Notify(true);
        return length;
    } catch (const KVTException&) {
        // Entries read before the failure are dropped together with those that were there before,
        // so no half-read table remains.
        Clear();
        throw;
    }
}
