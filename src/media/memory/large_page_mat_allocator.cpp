#include "media/memory/large_page_mat_allocator.h"

#include "media/memory/owned_mat_memory.h"
#include "platform/system/large_pages.h"

#include <memory>

LargePageMatAllocator& LargePageMatAllocator::instance() {
    static LargePageMatAllocator* const allocator = new LargePageMatAllocator;
    return *allocator;
}

cv::UMatData* LargePageMatAllocator::allocate(int dims, const int* sizes, int type, void* data, size_t* step,
                                              cv::AccessFlag flags, cv::UMatUsageFlags usage) const {
    const cv::MatAllocator* standard = cv::Mat::getStdAllocator();
    if (data) return standard->allocate(dims, sizes, type, data, step, flags, usage);
    const std::size_t total = OwnedMatMemory::packedBytes(dims, sizes, type, step);
    if (total < LargePages::kPageBytes) return standard->allocate(dims, sizes, type, nullptr, step, flags, usage);

    std::optional<LargePages::Mapping> made = LargePages::Mapping::make(total);
    if (!made) CV_Error(cv::Error::StsNoMem, "No memory for a picture");
    auto mapping = std::make_unique<LargePages::Mapping>(std::move(*made));
    cv::UMatData* block = OwnedMatMemory::adopt(*this, dims, sizes, type, mapping->data(), total, step, flags, usage);
    block->userdata = mapping.release();
    return block;
}

bool LargePageMatAllocator::allocate(cv::UMatData* data, cv::AccessFlag flags, cv::UMatUsageFlags usage) const {
    return cv::Mat::getStdAllocator()->allocate(data, flags, usage);
}

void LargePageMatAllocator::deallocate(cv::UMatData* data) const {
    if (!data) return;
    const std::unique_ptr<LargePages::Mapping> mapping(static_cast<LargePages::Mapping*>(data->userdata));
    data->userdata = nullptr;
    OwnedMatMemory::releaseBookkeeping(data);
}
