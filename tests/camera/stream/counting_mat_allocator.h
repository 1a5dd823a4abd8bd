#pragma once

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <atomic>

// Counts the OpenCV pixel buffers alive while it is the default allocator, so
// a test can see how many frames are held at once. Lives for the whole test
// binary: buffers it made may outlive the test that installed it.
class CountingMatAllocator final : public cv::MatAllocator {
public:
    static CountingMatAllocator& instance() {
        static CountingMatAllocator allocator;
        return allocator;
    }

    // Installs itself until the guard goes; counts from zero.
    class Scope {
    public:
        Scope() : previous_(cv::Mat::getDefaultAllocator()) {
            instance().peak_.store(instance().live_.load());
            cv::Mat::setDefaultAllocator(&instance());
        }
        ~Scope() { cv::Mat::setDefaultAllocator(previous_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        cv::MatAllocator* previous_;
    };

    int live() const { return live_.load(); }
    int peak() const { return peak_.load(); }
    void resetPeak() { peak_.store(live_.load()); }

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override {
        cv::UMatData* block = standard()->allocate(dims, sizes, type, data, step, flags, usage);
        if (block) {
            block->currAllocator = this;
            block->prevAllocator = this;
            const int now = ++live_;
            int seen = peak_.load();
            while (now > seen && !peak_.compare_exchange_weak(seen, now)) {}
        }
        return block;
    }
    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
        return standard()->allocate(data, flags, usage);
    }
    void deallocate(cv::UMatData* data) const override {
        if (!data) return;
        --live_;
        standard()->deallocate(data);
    }

private:
    static const cv::MatAllocator* standard() { return cv::Mat::getStdAllocator(); }

    mutable std::atomic<int> live_{0};
    mutable std::atomic<int> peak_{0};
};
