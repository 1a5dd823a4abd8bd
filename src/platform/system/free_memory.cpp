#include "platform/system/free_memory.h"

#include <malloc.h>
#include <sys/prctl.h>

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

void keepPagesSmall() {
    static const bool done = [] { return prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) == 0; }();
    (void)done;
}

}  // namespace FreeMemory
