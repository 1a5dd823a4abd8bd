#pragma once

#include <QImage>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

// The decoded pictures of one export, shared by its threads and bounded by a
// budget of bytes: a photo waits for room before it is read, so what the
// export holds at once stays within the budget however many threads it runs.
// A buffer given back is kept for the next photo while it fits (decoding into
// memory already written spares a page fault per 4 KiB of a fresh buffer);
// whatever is kept goes with the pool. Any thread.
class PicturePool {
public:
    // Room for one photo: its share of the budget and a buffer to decode into,
    // both given back when the lease goes. A lease must not outlive its pool.
    class Lease {
    public:
        Lease(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&& other) noexcept;
        ~Lease();

        // Empty, or the largest picture given back earlier that fits in this
        // lease's share: a reader that decodes a picture of its size into it
        // reuses its memory.
        QImage& buffer() { return buffer_; }
        std::size_t bytes() const { return bytes_; }

    private:
        friend class PicturePool;
        Lease(PicturePool& pool, std::size_t bytes, QImage buffer);

        PicturePool* pool_;
        std::size_t bytes_;
        QImage buffer_;
    };

    explicit PicturePool(std::size_t budget);
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;
    ~PicturePool();

    // Waits until `bytes` fit beside what is leased, then leases them. A photo
    // larger than the whole budget waits until nothing else is leased and then
    // goes alone. None once the pool is closed, at once for those waiting.
    std::optional<Lease> acquire(std::size_t bytes);
    // Leases no more: those waiting and those who ask later get none. Leases
    // already out are given back as usual.
    void close();

    std::size_t budget() const { return budget_; }
    // The bytes of the leases out, and of those and the buffers kept.
    std::size_t leased() const;
    std::size_t held() const;

private:
    void giveBack(std::size_t bytes, QImage buffer);

    const std::size_t budget_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::size_t leased_ = 0;
    std::size_t kept_ = 0;  // the bytes of `spare_`
    std::vector<QImage> spare_;
    bool closed_ = false;
};
