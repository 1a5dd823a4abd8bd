#pragma once

#include <optional>
#include <string>

// Puts the staged install in the place of the installed one. Both lie in the
// same folder, so this is a rename: an atomic exchange where the file system
// has it (RENAME_EXCHANGE), otherwise two renames, the first undone when the
// second fails, so that an install is always in place. Gives where the old
// install went, or nothing when it is still in place.
std::optional<std::string> swapIn(const std::string& root, const std::string& staged);

// Removes a folder and all it holds, never following a link.
void removeTree(const std::string& path);
