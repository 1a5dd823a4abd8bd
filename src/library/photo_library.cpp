#include "library/photo_library.h"

#include "core/capture_file_naming.h"
#include "core/editor_error.h"
#include "core/when_ready.h"
#include "platform/files/file_error.h"
#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPromise>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <unordered_set>

Q_LOGGING_CATEGORY(lcLibrary, "com.renholt.tamsel.library")

namespace {

QString fallbackTarget(const CapturedAsset& asset) {
    return QDir(PhotoLibrary::fallbackFolder()).filePath(QFileInfo(asset.url).fileName());
}

// Copies `from` to `to` unless a file already lies at `to`; never replaces it.
std::expected<void, FileError> copyIfAbsent(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return {};
    QFile source(from);
    if (!source.copy(to)) return std::unexpected(FileError::failed(source.errorString()));
    return {};
}

}  // namespace

PhotoLibrary::PhotoLibrary(PhotosBackend& backend, QObject* parent) : QObject(parent), backend_(backend) {
    queue_.setMaxThreadCount(1);  // the library's changes run one after another
    queue_.setObjectName(QStringLiteral("orlune.photos.library"));
}

PhotoLibrary::~PhotoLibrary() { queue_.waitForDone(); }

QString PhotoLibrary::fallbackFolder() {
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty()) pictures = QDir::homePath();
    const QString folder = QDir(pictures).filePath(QStringLiteral("Tamsel"));
    // Where that cannot be had, captures are already kept in the output
    // folder's own fallback.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return CaptureFileNaming::outputDirectory();
    return folder;
}

QFuture<bool> PhotoLibrary::ensureAuthorised() {
    switch (backend_.authorizationStatus(PhotosAccessLevel::addOnly)) {
    case PhotosAuthorization::authorized:
    case PhotosAuthorization::limited: return QtFuture::makeReadyFuture(true);
    case PhotosAuthorization::notDetermined: return askFor(PhotosAccessLevel::addOnly);
    case PhotosAuthorization::denied:
    case PhotosAuthorization::restricted: break;
    }
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> PhotoLibrary::ensureDeleteAccess() {
    switch (backend_.authorizationStatus(PhotosAccessLevel::readWrite)) {
    case PhotosAuthorization::authorized: return QtFuture::makeReadyFuture(true);
    case PhotosAuthorization::notDetermined: return askFor(PhotosAccessLevel::readWrite);
    case PhotosAuthorization::limited:
    case PhotosAuthorization::denied:
    case PhotosAuthorization::restricted: break;
    }
    return QtFuture::makeReadyFuture(false);
}

QFuture<bool> PhotoLibrary::askFor(PhotosAccessLevel level) {
    const auto granted = [](const QFuture<PhotosAuthorization>& answer) {
        return answer.resultCount() > 0 && answer.result() == PhotosAuthorization::authorized;
    };
    QFuture<PhotosAuthorization> answer = backend_.requestAuthorization(level);
    if (answer.isFinished()) return QtFuture::makeReadyFuture(granted(answer));
    if (++asking_ == 1) Q_EMIT askingForAccessChanged(true);
    // Saves that come while the question is open all wait on its one answer.
    // Each waits through a watcher of its own: in Qt 6.4 a second then() on
    // the same future cancels the first, and that save would never end.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    whenFinished(answer, this, [this, promise, granted](const QFuture<PhotosAuthorization>& done) {
        if (--asking_ == 0) Q_EMIT askingForAccessChanged(false);
        promise->addResult(granted(done));
        promise->finish();
    });
    return promise->future();
}

std::optional<QString> PhotoLibrary::fallbackNotice(const QString& capturePath) {
    assertMainThread();
    if (toldAboutFallback_ || !CaptureFileNaming::isInFallbackOutput(capturePath)) return std::nullopt;
    toldAboutFallback_ = true;
    return QStringLiteral("The Pictures folder cannot be written to, so captures now go to ") +
           QDir::toNativeSeparators(QFileInfo(capturePath).absolutePath());
}

QFuture<PhotoLibrary::Destination> PhotoLibrary::save(const CapturedAsset& asset) {
    assertMainThread();
    auto promise = std::make_shared<QPromise<Destination>>();
    promise->start();
    QFuture<Destination> result = promise->future();
    // A library that cannot be opened is not a question of access: nobody is
    // asked, the capture stays in the folder and the reason is published.
    const auto available = backend_.availability();
    QFuture<bool> allowed = available ? ensureAuthorised() : QtFuture::makeReadyFuture(false);
    allowed.then(this, [this, asset, promise, problem = available ? std::nullopt : std::optional(available.error())](
                           bool authorised) {
        QtConcurrent::run(&queue_, [this, asset, authorised, problem] {
            Outcome outcome = saveOffMainThread(asset, authorised);
            if (problem) outcome.problem = problem;
            return outcome;
        })
            .then(this, [this, promise](const Outcome& outcome) {
                publish(outcome);
                promise->addResult(outcome.destination);
                promise->finish();
            });
    });
    return result;
}

PhotoLibrary::Outcome PhotoLibrary::saveOffMainThread(const CapturedAsset& asset, bool authorised) {
    if (authorised) {
        if (!QFileInfo(asset.url).isReadable()) {
            // Saving's own error: the library is not asked about a missing file.
            const EditorError missing = EditorError::readFailed(
                QStringLiteral("The capture file is missing."),
                asset.kind == CapturedAsset::Kind::movie ? EditorError::Subject::clip : EditorError::Subject::photo);
            qCCritical(lcLibrary).noquote() << "Photos save failed: " + missing.errorDescription();
        } else if (auto added = addToPhotos(asset)) {
            // Captures written elsewhere (a chosen screenshot folder) also get
            // a copy in the fallback folder; errors there do not matter.
            (void)copyIfAbsent(asset.url, fallbackTarget(asset));
            return {Destination::photosLibrary(), asset.url, std::nullopt};
        } else {
            qCCritical(lcLibrary).noquote() << "Photos save failed: " + added.error().errorDescription();
            Outcome kept = keepInFolder(asset);
            kept.problem = added.error();
            return kept;
        }
    }
    return keepInFolder(asset);
}

PhotoLibrary::Outcome PhotoLibrary::keepInFolder(const CapturedAsset& asset) {
    const QString target = fallbackTarget(asset);
    if (auto copied = copyIfAbsent(asset.url, target); !copied) {
        qCCritical(lcLibrary).noquote() << "Folder save failed: " + copied.error().errorDescription();
        return {Destination::unknown(), std::nullopt, std::nullopt};
    }
    return {Destination::folder(fallbackFolder()), target, std::nullopt};
}

std::expected<void, PhotosError> PhotoLibrary::addToPhotos(const CapturedAsset& asset) {
    // Without its album the capture still goes into the library.
    const auto album = findOrCreateAlbum();
    // The kind decides the asset type, not the file's extension.
    const PhotosMediaType type =
        asset.kind == CapturedAsset::Kind::movie ? PhotosMediaType::video : PhotosMediaType::image;
    auto imported = backend_.importAsset(asset.url, type, album ? std::optional(*album) : std::nullopt);
    if (!imported) return std::unexpected(imported.error());
    return {};
}

std::expected<QString, PhotosError> PhotoLibrary::findOrCreateAlbum() {
    // Looked up by title on every import, so a renamed or deleted album is
    // replaced by a new one.
    if (auto found = backend_.albums(albumName()); found && !found->empty()) return found->front().id;
    auto created = backend_.createAlbum(albumName());
    if (!created) return std::unexpected(created.error());
    return created->id;
}

void PhotoLibrary::publish(const Outcome& outcome) {
    lastProblem_ = outcome.problem;
    // A save that named no file keeps the last one saved.
    if (outcome.lastSaved) setField(this, lastSaved_, outcome.lastSaved, &PhotoLibrary::lastSavedChanged);
    setField(this, destination_, outcome.destination, &PhotoLibrary::destinationChanged);
}

QFuture<int> PhotoLibrary::deleteFromPhotos(const QStringList& capturePaths) {
    assertMainThread();
    if (capturePaths.isEmpty()) return QtFuture::makeReadyFuture(0);
    if (const auto available = backend_.availability(); !available) {
        qCCritical(lcLibrary).noquote() << "Photos delete failed: " + available.error().errorDescription();
        return QtFuture::makeReadyFuture(0);
    }
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    QFuture<int> result = promise->future();
    const auto finish = [promise](int deleted) {
        promise->addResult(deleted);
        promise->finish();
    };
    ensureDeleteAccess().then(this, [this, capturePaths, finish](bool allowed) {
        if (!allowed) return finish(0);
        QtConcurrent::run(&queue_, [this, capturePaths] { return matchingAssets(capturePaths); })
            .then(this, [this, finish](const QStringList& ids) {
                if (ids.isEmpty()) return finish(0);
                // As the platform's library does, the user confirms every deletion.
                backend_.confirmDeletion(static_cast<int>(ids.size())).then(this, [this, ids, finish](bool confirmed) {
                    if (!confirmed) {
                        qCCritical(lcLibrary).noquote()
                            << "Photos delete failed: " + PhotosError::declined().errorDescription();
                        return finish(0);
                    }
                    QtConcurrent::run(&queue_, [this, ids] { return deleteAssets(ids); }).then(this, finish);
                });
            });
    });
    return result;
}

QStringList PhotoLibrary::matchingAssets(const QStringList& capturePaths) {
    // Only assets imported from exactly these files match: a file name alone
    // would also catch unrelated assets that happen to share it.
    std::unordered_set<QString> wanted;
    for (const QString& path : capturePaths) wanted.insert(QFileInfo(path).absoluteFilePath());

    auto assets = backend_.assets(PhotosScope::library);
    if (!assets) {
        qCCritical(lcLibrary).noquote() << "Photos delete failed: " + assets.error().errorDescription();
        return {};
    }
    QStringList ids;
    for (const PhotosAsset& asset : *assets) {
        if (wanted.contains(asset.sourcePath)) ids << asset.id;
    }
    return ids;
}

int PhotoLibrary::deleteAssets(const QStringList& ids) {
    auto deleted = backend_.deleteAssets(ids);
    if (!deleted) {
        qCCritical(lcLibrary).noquote() << "Photos delete failed: " + deleted.error().errorDescription();
        return 0;
    }
    return *deleted;
}
