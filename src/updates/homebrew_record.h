#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The package manager's record of the installed version: its cask folder
// holds one folder per installed version, named after it, with a link to the
// install inside. After the application replaced itself with a newer version
// the folder still carries the old name; syncVersion renames it. The
// package manager itself is never run. Any thread; no state.
class HomebrewRecord {
public:
    // The cask folders tried, in order.
    static QStringList defaultCaskRoots();

    // Renames the version folder whose application link points at the
    // install `root` after `version`, in the first cask folder holding one.
    // Never fails towards the caller: what it did, or could not do, is logged.
    static void syncVersion(const QString& version, const QString& root,
                            const QStringList& caskRoots = defaultCaskRoots());

    // The version folder in `caskRoot` whose application link points at
    // `root`, compared as written with "." and ".." resolved and never
    // followed further; hidden folders are skipped.
    static std::optional<QString> versionDirectory(const QString& caskRoot, const QString& root);
};
