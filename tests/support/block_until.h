#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Waits until the condition holds or the time is up, without running an
// event loop: on a thread that has none (one a test starts), or for other
// threads whose progress needs nothing from this thread's events (a writer
// draining its queue). It sleeps a millisecond between checks, so the
// threads it waits for have the processor. True once the condition holds.
// A wait that needs this thread's events to come true is spinUntil's.
inline bool blockUntil(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
