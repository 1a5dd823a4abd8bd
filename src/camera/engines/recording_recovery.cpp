/*
 * Turns recordings left unfinished in a folder into named movies, and deletes those with nothing
 * playable in them. The caller lists the files with partFiles() and hands that list to recover(),
 * which first cuts a file and then publishes it. A file that fails at either step is logged and
 * skipped, so one bad file does not hold up the rest.
 */
#include "camera/engines/recording_recovery.h"

#include "camera/engines/video_engine.h"
#include "core/capture_file_naming.h"
#include "media/movie_salvage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRecovery, "com.renholt.tamsel.video")

namespace RecordingRecovery {

QStringList partFiles(const QString& folder) {
    QStringList found;
    const QDir directory(folder);
    // Part file names begin with a dot, so without QDir::Hidden the listing would leave them out.
    for (const QString& name : directory.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (VideoEngine::isRecordingPartFile(name)) found << directory.filePath(name);
    }
    return found;
}

Outcome recover(const QStringList& partPaths, const QString& folder) {
    Outcome outcome;
    for (const QString& path : partPaths) {
        const QFileInfo info(path);
        // Refuse links: only a file of our own is cut or moved.
        if (info.isSymLink() || !info.isFile()) continue;
        const auto salvage = MovieSalvage::cut(path);
        if (!salvage) {
            qCWarning(lcRecovery).noquote() << QStringLiteral("An interrupted recording could not be read or cut: %1: %2")
                                                   .arg(path, salvage.error().errorDescription());
            continue;
        }
        if (!salvage->isPlayable()) {
            // Counted only when the file is really gone.
            if (QFile::remove(path)) ++outcome.removed;
            qCInfo(lcRecovery).noquote() << QStringLiteral("Removed an interrupted recording with nothing in it: %1").arg(path);
            continue;
        }
        // The part file's name does not tell its container, so the one reported by the cut is
        // used. Cutting comes first, so that a movie gets its public name only once it is trimmed.
        const auto published =
            CaptureFileNaming::publishCaptureFile(path, salvage->container, folder, info.lastModified().toUTC());
        if (!published) {
            qCWarning(lcRecovery).noquote() << QStringLiteral("An interrupted recording could not be named: %1: %2")
                                                   .arg(path, published.error().errorDescription());
            continue;
        }
        qCInfo(lcRecovery).noquote() << QStringLiteral("Recovered an interrupted recording (%1 fragments) as %2")
                                            .arg(salvage->fragments)
                                            .arg(*published);
        outcome.recovered << *published;
    }
    return outcome;
}

}  // namespace RecordingRecovery
