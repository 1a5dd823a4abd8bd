/*
 * Reads and resets the scheduling policy of a thread given by its pthread handle.
 */
#include "platform/system/thread_policy.h"

#include <pthread.h>
#include <sched.h>

#include <type_traits>

// Stops the build where the header's plain integer is not pthread_t.
static_assert(std::is_same_v<pthread_t, ThreadPolicy::Handle>);

namespace ThreadPolicy {

Handle currentThread() { return ::pthread_self(); }

void leaveIdle(Handle thread) {
    int policy = 0;
    sched_param parameters{};
    if (::pthread_getschedparam(thread, &policy, &parameters) != 0 || policy != SCHED_IDLE) return;
    // SCHED_OTHER accepts no other static priority.
    parameters.sched_priority = 0;
    ::pthread_setschedparam(thread, SCHED_OTHER, &parameters);
}

}  // namespace ThreadPolicy
