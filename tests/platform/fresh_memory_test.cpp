#include "platform/system/fresh_memory.h"

#include "support/memory_map.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A block that starts and ends inside a page still maps in every page it
// touches, and nothing else; what was written stays.
TEST(FreshMemoryTest, EveryPageTheBlockTouchesIsMappedInAndKeepsItsContent) {
    const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 8;
    void* mapped = ::mmap(nullptr, kPages * pageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* block = static_cast<unsigned char*>(mapped);
    block[2 * pageBytes + 5] = 0x5A;

#ifdef MADV_POPULATE_WRITE
    const bool systemCan = ::madvise(block + 7 * pageBytes, pageBytes, MADV_POPULATE_WRITE) == 0;
#else
    const bool systemCan = false;
#endif
    // From the middle of page 1 to the middle of page 5.
    const bool done = FreshMemory::mapInForWriting(block + pageBytes + pageBytes / 2, 4 * pageBytes);
    if (!systemCan) {
        EXPECT_FALSE(done);
        ::munmap(mapped, kPages * pageBytes);
        GTEST_SKIP() << "this system cannot map pages in ahead of their first write";
    }
    EXPECT_TRUE(done);
    const std::vector<bool> expected{false, true, true, true, true, true, false, true};  // page 7: the probe
    EXPECT_EQ(MemoryMap::residentPages(block, kPages), expected);
    EXPECT_EQ(block[2 * pageBytes + 5], 0x5A);
    EXPECT_EQ(block[3 * pageBytes], 0);
    ::munmap(mapped, kPages * pageBytes);
}

}  // namespace
