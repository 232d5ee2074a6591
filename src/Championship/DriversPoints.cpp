/*
 * Keeps one member's points per round and derives from them the counted total, the order between
 * two entries and an ability percentage. The round array is the source; the best-to-worst list is
 * rebuilt from it after a points change, before listeners are notified, because the totals and tie
 * breaks read the list. Comparing two entries can write to both, since a complete tie gives them a
 * common mark.
 */
#include "Championship/DriversPoints.h"

#include "Foundation/BlockIO.h"

#include <cmath>

namespace {
// A function-local static is built on first use, so the callback can be set even while other
// files' statics are still being initialised.
DriversPoints::ChangeCallback& Callback()
{
    static DriversPoints::ChangeCallback callback;
    return callback;
}

uint8_t g_tieCounter = 0;
}

DriversPoints::DriversPoints(int16_t number) : m_number(number)
{
    RebuildBestToWorst();
}

void DriversPoints::SetChangeCallback(ChangeCallback callback)
{
    Callback() = std::move(callback);
}

void DriversPoints::Notify(bool stored)
{
    if (Callback())
        Callback()(stored);
}

// Only the counter restarts. Marks already held by entries stay until SetTieMark clears them, and
// MarkTie would pass an old one on.
void DriversPoints::ResetTieCounter()
{
    g_tieCounter = 0;
}

void DriversPoints::SetMemberNumber(int16_t number)
{
    if (number == m_number)
        return;
    m_number = number;
    Notify(false);
}

void DriversPoints::SetPoints(uint8_t round, uint16_t points)
{
    if (round >= cMaxChampRounds || m_points[round] == points)
        return;
    m_points[round] = points;
    RebuildBestToWorst();
    Notify(false);
}

void DriversPoints::AddPoints(uint8_t round, uint16_t points)
{
    if (round >= cMaxChampRounds)
        return;
    m_points[round] = static_cast<uint16_t>(m_points[round] + points);
    RebuildBestToWorst();
    Notify(false);
}

// Rounds at 0 are listed too, so the list has 50 entries. With 5, 8 and 8 points in rounds 0 to 2
// and nothing later, it starts with rounds 2, 1, 0 and then 49.
void DriversPoints::RebuildBestToWorst()
{
    m_bestToWorst.clear();
    for (uint8_t round = 0; round < cMaxChampRounds; ++round) {
        BwPointsEntry entry{round, m_points[round]};
        auto position = m_bestToWorst.begin();
        // Before the first entry not above it: equal points put the later round first.
        while (position != m_bestToWorst.end() && position->points > entry.points)
            ++position;
        m_bestToWorst.insert(position, entry);
    }
}

uint16_t DriversPoints::GetPoints(uint8_t n, bool bestToWorst) const
{
    if (bestToWorst)
        return n < m_bestToWorst.size() ? m_bestToWorst[n].points : 0;
    return n < cMaxChampRounds ? m_points[n] : 0;
}

bool DriversPoints::IsRoundCounted(uint8_t n, uint8_t roundsToCount, bool bestToWorst) const
{
    // Here n is already a rank, so the first roundsToCount ranks count; otherwise n is a round
    // that has to be found among them.
    if (bestToWorst)
        return n < roundsToCount;
    for (size_t i = 0; i < roundsToCount && i < m_bestToWorst.size(); ++i)
        if (m_bestToWorst[i].round == n)
            return true;
    return false;
}

uint8_t DriversPoints::GetRoundsScored() const
{
    uint8_t scored = 0;
    for (uint16_t points : m_points)
        if (points != 0)
            ++scored;
    return scored;
}

uint16_t DriversPoints::GetCountedPoints(uint8_t roundsToCount) const
{
    uint16_t sum = 0;
    for (size_t i = 0; i < roundsToCount && i < m_bestToWorst.size(); ++i)
        sum = static_cast<uint16_t>(sum + m_bestToWorst[i].points);
    return sum;
}

uint8_t DriversPoints::GetAbility(uint8_t roundsToCount, uint16_t maxPointsPerRound) const
{
    uint8_t scored = GetRoundsScored();
    // A member is measured only over rounds that gave points: 45 points from 3 scored rounds, with
    // 5 to count and a maximum of 20, is 45 of 60, so 75.
    uint32_t rounds = scored < roundsToCount ? scored : roundsToCount;
    uint32_t most = static_cast<uint32_t>(maxPointsPerRound) * rounds;
    if (most == 0)
        return 0;
    float ratio = static_cast<float>(GetCountedPoints(roundsToCount)) / static_cast<float>(most);
    float percent = std::floor(ratio * 100.0f + 0.5f);
    // Manual points above the maximum could pass 100; the archive refuses such an ability.
    return percent > 255.0f ? 255 : static_cast<uint8_t>(percent);
}

bool DriversPoints::IsAheadOf(DriversPoints& other, uint8_t roundsToCount, uint8_t tieBreak)
{
    uint16_t mine = GetCountedPoints(roundsToCount);
    uint16_t theirs = other.GetCountedPoints(roundsToCount);
    if (mine != theirs)
        return mine > theirs;
    return WinsTieBreak(other, roundsToCount, tieBreak);
}

bool DriversPoints::WinsTieBreak(DriversPoints& other, uint8_t roundsToCount, uint8_t tieBreak)
{
    uint8_t first = 0;
    uint8_t end = 0;
    // Countback compares the dropped scores, from rank roundsToCount on; Best Points compares the
    // counted ones. Totals of 10 + 6 and 9 + 7 are level at 16, and Best Points decides for the
    // 10. Any other value leaves the range empty, so the tie stands.
    if (tieBreak == 1) {
        first = roundsToCount;
        end = cMaxChampRounds;
    } else if (tieBreak == 2) {
        end = roundsToCount < cMaxChampRounds ? roundsToCount : cMaxChampRounds;
    }
    for (uint8_t n = first; n < end; ++n) {
        uint16_t mine = GetPoints(n, true);
        uint16_t theirs = other.GetPoints(n, true);
        if (mine != theirs)
            return mine > theirs;
    }
    MarkTie(other);
    return false;
}

void DriversPoints::MarkTie(DriversPoints& other)
{
    // Joining the other's mark lets a tie of three or more share one number. The counter is raised
    // before use because 0 means unmarked.
    if (other.m_tieMark != 0) {
        m_tieMark = other.m_tieMark;
        return;
    }
    ++g_tieCounter;
    m_tieMark = g_tieCounter;
    other.m_tieMark = g_tieCounter;
}

void DriversPoints::Save(BinaryWriter& writer) const
{
    // The size covers what follows it: 2 + 2 + 50 * 2 = 104 bytes, without its own four.
    writer.WriteU32(GetSavedSize());
    writer.WriteI16(m_number);
    writer.WriteU16(cMaxChampRounds);
    for (uint16_t points : m_points)
        writer.WriteU16(points);
}

uint32_t DriversPoints::Load(BinaryReader& reader)
{
    BlockReader block(reader, false);
    block.Read(m_number);
    uint16_t rounds = 0;
    if (block.Read(rounds)) {
        for (uint16_t round = 0; round < rounds; ++round) {
            uint16_t points = 0;
            // Counted against the record like any field; values past round 49 are skipped.
            if (!block.Read(points))
                break;
            if (round < cMaxChampRounds)
                m_points[round] = points;
        }
        RebuildBestToWorst();
    }
    uint32_t count = block.Finish();
    Notify(true);
    return count;
}
