#include "updates/update_leftovers.h"

#include "platform/files/exclusive_lock.h"
#include "platform/files/folder_handle.h"
#include "updates/package_stager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <optional>

namespace {

Q_LOGGING_CATEGORY(lcLeftovers, "com.renholt.tamsel.updates")

// Opens a folder to sweep without following a link; nothing when it is a
// link, cannot be opened, or (where asked) is not the user's private folder,
// each said here.
std::optional<FolderHandle> openToSweep(const QString& path, bool mustBePrivate) {
    auto opened = mustBePrivate ? FolderHandle::openPrivate(path) : FolderHandle::open(path);
    if (!opened) {
        if (opened.error().kind() != FileError::Kind::notFound)
            qCWarning(lcLeftovers).noquote() << "Update leftovers in" << path << "left alone:"
                                             << opened.error().errorDescription();
        return std::nullopt;
    }
    return std::move(*opened);
}

}  // namespace

namespace UpdateLeftovers {

bool isDownloadName(const QByteArray& name, bool part) {
    static const QRegularExpression kept(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(Tamsel-[0-9A-Za-z][0-9A-Za-z.+-]{0,63}-linux-[0-9A-Za-z_]{1,32}\.tar\.gz(\.sig)?)")));
    const QString text = QString::fromLatin1(name);
    if (part != text.endsWith(QStringLiteral(".part"))) return false;
    return kept.match(part ? text.chopped(5) : text).hasMatch();
}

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
    // The install's parent is shared with other programs; the download folder
    // is made private by the download itself, and only then is it ours.
    if (const auto parent = places.installParent.isEmpty() ? std::nullopt : openToSweep(places.installParent, false)) {
        for (const QByteArray& name : parent->entryNames()) {
            const auto status = parent->status(name);
            if (!status || !status->isFolder || !status->isUsers || !PackageStager::isStagedName(name)) continue;
            note(QDir(places.installParent).filePath(QFile::decodeName(name)), parent->removeTree(name).has_value());
        }
    }
    if (const auto downloads = places.downloads.isEmpty() ? std::nullopt : openToSweep(places.downloads, true)) {
        const FolderHandle::Removal parts =
            downloads->removeOwnFiles([](const QByteArray& name, const FolderHandle::EntryStatus&) { return isDownloadName(name, true); });
        for (const QByteArray& name : parts.removed) note(QDir(places.downloads).filePath(QFile::decodeName(name)), true);
        for (const QByteArray& name : parts.failed) note(QDir(places.downloads).filePath(QFile::decodeName(name)), false);
    }
    return removed;
}

}  // namespace UpdateLeftovers
