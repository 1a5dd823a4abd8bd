#include "platform/system/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <utility>

namespace LargePages {

namespace {

std::uintptr_t roundedUp(std::uintptr_t value) { return (value + kPageBytes - 1) & ~(kPageBytes - 1); }

}  // namespace

std::optional<Mapping> Mapping::make(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kPageBytes) return std::nullopt;
    const std::size_t size = roundedUp(bytes);
    // Mapped one large page longer, so that a boundary lies inside; the
    // stretches before and after the aligned block go straight back.
    const std::size_t reserved = size + kPageBytes;
    void* mapped = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return std::nullopt;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = roundedUp(start);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + size;
    if (start + reserved > tail) ::munmap(reinterpret_cast<void*>(tail), start + reserved - tail);
    void* data = reinterpret_cast<void*>(aligned);
    // Advice only: where the system will not, the block keeps small pages.
    static_cast<void>(::madvise(data, size, MADV_HUGEPAGE));
    return Mapping(data, size);
}

Mapping::Mapping(Mapping&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping&& other) noexcept {
    if (this != &other) {
        if (data_) ::munmap(data_, size_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

Mapping::~Mapping() {
    if (data_) ::munmap(data_, size_);
}

}  // namespace LargePages
