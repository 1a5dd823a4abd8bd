#include "updates/update_leftovers.h"

#include "platform/files/exclusive_lock.h"
#include "updates/package_stager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <unistd.h>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcLeftovers, "com.renholt.tamsel.updates")

// Folders under the staged prefix, this user's own, not links.
QStringList stagedCopies(const QString& parent) {
    QStringList found;
    const QDir folder(parent);
    for (const QFileInfo& entry : folder.entryInfoList({QLatin1String(PackageStager::kStagedPrefix) + u'*'},
                                                       QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir() && !entry.isSymLink() && entry.ownerId() == ::getuid()) found << entry.filePath();
    }
    return found;
}

// Regular files ending in ".part", not links.
QStringList partFiles(const QString& downloads) {
    QStringList found;
    for (const QFileInfo& entry : QDir(downloads).entryInfoList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        if (entry.isFile() && !entry.isSymLink()) found << entry.filePath();
    }
    return found;
}

}  // namespace

namespace UpdateLeftovers {

QStringList sweep(const Places& places) {
    QStringList removed;
    if (places.lockPath.isEmpty()) return removed;
    // Without its folder the lock was never taken in this session.
    std::optional<ExclusiveLock> lock;
    if (QFileInfo::exists(QFileInfo(places.lockPath).path())) {
        auto taken = ExclusiveLock::tryAcquire(places.lockPath);
        if (!taken) {
            qCInfo(lcLeftovers).noquote() << "Update leftovers kept: the application's lock is held ("
                                                 + taken.error().errorDescription() + ")";
            return removed;
        }
        lock = std::move(*taken);
    }
    const auto note = [&removed](const QString& path, bool removedIt) {
        if (removedIt) {
            removed << path;
            qCInfo(lcLeftovers).noquote() << "Removed the leftover of an interrupted update:" << path;
        } else {
            qCWarning(lcLeftovers).noquote() << "The leftover of an interrupted update could not be removed:" << path;
        }
    };
    if (!places.installParent.isEmpty())
        for (const QString& staged : stagedCopies(places.installParent)) note(staged, QDir(staged).removeRecursively());
    if (!places.downloads.isEmpty())
        for (const QString& part : partFiles(places.downloads)) note(part, QFile::remove(part));
    return removed;
}

}  // namespace UpdateLeftovers
