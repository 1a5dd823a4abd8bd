#pragma once

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <mutex>
#include <vector>

// Recycles the pixel buffers of camera frames. A 1080p BGRA frame is 8 MB;
// allocating one per frame, on one thread, and freeing it on another leaves
// the C library's heaps fragmented and the process larger after every
// recording. Matrices made with this allocator take their buffer from a
// small free list and give it back when their last copy goes; the list keeps
// a few buffers and returns the rest, so the pool never holds more than a
// handful of frames that nobody uses.
//
// One instance for the process (buffers may be released by any thread at any
// time, even while the process ends); thread-safe.
class FrameBufferPool final : public cv::MatAllocator {
public:
    static FrameBufferPool& instance();

    // Free buffers kept for reuse; one more is given back to the system.
    static constexpr std::size_t kKeptBuffers = 2;
    // Free buffers kept once a recording is over (releaseSpare()).
    static constexpr std::size_t kKeptWhenIdle = 1;

    // A CV_8UC4 matrix of that size from the pool; empty when memory runs out.
    cv::Mat makeBgra(int width, int height);
    // A 1 × `bytes` CV_8UC1 matrix from the pool, for pictures of other
    // layouts (4:2:0 planes); empty when memory runs out.
    cv::Mat makeBytes(int bytes);

    // Gives back to the system every kept buffer but kKeptWhenIdle. A
    // recording keeps several frames in flight and their buffers in the
    // list; once it is over, the camera alone needs no more than one spare.
    void releaseSpare();

    // Buffers handed out and not yet given back, and buffers kept for reuse.
    std::size_t buffersInUse() const;
    std::size_t buffersKept() const;
    // Bytes of the buffers in use and kept.
    std::size_t bytesHeld() const;
    // The most buffers in use at once since the last reset.
    std::size_t peakInUse() const;
    void resetPeak();

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override;
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override;
    void deallocate(cv::UMatData* data) const override;

private:
    FrameBufferPool() = default;

    struct Buffer {
        void* memory;
        std::size_t size;
    };

    mutable std::mutex mutex_;
    mutable std::vector<Buffer> free_;  // most recently returned last
    mutable std::size_t inUse_ = 0;
    mutable std::size_t bytesInUse_ = 0;
    mutable std::size_t peak_ = 0;
};
