#pragma once

#include <opencv2/core/mat.hpp>

namespace Imaging {

// An OpenCV allocator for pictures that are made once and kept: each block
// of a large page or more gets a mapping of its own on large pages
// (platform/large_pages), smaller ones come from OpenCV's own allocator. A
// matrix takes it before it is created:
//
//     cv::Mat picture;
//     picture.allocator = &Imaging::largePageAllocator();
//     picture.create(size, CV_8UC4);
//
// One instance for the process, never destroyed (a matrix may be let go by
// any thread at any time, even while the process ends); thread-safe.
cv::MatAllocator& largePageAllocator();

}  // namespace Imaging
