#pragma once

#include <cstddef>
#include <optional>

// Large blocks backed by 2 MiB pages where the system allows it. Each fresh
// 4 KiB page costs a fault when first written; a picture of a few megabytes
// takes about a thousand of them, and on some virtual machines each costs
// ten microseconds. A 2 MiB page takes one. Where the system gives large
// pages to no one, or once the process has chosen small pages
// (FreeMemory::keepPagesSmall), blocks simply keep small pages. Any thread.
namespace LargePages {

inline constexpr std::size_t kPageBytes = std::size_t{2} << 20;

// A block of its own, mapped on a 2 MiB boundary and a whole number of large
// pages long, zero-filled, with large pages asked for; unmapped when dropped.
class Mapping {
public:
    // Nothing when the system cannot map that much.
    static std::optional<Mapping> make(std::size_t bytes);

    Mapping(Mapping&& other) noexcept;
    Mapping& operator=(Mapping&& other) noexcept;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping();

    void* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    Mapping(void* data, std::size_t size) : data_(data), size_(size) {}
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace LargePages
