#pragma once

#include <string>

// Starts `program` detached: in a session of its own, with no terminal and
// its output discarded, and nobody's child here once started.
bool launchDetached(const std::string& program);

// Whether a running process names `program` literally among its arguments
// (its own path, or a script's path after its interpreter).
bool isRunning(const std::string& program);
