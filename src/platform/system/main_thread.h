#pragma once

#include <source_location>

// The contract of the models and services whose header says "main thread":
// each public mutator and entry point calls assertMainThread() first, so a
// call from another thread stops a build with assertions at the call that
// broke the rule, naming the function, instead of racing silently. Getters
// are left unchecked. The assertion is live where Q_ASSERT is (debug builds)
// and in builds made with ORLUNE_THREAD_ASSERTS (the sanitized build).

// Whether the caller runs on the application object's thread; true while no
// application object exists, since nothing then has a main thread to keep.
bool isMainThread();

// Asserts isMainThread(), naming `where` (the caller, by default).
void assertMainThread(std::source_location where = std::source_location::current());

// Whether assertMainThread() checks in this build.
bool mainThreadAssertionsLive();
