#pragma once

// A thread's scheduling policy, changed from another thread. A thread at the
// idle policy (SCHED_IDLE) gets almost no processor while anything else
// wants one; one that must now finish quickly (its work given up as the
// application quits) is moved back to the ordinary policy first.
namespace ThreadPolicy {

// pthread_t on Linux: a thread names itself, another changes it while it lives.
using Handle = unsigned long;

Handle currentThread();

// Moves the living thread `thread` from the idle policy to the ordinary one;
// its nice value stays. Nothing when it is not at the idle policy.
void leaveIdle(Handle thread);

}  // namespace ThreadPolicy
