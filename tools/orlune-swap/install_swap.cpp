/*
 * Swaps two folders by renaming; the path it returns is the one to hand to the recursive delete
 * afterwards.
 */
#include "install_swap.h"

#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <unistd.h>

std::optional<std::string> swapIn(const std::string& root, const std::string& staged) {
    // After an exchange the old install sits at the staged path.
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) == 0) return staged;
    const std::string backup = staged + ".old";
    if (::rename(root.c_str(), backup.c_str()) != 0) return std::nullopt;
    if (::rename(staged.c_str(), root.c_str()) != 0) {
        ::rename(backup.c_str(), root.c_str());
        return std::nullopt;
    }
    return backup;
}

void removeTree(const std::string& path) {
    ::nftw(
        path.c_str(),
        [](const char* entry, const struct stat*, int type, struct FTW*) {
            // FTW_DEPTH reports a folder after its contents, since rmdir needs it empty.
            if (type == FTW_DP) ::rmdir(entry);
            else ::unlink(entry);
            // Zero keeps the walk going past a failed removal.
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
}
