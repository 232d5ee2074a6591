#include "Platform/BulkMemory.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVEL_POISON_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEL_POISON_BLOCKS 1
#endif
#endif
#ifdef ZORVEL_POISON_BLOCKS
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr size_t cHugePage = size_t{2} << 20;
constexpr uintptr_t cPage = 4096;

} // namespace

size_t BulkSize(size_t size)
{
    if (size > SIZE_MAX - cHugePage)
        return SIZE_MAX;
    return (size + cHugePage - 1) & ~(cHugePage - 1);
}

void PresentBulk(void* memory, size_t size)
{
    // Advice: a kernel without populating maps the pages on first touch as usual.
#ifdef MADV_POPULATE_WRITE
    const auto from = reinterpret_cast<uintptr_t>(memory) & ~(cPage - 1);
    const auto to = (reinterpret_cast<uintptr_t>(memory) + size + cPage - 1) & ~(cPage - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    static_cast<void>(memory);
    static_cast<void>(size);
#endif
}

void* AllocateBulk(size_t size, size_t present)
{
    const size_t length = BulkSize(size == 0 ? 1 : size);
    if (length == SIZE_MAX || length > SIZE_MAX - cHugePage)
        return nullptr;
    // Mapped one huge page longer, then trimmed to an aligned start: only aligned ranges can
    // be huge pages.
    void* mapped = ::mmap(nullptr, length + cHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + cHugePage - 1) & ~(uintptr_t{cHugePage} - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const size_t tail = start + cHugePage - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    void* memory = reinterpret_cast<void*>(aligned);
    // Advice: a kernel without huge pages maps small ones as usual. Only the whole huge pages of
    // what is made present now: a huge page touched in part is resident in full.
    present = std::min(present, size);
    const size_t whole = present & ~(cHugePage - 1);
#ifdef MADV_HUGEPAGE
    if (whole > 0)
        ::madvise(memory, whole, MADV_HUGEPAGE);
#endif
#ifdef MADV_NOHUGEPAGE
    // Where the kernel makes huge pages of every mapping, the first touch of the rest would make
    // its whole huge page resident, and its collapsing thread would fill in the pages a pool has
    // not used yet.
    if (whole < length)
        ::madvise(reinterpret_cast<uint8_t*>(memory) + whole, length - whole, MADV_NOHUGEPAGE);
#endif
    PresentBulk(memory, present);
    return memory;
}

void FreeBulk(void* memory, size_t size)
{
    if (memory)
        ::munmap(memory, BulkSize(size == 0 ? 1 : size));
}

void PoisonBlock(void* block, size_t size)
{
#ifdef ZORVEL_POISON_BLOCKS
    ASAN_POISON_MEMORY_REGION(block, size);
#else
    static_cast<void>(block);
    static_cast<void>(size);
#endif
}

void UnpoisonBlock(void* block, size_t size)
{
#ifdef ZORVEL_POISON_BLOCKS
    ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
    static_cast<void>(block);
    static_cast<void>(size);
#endif
}

void ScanForPointers(void* memory, size_t size)
{
#ifdef ZORVEL_POISON_BLOCKS
    __lsan_register_root_region(memory, size);
#else
    static_cast<void>(memory);
    static_cast<void>(size);
#endif
}
