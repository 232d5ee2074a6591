#pragma once
// One result's lap times. A meeting holds them by the hundred thousand, a dozen or two a
// result: each list takes its laps from LapStore's large blocks rather than a heap block of
// its own, and costs sixteen bytes in its result.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

class BinaryReader;
class BinaryWriter;

// A plain value of eight bytes: a meeting holds laps by the hundred thousand, copied, stored
// and freed as whole runs.
class CDetailedResultLaptime
{
public:
    CDetailedResultLaptime() = default;
    CDetailedResultLaptime(uint32_t time, uint8_t counted) : m_time(time), m_counted(counted) {}

    // Block: u32 count 9 (its own four bytes included), u32 lap time, u8 counted flag.
    void Save(BinaryWriter& writer) const;
    // The same block into cSaveBytes bytes of an image.
    void SaveInto(uint8_t* block) const;
    static constexpr uint32_t cSaveBytes = 9;
    // Returns the count the block states.
    uint32_t Load(BinaryReader& reader);

    uint32_t GetTime() const { return m_time; }
    bool IsCounted() const { return m_counted != 0; }
    void SetCounted(bool counted) { m_counted = counted ? 1 : 0; }
    static uint32_t GetSaveSize() { return cSaveBytes; }

    bool operator==(const CDetailedResultLaptime& other) const
    {
        return m_time == other.m_time && m_counted == other.m_counted;
    }

private:
    uint32_t m_time = 0; // the lap itself, not a running total
    uint8_t m_counted = 1;
};
static_assert(std::is_trivially_copyable_v<CDetailedResultLaptime>);
static_assert(sizeof(CDetailedResultLaptime) == 8);

// Blocks of laps for LapTimeList, from any thread.
namespace LapStore {
// Room for at least laps laps; laps becomes the block's whole room. Raises std::bad_alloc.
CDetailedResultLaptime* Allocate(uint32_t& laps);
// A block of Allocate with the room it gave; null is ignored.
void Free(CDetailedResultLaptime* block, uint32_t laps) noexcept;
} // namespace LapStore

// The part of std::vector's interface that results use, on LapStore blocks.
class LapTimeList
{
public:
    using value_type = CDetailedResultLaptime;
    using size_type = size_t;
    using iterator = CDetailedResultLaptime*;
    using const_iterator = const CDetailedResultLaptime*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    LapTimeList() noexcept = default;
    LapTimeList(std::initializer_list<CDetailedResultLaptime> laps);
    LapTimeList(size_t count, const CDetailedResultLaptime& lap);
    LapTimeList(const LapTimeList& other);
    LapTimeList(LapTimeList&& other) noexcept
        : m_laps(std::exchange(other.m_laps, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    // Keeps this list's block when it has the room, as the timer copies a car's laps on
    // every crossing.
    LapTimeList& operator=(const LapTimeList& other);
    LapTimeList& operator=(LapTimeList&& other) noexcept;
    ~LapTimeList() { LapStore::Free(m_laps, m_capacity); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    size_t capacity() const { return m_capacity; }
    CDetailedResultLaptime* data() { return m_laps; }
    const CDetailedResultLaptime* data() const { return m_laps; }
    iterator begin() { return m_laps; }
    iterator end() { return m_laps + m_size; }
    const_iterator begin() const { return m_laps; }
    const_iterator end() const { return m_laps + m_size; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    CDetailedResultLaptime& operator[](size_t i) { return m_laps[i]; }
    const CDetailedResultLaptime& operator[](size_t i) const { return m_laps[i]; }
    CDetailedResultLaptime& front() { return m_laps[0]; }
    const CDetailedResultLaptime& front() const { return m_laps[0]; }
    CDetailedResultLaptime& back() { return m_laps[m_size - 1]; }
    const CDetailedResultLaptime& back() const { return m_laps[m_size - 1]; }

    void reserve(size_t laps)
    {
        if (laps > m_capacity)
            MoveTo(laps);
    }
    // New laps are CDetailedResultLaptime().
    void resize(size_t laps);
    void clear() { m_size = 0; }
    void push_back(const CDetailedResultLaptime& lap)
    {
        if (m_size == m_capacity)
            Grow();
        m_laps[m_size++] = lap;
    }
    void emplace_back(uint32_t time, uint8_t counted) { push_back(CDetailedResultLaptime(time, counted)); }
    iterator erase(const_iterator position);
    void pop_back() { --m_size; }

    friend bool operator==(const LapTimeList& a, const LapTimeList& b);

private:
    // Room for the next lap, half as much again as now.
    void Grow();
    // Into a block with room for at least laps laps (never fewer than size()).
    void MoveTo(size_t laps);

    CDetailedResultLaptime* m_laps = nullptr;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
};
