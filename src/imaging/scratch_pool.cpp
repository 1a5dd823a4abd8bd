#include "imaging/scratch_pool.h"

#include <algorithm>

namespace Imaging {
namespace {

// A buffer nobody has asked for in this many takes belongs to a size or a
// look that is no longer in use; it is let go when a new buffer is made.
constexpr std::uint64_t kStaleAfter = 64;

bool onlyThePoolHolds(const cv::Mat& mat) {
    // Other holders may let go on other threads: read the count atomically.
    return mat.u != nullptr && __atomic_load_n(&mat.u->refcount, __ATOMIC_ACQUIRE) == 1;
}

}  // namespace

ScratchPool& ScratchPool::local() {
    thread_local ScratchPool pool;
    return pool;
}

cv::Mat ScratchPool::take(cv::Size size, int type) {
    ++uses_;
    for (Entry& entry : entries_) {
        if (entry.mat.size() == size && entry.mat.type() == type && onlyThePoolHolds(entry.mat)) {
            entry.lastUse = uses_;
            return entry.mat;
        }
    }
    std::erase_if(entries_, [this](const Entry& entry) { return uses_ - entry.lastUse > kStaleAfter && onlyThePoolHolds(entry.mat); });
    Entry entry{cv::Mat(size, type), uses_};
    entries_.push_back(entry);
    return entry.mat;
}

std::size_t ScratchPool::bytes() const {
    std::size_t total = 0;
    for (const Entry& entry : entries_) total += entry.mat.total() * entry.mat.elemSize();
    return total;
}

}  // namespace Imaging
