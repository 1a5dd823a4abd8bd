#include "media/memory/owned_mat_memory.h"

namespace OwnedMatMemory {

std::size_t packedBytes(int dims, const int* sizes, int type, size_t* step) {
    std::size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
        if (step) step[i] = total;
        total *= std::size_t(sizes[i]);
    }
    return total;
}

cv::UMatData* adopt(const cv::MatAllocator& owner, int dims, const int* sizes, int type, void* memory,
                    std::size_t bytes, size_t* step, cv::AccessFlag flags, cv::UMatUsageFlags usage) {
    // Given memory, the standard allocator marks it as the caller's.
    cv::UMatData* block = cv::Mat::getStdAllocator()->allocate(dims, sizes, type, memory, step, flags, usage);
    block->currAllocator = &owner;
    block->prevAllocator = &owner;
    block->size = bytes;
    return block;
}

void releaseBookkeeping(cv::UMatData* data) { cv::Mat::getStdAllocator()->deallocate(data); }

}  // namespace OwnedMatMemory
