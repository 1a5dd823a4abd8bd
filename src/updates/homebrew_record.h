#pragma once

#include <QString>

// The package manager's record of the installed version.
class HomebrewRecord {
public:
    // Renames the package manager's version folder of this installation after
    // the running version. Any thread; never fails towards the caller. No
    // package manager keeps such a record here yet, so nothing changes.
    static void syncVersion(const QString& version, const QString& bundlePath) {
        (void)version;
        (void)bundlePath;
    }
};
