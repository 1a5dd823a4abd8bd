/*
 * Takes part files from name to finished movie in two steps that a caller joins: partFiles picks
 * candidates by file name alone, and recover works through a list of paths. For each path, recover
 * hands over to keepCompleteFragments, which inspects, cuts and publishes in that order and stops
 * at the first step that fails. The error kind it returns decides whether recover counts a removal
 * or logs a warning; either way the loop goes on to the next part.
 */
#include "library/recording_recovery.h"

#include "core/capture_file_naming.h"
#include "library/folder_walk.h"
#include "media/movies/movie_salvage.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecovery, "com.renholt.tamsel.video")

namespace RecordingRecovery {

QStringList partFiles(const QStringList& folders, const PartNameRule& isPart) {
    QStringList found;
    for (const QFileInfo& info : FolderWalk::filesOfDistinctFolders(folders)) {
        if (isPart(info.fileName())) found << info.filePath();
    }
    return found;
}

std::expected<Kept, RecordingRecoveryError> keepCompleteFragments(const QString& partPath, const QString& folder,
                                                                  const QDateTime& named) {
    const QFileInfo info(partPath);
    // Only a file of our own is cut or moved.
    if (info.isSymLink() || !info.isFile())
        return std::unexpected(RecordingRecoveryError::unreadable(QStringLiteral("not a file")));
    const auto salvage = MovieSalvage::inspect(partPath);
    if (!salvage) return std::unexpected(RecordingRecoveryError::unreadable(salvage.error().errorDescription()));
    if (!salvage->isPlayable()) {
        // The result of the removal is dropped, so `empty` comes back even when the file is still
        // there; recover checks for that itself.
        QFile::remove(partPath);
        return std::unexpected(RecordingRecoveryError::empty());
    }
    QFile file(partPath);
    // A part of 1000 bytes with 900 kept is cut to 900; one whose kept bytes equal its size is not
    // touched. The cut comes before publishing, so a torn end never gets a capture name.
    if (salvage->keptBytes < info.size() && !file.resize(salvage->keptBytes))
        return std::unexpected(RecordingRecoveryError::cannotCut(file.errorString()));
    const auto published = CaptureFileNaming::publishCaptureFile(partPath, toRaw(salvage->container), folder, named);
    if (!published) return std::unexpected(RecordingRecoveryError::cannotName(published.error().errorDescription()));
    return Kept{*published, salvage->fragments};
}

Outcome recover(const QStringList& partPaths) {
    Outcome outcome;
    for (const QString& path : partPaths) {
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile()) continue;
        // The modification time is taken before the call, since cutting the file would change it.
        const auto kept = keepCompleteFragments(path, info.absolutePath(), info.lastModified().toUTC());
        if (kept) {
            qCInfo(lcRecovery).noquote() << QStringLiteral("Recovered an interrupted recording (%1 fragments) as %2")
                                                .arg(kept->fragments)
                                                .arg(kept->path);
            outcome.recovered << kept->path;
        } else if (kept.error().kind() == RecordingRecoveryError::Kind::empty) {
            // Only a part that is really gone counts as removed.
            const bool gone = !QFile::exists(path);
            if (gone) ++outcome.removed;
            qCInfo(lcRecovery).noquote()
                << (gone ? QStringLiteral("Removed an interrupted recording with nothing in it: %1")
                         : QStringLiteral("An interrupted recording with nothing in it could not be removed: %1"))
                       .arg(path);
        } else {
            qCWarning(lcRecovery).noquote() << QStringLiteral("%1 (%2)").arg(kept.error().errorDescription(), path);
        }
    }
    return outcome;
}

}  // namespace RecordingRecovery
