/*
 * Finds the version folder whose application link leads to the running install and renames it to
 * the current version. syncVersion asks versionDirectory about each cask folder in turn, stops at
 * the first match and logs how the rename went. Links and paths are compared as text after
 * normalising, so the install itself need not be resolved on disk.
 */
#include "updates/homebrew_record.h"

#include "platform/files/file_ops.h"
#include "platform/files/tree_copy.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

#include <filesystem>
#include <system_error>

Q_LOGGING_CATEGORY(lcHomebrew, "com.renholt.tamsel.homebrew")

namespace {

namespace fs = std::filesystem;

// The names the application's link may have in a version folder.
const char* const kApplicationNames[] = {"Orlune.app", "Tamsel.app"};

// Goes through the file system's own encoding; decodeName in versionDirectory is the way back.
fs::path pathOf(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// "." and ".." resolved and no separator at the end, for comparing as written.
fs::path normalised(const fs::path& path) {
    fs::path normal = path.lexically_normal();
    // Normalising keeps a final separator: "/a/Orlune.app/" has no file name, so its parent,
    // "/a/Orlune.app", is taken. The bare root has no relative part and stays "/".
    if (!normal.has_filename() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

}  // namespace

QStringList HomebrewRecord::defaultCaskRoots() {
    return {QStringLiteral("/opt/homebrew/Caskroom/tamsel"), QStringLiteral("/usr/local/Caskroom/tamsel")};
}

std::optional<QString> HomebrewRecord::versionDirectory(const QString& caskRoot, const QString& root) {
    const fs::path bundle = normalised(pathOf(root));
    std::error_code error;
    fs::directory_iterator entries(pathOf(caskRoot), error);
    // A cask folder that is missing or cannot be opened holds no record, which is no error to the
    // caller.
    if (error) return std::nullopt;
    for (const fs::directory_entry& entry : entries) {
        if (entry.path().filename().string().starts_with('.')) continue;
        for (const char* name : kApplicationNames) {
            const fs::path link = entry.path() / name;
            std::error_code linkError;
            // The status is that of the link itself, so a link whose target is gone still counts.
            // An absent name or a real folder is passed over.
            if (!fs::is_symlink(fs::symlink_status(link, linkError))) continue;
            fs::path target = fs::read_symlink(link, linkError);
            if (linkError) continue;
            // A relative link points from the folder that holds it.
            if (target.is_relative()) target = link.parent_path() / target;
            if (normalised(target) == bundle) return QFile::decodeName(entry.path().c_str());
        }
    }
    return std::nullopt;
}

void HomebrewRecord::syncVersion(const QString& version, const QString& root, const QStringList& caskRoots) {
    std::optional<QString> folder;
    for (const QString& caskRoot : caskRoots) {
        folder = versionDirectory(caskRoot, root);
        if (folder) break;
    }
    // No record means that there is nothing to rename, and nothing is logged.
    if (!folder) return;
    const QString name = QFileInfo(*folder).fileName();
    if (name == version) return;
    // The new name is a sibling of the old one: ".../tamsel/1.2" becomes ".../tamsel/1.3" for
    // version 1.3.
    const QString target = QFileInfo(*folder).dir().filePath(version);
    // Never over another entry, even one made in the meantime.
    const auto moved = FileOps::renameNoReplace(*folder, target);
    // An occupied target is logged as an existing entry, whether the rename reports it or a look
    // afterwards finds it. Other errors are logged with their description.
    if (moved)
        qCInfo(lcHomebrew).noquote() << QStringLiteral("Homebrew record moved from %1 to %2").arg(name, version);
    else if (moved.error().kind() == FileError::Kind::targetExists || TreeCopy::exists(target))
        qCInfo(lcHomebrew).noquote() << QStringLiteral("Homebrew already has a %1 entry").arg(version);
    else
        qCInfo(lcHomebrew).noquote() << QStringLiteral("Could not update the Homebrew record: %1")
                                            .arg(moved.error().errorDescription());
}
