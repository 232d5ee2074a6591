#include "Foundation/BlockPool.h"

#include "Platform/BulkMemory.h"

#include <algorithm>
#include <new>

namespace {

constexpr size_t cSlabBytes = size_t{2} << 20;
constexpr size_t cAlignment = alignof(std::max_align_t);
// A slab's pages are made present this much at a time as its blocks are handed out: the slab
// in one step would make the unused rest of the last one resident too.
constexpr size_t cPresentStep = size_t{256} << 10;

} // namespace

BlockPool::BlockPool(size_t blockSize)
    : m_blockSize((std::max(blockSize, sizeof(FreeBlock)) + cAlignment - 1) & ~(cAlignment - 1))
{
}

void* BlockPool::Allocate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (FreeBlock* head = m_free) {
        UnpoisonBlock(head, m_blockSize);
        m_free = head->next;
        return head;
    }
    if (static_cast<size_t>(m_end - m_next) < m_blockSize) {
        // Several blocks to a slab; a block larger than a slab has one of its own.
        const size_t slabBytes = std::max(cSlabBytes, m_blockSize);
        auto* slab = static_cast<uint8_t*>(AllocateBulk(slabBytes, 0));
        if (!slab)
            throw std::bad_alloc();
        ScanForPointers(slab, slabBytes);
        PoisonBlock(slab, slabBytes);
        m_next = slab;
        m_present = slab;
        m_end = slab + slabBytes;
    }
    uint8_t* block = m_next;
    m_next += m_blockSize;
    if (m_next > m_present) {
        const size_t step = std::min(std::max(cPresentStep, static_cast<size_t>(m_next - m_present)),
                                     static_cast<size_t>(m_end - m_present));
        PresentBulk(m_present, step);
        m_present += step;
    }
    UnpoisonBlock(block, m_blockSize);
    return block;
}

void BlockPool::Free(void* block) noexcept
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* head = static_cast<FreeBlock*>(block);
    head->next = m_free;
    m_free = head;
    PoisonBlock(block, m_blockSize);
}
