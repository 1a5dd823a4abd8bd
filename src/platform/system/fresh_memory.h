#pragma once

#include <cstddef>

// Fresh memory (a window's picture, say) takes a page fault for each 4 KiB
// page when first written: about a thousand for a window, ten milliseconds
// on some virtual machines. Mapped in with one call beforehand, the same
// pages cost a small part of that.
namespace FreshMemory {

// Maps in, writable, every page of the block; its content does not change.
// False where the system cannot (Linux before 5.14): the pages then come with
// the first writes. Any thread.
bool mapInForWriting(const void* begin, std::size_t bytes);

}  // namespace FreshMemory
