#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What an interrupted update leaves behind: the staged copies beside the
// install (".Orlune.staged-*": one a crash cut short while unpacking, or the
// old install a swap helper killed mid-swap never got to remove) and the
// ".part" files of a download the process ended during. They are this
// user's own and belong to no one once no process holds the application's
// lock: neither a copy about to quit for a swap nor a swap helper at work.
namespace UpdateLeftovers {

struct Places {
    // The lock a quitting copy and the swap helper hold; empty: nothing is swept.
    QString lockPath;
    // The folder holding the install, where staged copies are made.
    QString installParent;
    // Where downloads are written; swept only while it is this user's
    // private folder.
    QString downloads;
};

// Whether `name` is one the download writes: "Tamsel-<version>-linux-<arch>.tar.gz"
// or its ".sig", with ".part" added while it downloads (`part`).
bool isDownloadName(const QByteArray& name, bool part);

// Removes the leftovers at `places` when the lock is free, holding it
// meanwhile: only the names the updater writes, each removed relative to its
// folder held open. A folder that is a link is not swept (logged); links and
// other names stay, and so does everything while another process holds the
// lock. The paths removed, each logged. Any thread; blocking.
QStringList sweep(const Places& places);

}  // namespace UpdateLeftovers
