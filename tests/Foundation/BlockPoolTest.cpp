#include "Foundation/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Blocks of sizes that do not divide a slab, spread over several slabs, one larger than a slab:
// each block is aligned and its own (filled with its own byte, none overwrites another), and
// blocks freed are handed out again before new memory.
TEST(BlockPoolTest, BlocksAreDistinctAlignedAndReused)
{
    for (size_t size : {size_t{8}, size_t{5384}, size_t{3} << 20}) {
        BlockPool pool(size);
        ASSERT_GE(pool.GetBlockSize(), size);
        const size_t count = size > (size_t{1} << 20) ? 3 : 1000;
        std::vector<uint8_t*> blocks;
        for (size_t i = 0; i < count; ++i) {
            auto* block = static_cast<uint8_t*>(pool.Allocate());
            ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << size;
            std::memset(block, static_cast<int>(i % 251), size);
            blocks.push_back(block);
        }
        std::vector<uint8_t*> freed;
        for (size_t i = 0; i < count; i += 2) {
            freed.push_back(blocks[i]);
            pool.Free(blocks[i]);
            blocks[i] = nullptr;
        }
        for (size_t i = 0; i < count; i += 2) {
            auto* block = static_cast<uint8_t*>(pool.Allocate());
            EXPECT_NE(std::find(freed.begin(), freed.end(), block), freed.end()) << size << " block " << i;
            std::memset(block, static_cast<int>(i % 251), size);
            blocks[i] = block;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint8_t expected = static_cast<uint8_t>(i % 251);
            EXPECT_TRUE(std::all_of(blocks[i], blocks[i] + size, [=](uint8_t byte) { return byte == expected; }))
                << size << " block " << i;
        }
        for (uint8_t* block : blocks)
            pool.Free(block);
        pool.Free(nullptr);
    }
}

// A slab's pages come as its blocks are handed out, not all at once: the unused rest of a
// pool's last slab costs no memory.
TEST(BlockPoolTest, SlabIsResidentOnlyAsFarAsUsed)
{
    constexpr size_t cSlab = size_t{2} << 20;
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    auto residentFrom = [&](const uint8_t* slab, size_t offset) {
        std::vector<unsigned char> resident((cSlab - offset) / page);
        if (::mincore(const_cast<uint8_t*>(slab + offset), cSlab - offset, resident.data()) != 0)
            return SIZE_MAX;
        return static_cast<size_t>(
            std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
    };
    BlockPool pool(5384);
    auto* first = static_cast<uint8_t*>(pool.Allocate());
    ASSERT_EQ(reinterpret_cast<uintptr_t>(first) % cSlab, 0u) << "a new pool's first block starts its slab";
    std::memset(first, 1, pool.GetBlockSize());
    EXPECT_EQ(residentFrom(first, cSlab / 2), 0u);
    // Blocks up to the middle of the slab leave its second half untouched still.
    std::vector<void*> blocks{first};
    while (blocks.size() < cSlab / 2 / pool.GetBlockSize() - 64)
        blocks.push_back(pool.Allocate());
    EXPECT_EQ(residentFrom(first, cSlab / 2), 0u);
    for (void* block : blocks)
        pool.Free(block);
}

} // namespace
