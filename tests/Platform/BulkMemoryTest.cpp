#include "Platform/BulkMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t cHugePage = size_t{2} << 20;

// How many of the pages of [from, from + size) are resident.
size_t ResidentPages(const uint8_t* from, size_t size)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    if (::mincore(const_cast<uint8_t*>(from), size, resident.data()) != 0)
        return SIZE_MAX;
    return static_cast<size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

// Memory past what a caller uses costs nothing: neither the rest of a mapping rounded up to huge
// pages, nor a slab that a pool has not cut blocks from yet. What is used reads as zeros.
TEST(BulkMemoryTest, OnlyWhatIsUsedIsResident)
{
    struct Case
    {
        size_t size;
        size_t present; // made present by AllocateBulk
        size_t later;   // then by PresentBulk from the start
    };
    const Case cases[] = {
        {cHugePage + 100 * 1024, SIZE_MAX, 0},
        {3 * cHugePage + 4096, SIZE_MAX, 0},
        {cHugePage, 0, 0},
        {cHugePage, 0, 256 * 1024},
        {2 * cHugePage, 12345, cHugePage + 1},
    };
    for (const Case& c : cases) {
        auto* memory = static_cast<uint8_t*>(AllocateBulk(c.size, c.present));
        ASSERT_NE(memory, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(memory) % cHugePage, 0u);
        const size_t mapped = BulkSize(c.size);
        ASSERT_GE(mapped, c.size);
        if (c.later > 0)
            PresentBulk(memory, c.later);
        const size_t used = std::max(std::min(c.present, c.size), c.later);
        // Rounded up to whole 4 KiB pages: that is all a kernel can leave out.
        const size_t usedPages = (used + 4095) & ~size_t{4095};
        EXPECT_EQ(ResidentPages(memory + usedPages, mapped - usedPages), 0u) << c.size << " " << c.present;
        EXPECT_TRUE(std::all_of(memory, memory + c.size, [](uint8_t byte) { return byte == 0; })) << c.size;
        memory[c.size - 1] = 1;
        FreeBulk(memory, c.size);
    }
}

} // namespace
