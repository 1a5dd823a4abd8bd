#pragma once

// Hands memory the C library keeps for reuse back to the system. After a
// large job (a recording: an encoder's buffers, a few hundred megabytes of
// frames passed between threads) the allocator's heaps stay as large as their
// peak unless asked; this asks. Any thread; takes a few milliseconds.
namespace FreeMemory {

void returnToSystem();

// Makes every large block (a quarter megabyte or more: pictures, an
// encoder's planes) a mapping of its own that goes back to the system when
// freed. By default the C library raises that limit after the first large
// block is freed, and from then on pictures land in its heaps, where a few
// small blocks left between them keep the heap from shrinking: each
// recording would leave tens of megabytes behind. Process-wide; any thread,
// any number of times.
void returnLargeBlocksWhenFreed();

// Keeps the process's memory in ordinary 4 KiB pages where the system would
// otherwise hand out 2 MiB ones on first touch (transparent huge pages set to
// "always"). An encoder starts several threads and buffers of which it
// touches only the start; with huge pages each such stack and buffer costs
// 2 MiB of memory, ten megabytes or more for a recording. Process-wide and
// for memory touched from now on; any thread, any number of times.
void keepPagesSmall();

}  // namespace FreeMemory
