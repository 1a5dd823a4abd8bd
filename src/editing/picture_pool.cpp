/*
 * Hands out shares of a byte budget, each with a reusable picture buffer. `acquire` blocks until
 * the share fits, and the lease returns share and buffer through `giveBack`, which wakes the
 * waiters. One mutex guards the byte counts, the spare list and the closed flag.
 */
#include "editing/picture_pool.h"

#include <algorithm>
#include <utility>

namespace {

std::size_t bytesOf(const QImage& picture) { return static_cast<std::size_t>(std::max<qsizetype>(0, picture.sizeInBytes())); }

}  // namespace

PicturePool::Lease::Lease(PicturePool& pool, std::size_t bytes, QImage buffer)
    : pool_(&pool), bytes_(bytes), buffer_(std::move(buffer)) {}

// The source is left without a pool, so its destructor gives nothing back and the share returns
// once.
PicturePool::Lease::Lease(Lease&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), bytes_(std::exchange(other.bytes_, 0)),
      buffer_(std::move(other.buffer_)) {}

PicturePool::Lease& PicturePool::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        if (pool_) pool_->giveBack(bytes_, std::move(buffer_));
        pool_ = std::exchange(other.pool_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
        buffer_ = std::move(other.buffer_);
    }
    return *this;
}

PicturePool::Lease::~Lease() {
    if (pool_) pool_->giveBack(bytes_, std::move(buffer_));
}

PicturePool::PicturePool(std::size_t budget) : budget_(budget) {}

PicturePool::~PicturePool() { Q_ASSERT(leased_ == 0); }

std::optional<PicturePool::Lease> PicturePool::acquire(std::size_t bytes) {
    QImage buffer;
    {
        std::unique_lock lock(mutex_);
        // Kept buffers don't count here, as they are dropped below. With a budget of 100, a
        // request for 150 passes only when nothing is leased.
        room_.wait(lock, [&] { return closed_ || leased_ == 0 || leased_ + bytes <= budget_; });
        if (closed_) return std::nullopt;
        // The largest kept buffer within the share goes with the lease: a
        // reader reuses it when the picture has its size, else replaces it.
        auto chosen = spare_.end();
        for (auto spare = spare_.begin(); spare != spare_.end(); ++spare)
            if (bytesOf(*spare) <= bytes && (chosen == spare_.end() || bytesOf(*spare) > bytesOf(*chosen))) chosen = spare;
        if (chosen != spare_.end()) {
            // The chosen buffer moves from the kept bytes into the lease's share, so it isn't
            // counted twice.
            kept_ -= bytesOf(*chosen);
            buffer = std::move(*chosen);
            spare_.erase(chosen);
        }
        leased_ += bytes;
        // Kept buffers make room for leases: the oldest go first.
        while (!spare_.empty() && leased_ + kept_ > budget_) {
            kept_ -= bytesOf(spare_.front());
            spare_.erase(spare_.begin());
        }
    }
    return Lease(*this, bytes, std::move(buffer));
}

void PicturePool::giveBack(std::size_t bytes, QImage buffer) {
    {
        const std::lock_guard lock(mutex_);
        leased_ -= bytes;
        // Measured anew, since the reader may have replaced the buffer. With a budget of 100, 60
        // still leased and 20 kept, one of 30 is let go.
        const std::size_t size = bytesOf(buffer);
        if (!closed_ && size > 0 && leased_ + kept_ + size <= budget_) {
            kept_ += size;
            spare_.push_back(std::move(buffer));
        }
    }
    // Waiters ask for different sizes, so all are woken to check for themselves.
    room_.notify_all();
}

void PicturePool::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        spare_.clear();
        kept_ = 0;
    }
    room_.notify_all();
}

std::size_t PicturePool::leased() const {
    const std::lock_guard lock(mutex_);
    return leased_;
}

std::size_t PicturePool::held() const {
    const std::lock_guard lock(mutex_);
    return leased_ + kept_;
}
