#pragma once

#include "updates/install_manifest.h"
#include "updates/update_error.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <expected>

// Unpacks a verified release package into a new folder beside the install it
// will replace (".Orlune.staged-<UUID>" in the same parent, so the swap is a
// rename on one file system). The package must hold one top folder of
// regular files, folders and links that stay inside it; anything else (an
// absolute or ".." name, a hard link, a device or FIFO, a setuid or setgid
// bit) refuses the whole package. Modes are narrowed to 0755 or 0644, and
// the number of entries and the bytes written are capped. Whatever goes
// wrong, the half-made folder is removed and nothing is written elsewhere.
// Blocks: run it off the main thread.
class PackageStager {
public:
    static constexpr auto kStagedPrefix = ".Orlune.staged-";

    struct Release {
        QString version;
        QString architecture;
    };

    // A staged install and the manifest it was checked against.
    struct Staged {
        QString folder;
        InstallManifest manifest;
    };

    // The staged folder and its manifest. unverified when the package is
    // refused for what it holds (its manifest included), cancelled when
    // `cancelled` turned true, malformed when the disk would not take it.
    static std::expected<Staged, UpdateError> stage(const QString& package, const QString& parent,
                                                     const Release& release, const std::atomic<bool>& cancelled);

    // Whether `name` is one the stager or the swap helper gives a staged
    // copy: the prefix, a UUID, and ".old" for an install on its way out.
    static bool isStagedName(const QByteArray& name);

    // Removes staged folders earlier runs left in `parent`: this user's real
    // folders under a staged name, never through a link.
    static void sweepLeftovers(const QString& parent);
};
