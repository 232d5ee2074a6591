#include "Model/LapTimeList.h"

#include "Platform/BulkMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// The rooms of the store's blocks, in laps, about half as much again each step. A longer list
// (an endurance race) takes a heap block of its own.
constexpr uint32_t cRooms[] = {4, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};
constexpr size_t cClasses = std::size(cRooms);
constexpr uint32_t cLargestRoom = cRooms[cClasses - 1];
// Blocks are cut from bulk memory of this size, one huge page.
constexpr size_t cSlabBytes = size_t{2} << 20;
// A slab's pages are made present this much at a time as its blocks are handed out: the slab
// in one step would make the unused rest of the last one resident too.
constexpr size_t cPresentStep = size_t{256} << 10;

struct FreeBlock
{
    FreeBlock* next;
};

// Every thread's lists share the one store; its lock is a leaf held for a few pointer moves.
// Slabs are kept for the process's life: a block freed is only ever reused.
struct Store
{
    std::mutex mutex;
    FreeBlock* free[cClasses] = {};
    uint8_t* next = nullptr;
    uint8_t* present = nullptr; // the slab's pages are present up to here
    uint8_t* end = nullptr;
};

Store& TheStore()
{
    // Never destroyed: lists in static objects may be freed after it would be.
    static Store* const store = new Store;
    return *store;
}

size_t ClassOf(uint32_t laps)
{
    size_t c = 0;
    while (cRooms[c] < laps)
        ++c;
    return c;
}

} // namespace

CDetailedResultLaptime* LapStore::Allocate(uint32_t& laps)
{
    if (laps > cLargestRoom) {
        void* block = std::malloc(size_t{laps} * sizeof(CDetailedResultLaptime));
        if (!block)
            throw std::bad_alloc();
        return static_cast<CDetailedResultLaptime*>(block);
    }
    const size_t c = ClassOf(laps);
    const size_t bytes = size_t{cRooms[c]} * sizeof(CDetailedResultLaptime);
    Store& store = TheStore();
    uint8_t* block = nullptr;
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        if (FreeBlock* head = store.free[c]) {
            UnpoisonBlock(head, bytes);
            store.free[c] = head->next;
            block = reinterpret_cast<uint8_t*>(head);
        } else {
            if (static_cast<size_t>(store.end - store.next) < bytes) {
                // The rest of the old slab, less than a block of this class, stays unused.
                auto* slab = static_cast<uint8_t*>(AllocateBulk(cSlabBytes, 0));
                if (!slab)
                    throw std::bad_alloc();
                PoisonBlock(slab, cSlabBytes);
                store.next = slab;
                store.present = slab;
                store.end = slab + cSlabBytes;
            }
            block = store.next;
            store.next += bytes;
            if (store.next > store.present) {
                const size_t step = std::min(std::max(cPresentStep, static_cast<size_t>(store.next - store.present)),
                                             static_cast<size_t>(store.end - store.present));
                PresentBulk(store.present, step);
                store.present += step;
            }
            UnpoisonBlock(block, bytes);
        }
    }
    laps = cRooms[c];
    return reinterpret_cast<CDetailedResultLaptime*>(block);
}

void LapStore::Free(CDetailedResultLaptime* block, uint32_t laps) noexcept
{
    if (!block)
        return;
    if (laps > cLargestRoom) {
        std::free(block);
        return;
    }
    const size_t c = ClassOf(laps);
    Store& store = TheStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    auto* head = reinterpret_cast<FreeBlock*>(block);
    head->next = store.free[c];
    store.free[c] = head;
    PoisonBlock(block, size_t{cRooms[c]} * sizeof(CDetailedResultLaptime));
}

LapTimeList::LapTimeList(std::initializer_list<CDetailedResultLaptime> laps)
{
    reserve(laps.size());
    std::copy(laps.begin(), laps.end(), m_laps);
    m_size = static_cast<uint32_t>(laps.size());
}

LapTimeList::LapTimeList(size_t count, const CDetailedResultLaptime& lap)
{
    reserve(count);
    std::fill_n(m_laps, count, lap);
    m_size = static_cast<uint32_t>(count);
}

LapTimeList::LapTimeList(const LapTimeList& other)
{
    if (other.m_size == 0)
        return;
    reserve(other.m_size);
    std::memcpy(m_laps, other.m_laps, size_t{other.m_size} * sizeof(CDetailedResultLaptime));
    m_size = other.m_size;
}

LapTimeList& LapTimeList::operator=(const LapTimeList& other)
{
    if (this == &other)
        return *this;
    if (other.m_size > m_capacity) {
        LapStore::Free(m_laps, m_capacity);
        m_laps = nullptr;
        m_size = 0;
        m_capacity = 0;
        reserve(other.m_size);
    }
    if (other.m_size != 0)
        std::memcpy(m_laps, other.m_laps, size_t{other.m_size} * sizeof(CDetailedResultLaptime));
    m_size = other.m_size;
    return *this;
}

LapTimeList& LapTimeList::operator=(LapTimeList&& other) noexcept
{
    if (this != &other) {
        LapStore::Free(m_laps, m_capacity);
        m_laps = std::exchange(other.m_laps, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void LapTimeList::resize(size_t laps)
{
    reserve(laps);
    if (laps > m_size)
        std::fill(m_laps + m_size, m_laps + laps, CDetailedResultLaptime());
    m_size = static_cast<uint32_t>(laps);
}

LapTimeList::iterator LapTimeList::erase(const_iterator position)
{
    auto* at = const_cast<CDetailedResultLaptime*>(position);
    std::copy(at + 1, end(), at);
    --m_size;
    return at;
}

bool operator==(const LapTimeList& a, const LapTimeList& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

void LapTimeList::Grow()
{
    MoveTo(size_t{m_capacity} + std::max<size_t>(1, m_capacity / 2));
}

void LapTimeList::MoveTo(size_t laps)
{
    if (laps > std::numeric_limits<uint32_t>::max())
        throw std::bad_alloc();
    uint32_t room = static_cast<uint32_t>(std::max<size_t>(laps, m_size));
    CDetailedResultLaptime* block = LapStore::Allocate(room);
    if (m_size != 0)
        std::memcpy(block, m_laps, size_t{m_size} * sizeof(CDetailedResultLaptime));
    LapStore::Free(m_laps, m_capacity);
    m_laps = block;
    m_capacity = room;
}
