#pragma once

#include <string>
#include <vector>

// Starts `program` with `arguments` detached: in a session of its own, with
// no terminal and its output discarded, and nobody's child here once
// started. True only once the program itself runs (its exec succeeded).
bool launchDetached(const std::string& program, const std::vector<std::string>& arguments = {});

// Whether a running process is `program`, named literally as its first
// argument (its own path) or its second (a script after its interpreter).
bool isRunning(const std::string& program);
