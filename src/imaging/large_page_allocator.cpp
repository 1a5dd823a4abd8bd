/*
 * Gives each large matrix a page mapping of its own and leaves smaller ones, and memory the caller
 * supplies, to OpenCV's standard allocator. For a mapped block the standard allocator is handed
 * the mapping's address as if it were the caller's memory. The block's userdata then carries the
 * mapping until deallocate() takes it back and destroys it.
 */
#include "imaging/large_page_allocator.h"

#include "platform/large_pages.h"

#include <memory>

namespace Imaging {

namespace {

class LargePageAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override {
        const cv::MatAllocator* standard = cv::Mat::getStdAllocator();
        if (data) return standard->allocate(dims, sizes, type, data, step, flags, usage);
        // Packed rows, as the standard allocator lays them out.
        std::size_t total = CV_ELEM_SIZE(type);
        // Innermost dimension first: 100 rows of 200 four-byte pixels give step[1] = 4, step[0] =
        // 800 and a total of 80000.
        for (int i = dims - 1; i >= 0; --i) {
            if (step) step[i] = total;
            total *= std::size_t(sizes[i]);
        }
        if (total < LargePages::kPageBytes) return standard->allocate(dims, sizes, type, nullptr, step, flags, usage);

        std::optional<LargePages::Mapping> made = LargePages::Mapping::make(total);
        if (!made) CV_Error(cv::Error::StsNoMem, "No memory for a picture");
        auto mapping = std::make_unique<LargePages::Mapping>(std::move(*made));
        // The standard allocator keeps the bookkeeping of memory that stays ours.
        cv::UMatData* block = standard->allocate(dims, sizes, type, mapping->data(), step, flags, usage);
        // OpenCV releases a block through its currAllocator; left at the standard one, the mapping
        // would never be freed.
        block->currAllocator = this;
        block->prevAllocator = this;
        block->size = total;
        // Let go only now, so an exception before this point still frees the mapping.
        block->userdata = mapping.release();
        return block;
    }

    bool allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override {
        return cv::Mat::getStdAllocator()->allocate(data, flags, usage);
    }

    void deallocate(cv::UMatData* data) const override {
        if (!data) return;
        const std::unique_ptr<LargePages::Mapping> mapping(static_cast<LargePages::Mapping*>(data->userdata));
        data->userdata = nullptr;
        // Marked as the caller's memory: the standard allocator frees only its bookkeeping.
        cv::Mat::getStdAllocator()->deallocate(data);
    }
};

}  // namespace

cv::MatAllocator& largePageAllocator() {
    static LargePageAllocator* const allocator = new LargePageAllocator;
    return *allocator;
}

}  // namespace Imaging
