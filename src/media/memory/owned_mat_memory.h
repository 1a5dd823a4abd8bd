#pragma once

#include <opencv2/core/mat.hpp>

#include <cstddef>

// For OpenCV allocators that hand out memory of their own (a pool's buffers,
// blocks on large pages): the layout OpenCV's own allocator would give, and
// its bookkeeping for memory that stays the allocator's.
namespace OwnedMatMemory {

// The bytes of a matrix of that shape in packed rows; fills `step`, when
// given, as OpenCV's own allocator would.
std::size_t packedBytes(int dims, const int* sizes, int type, size_t* step);

// OpenCV's bookkeeping for `memory`, `bytes` long, on behalf of `owner`: a
// matrix over it asks `owner` to deallocate, and OpenCV's own allocator,
// asked in turn by `owner` (releaseBookkeeping), frees only the bookkeeping.
cv::UMatData* adopt(const cv::MatAllocator& owner, int dims, const int* sizes, int type, void* memory,
                    std::size_t bytes, size_t* step, cv::AccessFlag flags, cv::UMatUsageFlags usage);

// Frees the bookkeeping `adopt` made; the memory is left to its owner.
void releaseBookkeeping(cv::UMatData* data);

}  // namespace OwnedMatMemory
