#pragma once

// Hands memory the C library keeps for reuse back to the system. After a
// large job (a recording: an encoder's buffers, a few hundred megabytes of
// frames passed between threads) the allocator's heaps stay as large as their
// peak unless asked; this asks. Any thread; takes a few milliseconds.
namespace FreeMemory {

void returnToSystem();

}  // namespace FreeMemory
