#include "platform/system/thread_niceness.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace ThreadNiceness {

namespace {

constexpr int kLowestShare = 19;

}  // namespace

int currentThread() {
    // On Linux a thread id names that one thread, not its process.
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return errno == 0 ? value : 0;
}

void lowerCurrentThread(int steps) {
    if (steps <= 0) return;
    const int target = std::min(kLowestShare, currentThread() + steps);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), target);
}

}  // namespace ThreadNiceness
