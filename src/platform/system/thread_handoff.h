#pragma once

// Tells ThreadSanitizer that one thread hands what it wrote to another
// through a channel it cannot see into: Qt's event queue and thread pool,
// GStreamer's buffer queues and OpenCV's parallel loops order their threads
// with futexes and atomics inside libraries that are not instrumented, so the
// two sides of such a hand-off look unordered to it and are reported as a
// race. Everything a thread did before release(token) happens before what
// another thread does after a later acquire(token). The token is any address
// both sides know for the life of the hand-off, usually the object handed
// over. In builds without ThreadSanitizer both are nothing.
//
// Only for hand-offs a library really orders: a race in our own code is fixed,
// never annotated away.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadHandoff {

// The handing thread, once what it hands over is written.
inline void release([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

// The receiving thread, before it reads what was handed over.
inline void acquire([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace ThreadHandoff
