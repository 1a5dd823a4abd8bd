#pragma once

#include <opencv2/core/mat.hpp>

// An OpenCV allocator for pictures that are made once and kept: each block
// of a large page or more gets a mapping of its own on large pages
// (platform/system/large_pages), smaller ones come from OpenCV's own allocator. A
// matrix takes it before it is created:
//
//     cv::Mat picture;
//     picture.allocator = &LargePageMatAllocator::instance();
//     picture.create(size, CV_8UC4);
//
// One instance for the process, never destroyed (a matrix may be let go by
// any thread at any time, even while the process ends); thread-safe.
class LargePageMatAllocator final : public cv::MatAllocator {
public:
    static LargePageMatAllocator& instance();

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData* data) const override;

private:
    LargePageMatAllocator() = default;
};
