#include "editing/audio_cleanup.h"

#include "editing/audio_cleanup_channel_chain.h"
#include "editing/audio_cleanup_run.h"
#include "media/sound/movie_sound_reader.h"
#include "platform/files/folder_handle.h"
#include "platform/files/private_folder.h"
#include "platform/files/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>

#include <memory>

Q_LOGGING_CATEGORY(lcCleanup, "com.renholt.tamsel.editing.audio")

namespace AudioCleanup {

namespace {

// One clean-up at a time, on a thread of its own: each holds a decoder and
// an encoder and would only slow the other down. The pool lives as long as
// the process, so a clean-up outlives the window that started it.
QThreadPool& cleanupPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName(QStringLiteral("orlune.editing.audio"));
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)configured;
    return pool;
}

// The clean-up's own files: the movie being written
// (".orlune-cleanup-<UUID>.mov", CleanupRun) and a finished one not yet saved,
// under a capture's name ("Orlune-<seconds>.mov", " 2" and on for a second of
// the same second).
bool isWorkFileName(const QByteArray& name) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral(R"(\.orlune-cleanup-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.mov|Orlune-[0-9]+( [0-9]+)?\.mov)")));
    return pattern.match(QString::fromLatin1(name)).hasMatch();
}

}  // namespace

QString workFolder() {
    const QString runtime = XdgPaths::appRuntime();
    return (runtime.isEmpty() ? XdgPaths::appCache() : runtime) + QStringLiteral("/cleanup");
}

std::vector<float> filter(std::span<const float> samples, float sampleRate, const Settings& settings) {
    std::vector<float> cleaned(samples.begin(), samples.end());
    ChannelChain chain(settings, sampleRate);
    chain.run(cleaned);
    return cleaned;
}

QFuture<std::expected<QString, EditorError>> process(const QString& path, const Settings& settings,
                                                    Progress progress) {
    auto promise = std::make_shared<QPromise<std::expected<QString, EditorError>>>();
    promise->start();
    QFuture<std::expected<QString, EditorError>> future = promise->future();
    cleanupPool().start([promise, path, settings, progress = std::move(progress)] {
        const QString folder = workFolder();
        if (auto made = PrivateFolder::make(folder); !made) {
            qCWarning(lcCleanup).noquote() << "No clean-up: its folder" << folder << "cannot be used:"
                                           << made.error().errorDescription();
            promise->addResult(std::unexpected(EditorError::writeFailed(made.error().errorDescription())));
        } else {
            promise->addResult(CleanupRun::run(path, settings, progress, folder));
        }
        promise->finish();
    });
    return future;
}

QFuture<QStringList> discardLeftovers() {
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QFuture<QStringList> future = promise->future();
    cleanupPool().start([promise] {
        QStringList removed;
        const QString folder = workFolder();
        // Held open without following a link and made by this process as a
        // private folder: anything else is not ours to empty.
        const auto opened = FolderHandle::openPrivate(folder);
        if (!opened && opened.error().kind() != FileError::Kind::notFound) {
            qCWarning(lcCleanup).noquote() << "Unsaved clean-ups in" << folder << "left alone:"
                                           << opened.error().errorDescription();
        } else if (opened) {
            const FolderHandle::Removal removal =
                opened->removeOwnFiles([](const QByteArray& name, const FolderHandle::EntryStatus&) { return isWorkFileName(name); });
            for (const QByteArray& name : removal.removed) {
                removed << QDir(folder).filePath(QFile::decodeName(name));
                qCInfo(lcCleanup).noquote() << "Removed an unsaved clean-up of an earlier run:" << removed.last();
            }
            for (const QByteArray& name : removal.failed)
                qCWarning(lcCleanup).noquote() << "An unsaved clean-up of an earlier run could not be removed:"
                                               << QDir(folder).filePath(QFile::decodeName(name));
        }
        promise->addResult(removed);
        promise->finish();
    });
    return future;
}

bool hasSound(const QString& path) { return MovieSoundReader::hasSound(path); }

}  // namespace AudioCleanup
