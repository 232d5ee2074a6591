#include "Foundation/BlockPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

} // namespace
