#pragma once

// Gives the calling thread a smaller share of the processor than its
// siblings. Qt's lower thread priorities only set a scheduling priority that
// Linux ignores for ordinary threads, so without this a background thread
// (face search, a slow rescan) competes evenly with the ones that draw the
// screen and take the pictures.
namespace ThreadNiceness {

// Raises the calling thread's nice value by `steps` (capped at the lowest
// share the system has). Never raises the share: that needs privileges, and a
// thread asked to be in the background should not fail because of it.
void lowerCurrentThread(int steps);

// The calling thread's nice value.
int currentThread();

}  // namespace ThreadNiceness
