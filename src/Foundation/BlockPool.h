#pragma once
// Blocks of one size cut from bulk memory (Platform/BulkMemory.h), for objects a large file
// makes by the thousand: their pages come a huge page at a time instead of one trap each.
// Blocks freed are reused, never given back to the system. Any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>

class BlockPool
{
public:
    explicit BlockPool(size_t blockSize);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Raises std::bad_alloc.
    void* Allocate();
    // A block of Allocate; null is ignored.
    void Free(void* block) noexcept;
    size_t GetBlockSize() const { return m_blockSize; }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    std::mutex m_mutex; // a leaf, held for a few pointer moves
    const size_t m_blockSize;
    FreeBlock* m_free = nullptr;
    uint8_t* m_next = nullptr;
    uint8_t* m_present = nullptr; // the slab's pages are present up to here
    uint8_t* m_end = nullptr;
};
