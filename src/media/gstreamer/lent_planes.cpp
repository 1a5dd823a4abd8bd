#include "media/gstreamer/lent_planes.h"

namespace {

// Hands out no memory of its own: it only lets go of the owner of a lent
// block once OpenCV's count of its matrices reaches zero.
class LendingAllocator final : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int, const int*, int, void*, size_t*, cv::AccessFlag, cv::UMatUsageFlags) const override {
        return nullptr;
    }
    bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
    void deallocate(cv::UMatData* block) const override {
        if (!block) return;
        delete static_cast<std::shared_ptr<const void>*>(block->userdata);
        block->userdata = nullptr;
        block->data = block->origdata = nullptr;
        delete block;
    }
};

// Stateless (OpenCV keeps matrices' allocators as non-const pointers); never
// destroyed, since a lent matrix may go as the process ends.
LendingAllocator& lendingAllocator() {
    static LendingAllocator* const allocator = new LendingAllocator;
    return *allocator;
}

}  // namespace

namespace LentPlanes {

cv::Mat lend(const cv::Mat& view, std::shared_ptr<const void> owner) {
    if (view.empty() || view.dims != 2) return {};
    LendingAllocator& allocator = lendingAllocator();
    auto* block = new cv::UMatData(&allocator);
    block->data = block->origdata = view.data;
    block->size = view.step[0] * std::size_t(view.rows - 1) + view.elemSize() * std::size_t(view.cols);
    block->userdata = new std::shared_ptr<const void>(std::move(owner));
    block->refcount = 1;  // the matrix below
    cv::Mat lent = view;  // a view of outside memory: no count of its own
    lent.u = block;
    lent.allocator = &allocator;
    return lent;
}

}  // namespace LentPlanes
