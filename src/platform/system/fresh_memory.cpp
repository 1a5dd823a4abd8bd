/*
 * Has the kernel map a block's pages with a single madvise() call, if the build's headers know
 * MADV_POPULATE_WRITE.
 */
#include "platform/system/fresh_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace FreshMemory {

bool mapInForWriting(const void* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!begin || bytes == 0) return true;
    static const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    // madvise() wants a page-aligned start: with 4096-byte pages 0x12345 becomes 0x12000, and the
    // length grows by 0x345 to keep the same end.
    const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(pageBytes - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    return ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0;
#else
    static_cast<void>(begin);
    static_cast<void>(bytes);
    return false;
#endif
}

}  // namespace FreshMemory
