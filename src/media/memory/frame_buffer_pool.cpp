#include "media/memory/frame_buffer_pool.h"

#include "media/memory/owned_mat_memory.h"
#include "platform/system/free_memory.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t kAlignment = 64;

}  // namespace

FrameBufferPool& FrameBufferPool::instance() {
    // Never destroyed: a frame may be released by a thread that outlives the
    // static objects' destruction at exit.
    static FrameBufferPool* const pool = [] {
        // A buffer the pool gives back must leave the process, not stay in
        // the C library's heaps.
        FreeMemory::returnLargeBlocksWhenFreed();
        return new FrameBufferPool;
    }();
    return *pool;
}

cv::Mat FrameBufferPool::makeBgra(int width, int height) {
    cv::Mat pixels;
    pixels.allocator = this;
    try {
        pixels.create(height, width, CV_8UC4);
    } catch (const cv::Exception&) {
        return {};
    }
    return pixels;
}

cv::Mat FrameBufferPool::makeBytes(int bytes) {
    cv::Mat buffer;
    buffer.allocator = this;
    try {
        buffer.create(1, bytes, CV_8UC1);
    } catch (const cv::Exception&) {
        return {};
    }
    return buffer;
}

void FrameBufferPool::releaseSpare() {
    std::vector<Buffer> spare;
    {
        const std::lock_guard lock(mutex_);
        if (free_.size() <= kKeptWhenIdle) return;
        // The most recently returned stay: they are the likeliest still in memory.
        const auto keepFrom = free_.end() - std::ptrdiff_t(kKeptWhenIdle);
        spare.assign(free_.begin(), keepFrom);
        free_.erase(free_.begin(), keepFrom);
    }
    for (const Buffer& buffer : spare) std::free(buffer.memory);
}

std::size_t FrameBufferPool::buffersInUse() const {
    const std::lock_guard lock(mutex_);
    return inUse_;
}

std::size_t FrameBufferPool::bytesHeld() const {
    const std::lock_guard lock(mutex_);
    std::size_t bytes = bytesInUse_;
    for (const Buffer& buffer : free_) bytes += buffer.size;
    return bytes;
}

std::size_t FrameBufferPool::peakInUse() const {
    const std::lock_guard lock(mutex_);
    return peak_;
}

void FrameBufferPool::resetPeak() {
    const std::lock_guard lock(mutex_);
    peak_ = inUse_;
}

std::size_t FrameBufferPool::buffersKept() const {
    const std::lock_guard lock(mutex_);
    return free_.size();
}

cv::UMatData* FrameBufferPool::allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                                        cv::AccessFlag flags, cv::UMatUsageFlags usage) const {
    if (data) return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);

    const std::size_t total = OwnedMatMemory::packedBytes(dims, sizes, type, step);
    void* memory = nullptr;
    {
        const std::lock_guard lock(mutex_);
        const auto reusable = std::find_if(free_.rbegin(), free_.rend(), [total](const Buffer& buffer) { return buffer.size == total; });
        if (reusable != free_.rend()) {
            memory = reusable->memory;
            free_.erase(std::next(reusable).base());
        }
    }
    if (!memory) {
        const std::size_t rounded = (total + kAlignment - 1) / kAlignment * kAlignment;
        memory = std::aligned_alloc(kAlignment, std::max<std::size_t>(rounded, kAlignment));
        if (!memory) CV_Error(cv::Error::StsNoMem, "No memory for a frame");
    }
    cv::UMatData* block = OwnedMatMemory::adopt(*this, dims, sizes, type, memory, total, step, flags, usage);
    const std::lock_guard lock(mutex_);
    peak_ = std::max(peak_, ++inUse_);
    bytesInUse_ += total;
    return block;
}

bool FrameBufferPool::allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const {
    return cv::Mat::getStdAllocator()->allocate(data, flags, usage);
}

void FrameBufferPool::deallocate(cv::UMatData* data) const {
    if (!data) return;
    void* memory = data->origdata;
    const std::size_t size = data->size;
    OwnedMatMemory::releaseBookkeeping(data);
    void* surplus = nullptr;
    {
        const std::lock_guard lock(mutex_);
        --inUse_;
        bytesInUse_ -= size;
        free_.push_back({memory, size});
        if (free_.size() > kKeptBuffers) {
            surplus = free_.front().memory;
            free_.erase(free_.begin());
        }
    }
    std::free(surplus);
}
