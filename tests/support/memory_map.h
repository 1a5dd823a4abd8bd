#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// What the system says of a process's own memory, for tests of code that maps
// memory itself.
namespace MemoryMap {

// Whether every page of the range is mapped.
inline bool isMapped(const void* data, std::size_t bytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto start = reinterpret_cast<std::uintptr_t>(data) & ~std::uintptr_t(page - 1);
    std::vector<unsigned char> resident((bytes + std::size_t(page) - 1) / std::size_t(page) + 1);
    return ::mincore(reinterpret_cast<void*>(start), bytes, resident.data()) == 0 || errno != ENOMEM;
}

// Which of the `pages` pages from the page-aligned `block` are resident.
inline std::vector<bool> residentPages(const void* block, std::size_t pages) {
    const auto pageBytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(pages);
    if (::mincore(const_cast<void*>(block), pages * pageBytes, resident.data()) != 0) return {};
    std::vector<bool> result;
    for (const unsigned char page : resident) result.push_back((page & 1) != 0);
    return result;
}

// Whether large pages were asked for where `data` lies (the "hg" flag of its
// mapping); nothing when the system does not say, or has no large pages to
// ask for.
inline std::optional<bool> asksForLargePages(const void* data) {
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled")) return std::nullopt;
    std::ifstream smaps("/proc/self/smaps");
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(' ') != std::string::npos &&
            line.find(':') > line.find(' ')) {
            inside = from <= address && address < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" hg") != std::string::npos;
    }
    return std::nullopt;
}

}  // namespace MemoryMap
