#include "platform/fresh_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace FreshMemory {

void mapInForWriting(void* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    if (!begin || bytes == 0) return;
    static const auto pageBytes = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(begin) & ~(pageBytes - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(begin) + bytes;
    // A refusal (an older system, memory that cannot be written) leaves the pages to their first writes.
    static_cast<void>(::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE));
#else
    static_cast<void>(begin);
    static_cast<void>(bytes);
#endif
}

}  // namespace FreshMemory
