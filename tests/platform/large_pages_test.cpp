/*
 * Checks memory blocks that are aligned to large pages and sized in whole ones, from their
 * creation to their release. A block belongs to one Mapping at a time, and moving the Mapping
 * hands the block over. The tests read the process's memory map to see whether a block is really
 * there or gone.
 */
#include "platform/system/large_pages.h"

#include "support/memory_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kLarge = LargePages::kPageBytes;

// Every block starts on a large-page boundary, covers what was asked for in
// whole large pages, reads as zero and can be written to its last byte.
TEST(LargePagesTest, AMappingIsAlignedWholeZeroedAndAskedForLargePages) {
    for (const std::size_t bytes : {std::size_t{1}, kLarge - 1, kLarge, 5 * kLarge / 2 + 3}) {
        SCOPED_TRACE(bytes);
        std::optional<LargePages::Mapping> mapping = LargePages::Mapping::make(bytes);
        ASSERT_TRUE(mapping);
        const auto* data = static_cast<unsigned char*>(mapping->data());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % kLarge, 0U);
        EXPECT_GE(mapping->size(), bytes);
        EXPECT_EQ(mapping->size() % kLarge, 0U);
        // With the two checks above, this pins the size to the smallest count of whole pages that
        // fits: 5 * kLarge / 2 + 3 bytes must give exactly three.
        EXPECT_LT(mapping->size() - bytes, kLarge);
        const std::vector<unsigned char> zeros(mapping->size(), 0);
        EXPECT_EQ(std::memcmp(data, zeros.data(), zeros.size()), 0);
        std::memset(mapping->data(), 0x5A, mapping->size());
        EXPECT_EQ(data[mapping->size() - 1], 0x5A);
        const std::optional<bool> asked = MemoryMap::asksForLargePages(data);
        // The answer is an optional, and an empty one passes. Only a definite "no" fails the test.
        EXPECT_NE(asked, std::optional<bool>(false));
    }
}

TEST(LargePagesTest, TheBlockIsUnmappedWhenItsLastOwnerGoes) {
    std::optional<LargePages::Mapping> first = LargePages::Mapping::make(3 * kLarge);
    ASSERT_TRUE(first);
    void* const data = first->data();
    const std::size_t size = first->size();

    // Moved, the block stays with its new owner.
    LargePages::Mapping moved = std::move(*first);
    // This destroys the Mapping that was moved from, which must no longer unmap the block.
    first.reset();
    EXPECT_EQ(moved.data(), data);
    EXPECT_TRUE(MemoryMap::isMapped(data, size));

    // Replaced by another, it goes.
    std::optional<LargePages::Mapping> other = LargePages::Mapping::make(kLarge);
    ASSERT_TRUE(other);
    void* const otherData = other->data();
    // Move assignment has to release the block held so far before or while it takes the new one,
    // or the old block would leak.
    moved = std::move(*other);
    EXPECT_FALSE(MemoryMap::isMapped(data, size));
    EXPECT_EQ(moved.data(), otherData);
}

TEST(LargePagesTest, NothingIsMappedForNoBytesOrForMoreThanTheAddressSpace) {
    EXPECT_FALSE(LargePages::Mapping::make(0));
    // Rounding SIZE_MAX up to a whole page would wrap round, which must not end in a tiny block.
    // SIZE_MAX / 2 rounds up without wrapping but is still too large to map.
    EXPECT_FALSE(LargePages::Mapping::make(SIZE_MAX));
    EXPECT_FALSE(LargePages::Mapping::make(SIZE_MAX / 2));
}

}  // namespace
