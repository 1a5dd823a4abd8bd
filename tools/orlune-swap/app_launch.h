#pragma once

#include <string>

// Starts `program` detached: in a session of its own, with no terminal and
// its output discarded, and nobody's child here once started.
bool launchDetached(const std::string& program);

// Whether a running process is `program`, named literally as its first
// argument (its own path) or its second (a script after its interpreter).
bool isRunning(const std::string& program);
