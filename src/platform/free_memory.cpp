#include "platform/free_memory.h"

#include <malloc.h>

namespace FreeMemory {

namespace {

constexpr int kLargeBlock = 256 * 1024;

}  // namespace

void returnToSystem() { malloc_trim(0); }

void returnLargeBlocksWhenFreed() {
    // Setting the threshold also stops the library from moving it.
    static const bool done = [] { return mallopt(M_MMAP_THRESHOLD, kLargeBlock) == 1; }();
    (void)done;
}

}  // namespace FreeMemory
