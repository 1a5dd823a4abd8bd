#pragma once

#include "updates/update_error.h"

#include <QString>

#include <expected>

// orlune-install.json at the top of an install: which application, version
// and architecture the folder holds and where its program lies inside it.
// Only a folder holding one is an install that may replace itself.
struct InstallManifest {
    static constexpr auto kFileName = "orlune-install.json";

    QString name;
    QString version;
    QString architecture;
    QString executable;  // relative to the install's top folder

    // Reads the manifest of the install at `root`; malformed when there is
    // none or it is not one (a missing field, a program outside the folder).
    static std::expected<InstallManifest, UpdateError> read(const QString& root);
};
