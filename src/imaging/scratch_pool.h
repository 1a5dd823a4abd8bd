#pragma once

#include <opencv2/core/mat.hpp>

#include <cstdint>
#include <vector>

namespace Imaging {

// Large pixel buffers that outlive the frame they were made for. Each thread
// keeps its own, so a steady stream of frames of one size asks the system for
// no new memory: a freshly mapped buffer costs a page fault for every 4 KiB
// touched, which at 1080p is several times the work of the filters themselves.
//
// A buffer handed out is an ordinary cv::Mat. The pool reuses it only once
// every other holder has let it go, so a result that a caller keeps (a photo
// being encoded, a frame on its way to the screen) is never overwritten.
class ScratchPool {
public:
    // The calling thread's pool.
    static ScratchPool& local();

    // A buffer of `size` and `type` with undefined contents: one this thread
    // used before and nobody holds any more, or a new one.
    cv::Mat take(cv::Size size, int type);

    // Buffers kept, and their bytes.
    std::size_t count() const { return entries_.size(); }
    std::size_t bytes() const;
    // Lets go of every buffer.
    void clear() { entries_.clear(); }

private:
    struct Entry {
        cv::Mat mat;
        std::uint64_t lastUse = 0;
    };
    std::vector<Entry> entries_;
    std::uint64_t uses_ = 0;
};

// The calling thread's buffer of `size` and `type` (a shorthand for ScratchPool::local().take).
inline cv::Mat scratch(cv::Size size, int type) { return ScratchPool::local().take(size, type); }

}  // namespace Imaging
