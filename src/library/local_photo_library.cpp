#include "library/local_photo_library.h"

#include "core/cover_placement.h"
#include "imaging/codecs/heif_thumbnail_reader.h"
#include "platform/file_ops.h"
#include "platform/safe_file_name.h"
#include "platform/sqlite_database.h"
#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPhotosStore, "com.renholt.tamsel.photos")

namespace {

constexpr auto kIndexName = "Photos.sqlite";
constexpr auto kOriginalsFolder = "originals";
constexpr auto kGrantKey = "authorization";

// The schema is created once; later versions add to it with `user_version`.
constexpr const char* kSchema = R"sql(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS assets (
    id TEXT PRIMARY KEY,
    file TEXT NOT NULL,
    original_filename TEXT NOT NULL,
    source_path TEXT NOT NULL,
    media_type INTEGER NOT NULL,
    created INTEGER,
    hidden INTEGER NOT NULL DEFAULT 0,
    deleted_at INTEGER
);
CREATE INDEX IF NOT EXISTS assets_by_created ON assets (created);
CREATE TABLE IF NOT EXISTS albums (
    id TEXT PRIMARY KEY,
    title TEXT NOT NULL,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS album_assets (
    album_id TEXT NOT NULL REFERENCES albums (id) ON DELETE CASCADE,
    asset_id TEXT NOT NULL REFERENCES assets (id) ON DELETE CASCADE,
    added INTEGER NOT NULL,
    PRIMARY KEY (album_id, asset_id)
);
CREATE TABLE IF NOT EXISTS settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";

using Sqlite::Statement;
using Sqlite::Transaction;

PhotosError storageFailed(const SqliteError& error) { return PhotosError::storageFailed(error.errorDescription()); }

PhotosAsset readAsset(const Statement& row) {
    PhotosAsset asset;
    asset.id = row.text(0);
    asset.originalFilename = row.text(1);
    asset.sourcePath = row.text(2);
    asset.mediaType = row.integer(3) == 1 ? PhotosMediaType::video : PhotosMediaType::image;
    asset.created = row.date(4);
    asset.hidden = row.integer(5) != 0;
    asset.deletedAt = row.date(6);
    return asset;
}

QString grantToRaw(PhotosGrant grant) {
    switch (grant) {
    case PhotosGrant::addOnly: return QStringLiteral("addOnly");
    case PhotosGrant::full: return QStringLiteral("full");
    case PhotosGrant::denied: return QStringLiteral("denied");
    }
    return QStringLiteral("denied");
}

std::optional<PhotosGrant> grantFromRaw(const QString& raw) {
    if (raw == QStringLiteral("addOnly")) return PhotosGrant::addOnly;
    if (raw == QStringLiteral("full")) return PhotosGrant::full;
    if (raw == QStringLiteral("denied")) return PhotosGrant::denied;
    return std::nullopt;
}

// Where a stored `file` value lies in the library `folder`: always one file
// of "originals". None for anything else (an absolute path, "..", a
// subfolder), which only an edited or damaged index holds and which must not
// lead to a file outside the library being read or removed.
std::optional<QString> storedFilePath(const QString& folder, const QString& stored) {
    const QString prefix = QString::fromLatin1(kOriginalsFolder) + QLatin1Char('/');
    if (!stored.startsWith(prefix) || !SafeFileName::isBareName(stored.mid(prefix.size()))) return std::nullopt;
    return QDir(folder).filePath(stored);
}

// The picture scaled to cover `size` and cropped to it from the centre.
QImage coveringCrop(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return picture;
    const QRectF placed = coverRect(picture.size(), QRectF(QPointF(), size));
    const QImage scaled = picture.scaled(placed.size().toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return scaled.copy(QRect(-placed.topLeft().toPoint(), size));
}

// Removes for good what was deleted more than the kept days before `now`.
std::expected<void, PhotosError> purgeExpired(sqlite3* database, const QString& folder, const QDateTime& now) {
    const qint64 cutoff = now.addDays(-LocalPhotoLibrary::kRecentlyDeletedDays).toMSecsSinceEpoch();
    Statement expired(database, "SELECT file FROM assets WHERE deleted_at IS NOT NULL AND deleted_at <= ?1");
    expired.bind(1, cutoff);
    QStringList files;
    if (auto read = expired.forEachRow([&](const Statement& row) { files << row.text(0); }); !read)
        return std::unexpected(storageFailed(read.error()));

    Statement remove(database, "DELETE FROM assets WHERE deleted_at IS NOT NULL AND deleted_at <= ?1");
    remove.bind(1, cutoff);
    if (auto removed = remove.run(); !removed) return std::unexpected(storageFailed(removed.error()));
    for (const QString& file : files) {
        if (const auto path = storedFilePath(folder, file)) QFile::remove(*path);
        else qCWarning(lcPhotosStore) << "Recently Deleted entry outside the library left alone:" << file;
    }
    return {};
}

// Opens (and creates) the index in `folder`, then purges Recently Deleted.
// Runs on a worker; touches nothing of the library object.
std::expected<std::shared_ptr<sqlite3>, PhotosError> openIndex(const QString& folder,
                                                               const std::function<QDateTime()>& clock) {
    if (!QDir().mkpath(QDir(folder).filePath(QString::fromLatin1(kOriginalsFolder)))) {
        return std::unexpected(PhotosError::storageFailed(QStringLiteral("cannot create %1").arg(folder)));
    }
    auto index = Sqlite::open(QDir(folder).filePath(QString::fromLatin1(kIndexName)));
    if (!index) return std::unexpected(storageFailed(index.error()));
    if (auto created = Sqlite::execute(index->get(), kSchema); !created) return std::unexpected(storageFailed(created.error()));
    if (auto purged = purgeExpired(index->get(), folder, clock()); !purged) {
        qCWarning(lcPhotosStore) << "Recently Deleted clean-up failed:" << purged.error().errorDescription();
    }
    return std::move(*index);
}

}  // namespace

LocalPhotoLibrary::LocalPhotoLibrary(AccessPrompt prompt, QString folder, Clock clock)
    : prompt_(std::move(prompt)),
      folder_(folder.isEmpty() ? defaultFolder() : std::move(folder)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    // The library is made at start-up: the disk work starts now, off the
    // main thread, so that the first question about access finds it done.
    opening_ = QtConcurrent::run(&openIndex, folder_, clock_);
}

LocalPhotoLibrary::~LocalPhotoLibrary() {
    // The worker may still be creating files in the folder.
    if (opening_) opening_->waitForFinished();
}

QString LocalPhotoLibrary::defaultFolder() { return XdgPaths::appData() + QStringLiteral("/Photos Library"); }

std::expected<sqlite3*, PhotosError> LocalPhotoLibrary::database() const {
    if (database_) return database_.get();
    // The worker does not take `mutex_`, so waiting for it here is safe.
    auto opened = opening_ ? std::exchange(opening_, std::nullopt)->result() : openIndex(folder_, clock_);
    if (!opened) return std::unexpected(opened.error());
    database_ = std::move(*opened);
    return database_.get();
}

std::optional<PhotosGrant> LocalPhotoLibrary::storedGrant() const {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::nullopt;
    Statement read(*db, "SELECT value FROM settings WHERE key = ?1");
    read.bind(1, QString::fromLatin1(kGrantKey));
    // An index that cannot be read holds no answer: the user is asked (again).
    if (auto row = read.next(); !row || !*row) return std::nullopt;
    return grantFromRaw(read.text(0));
}

void LocalPhotoLibrary::storeGrant(PhotosGrant grant) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return;
    Statement write(*db, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    write.bind(1, QString::fromLatin1(kGrantKey)).bind(2, grantToRaw(grant));
    if (auto stored = write.run(); !stored) {
        qCWarning(lcPhotosStore) << "Photos access answer not stored:" << stored.error().errorDescription();
    }
}

PhotosAuthorization LocalPhotoLibrary::authorizationStatus(PhotosAccessLevel level) const {
    const auto grant = storedGrant();
    if (!grant) return PhotosAuthorization::notDetermined;
    switch (*grant) {
    case PhotosGrant::denied: return PhotosAuthorization::denied;
    case PhotosGrant::full: return PhotosAuthorization::authorized;
    case PhotosGrant::addOnly:
        // Adding only: no reading or deleting, and the user is not asked again.
        return level == PhotosAccessLevel::addOnly ? PhotosAuthorization::authorized : PhotosAuthorization::limited;
    }
    return PhotosAuthorization::denied;
}

QFuture<PhotosAuthorization> LocalPhotoLibrary::requestAuthorization(PhotosAccessLevel level) {
    const PhotosAuthorization current = authorizationStatus(level);
    if (current != PhotosAuthorization::notDetermined || !prompt_) {
        return QtFuture::makeReadyFuture(current == PhotosAuthorization::notDetermined ? PhotosAuthorization::denied
                                                                                       : current);
    }
    // Saves arriving while the question is open share the one question.
    // (A continuation's future is not "valid" until its result is in, so
    // the open question is tracked by presence, not by isValid().)
    if (pendingRequest_ && !pendingRequest_->isFinished()) return *pendingRequest_;
    pendingRequest_ = prompt_(level).then([this, level](PhotosGrant grant) {
        storeGrant(grant);
        return authorizationStatus(level);
    });
    return *pendingRequest_;
}

std::expected<std::vector<PhotosAlbum>, PhotosError> LocalPhotoLibrary::albums(const QString& title) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    Statement query(*db, "SELECT id, title FROM albums WHERE title = ?1 ORDER BY created, rowid");
    query.bind(1, title);
    std::vector<PhotosAlbum> found;
    if (auto read = query.forEachRow([&](const Statement& row) { found.push_back({row.text(0), row.text(1)}); }); !read)
        return std::unexpected(storageFailed(read.error()));
    return found;
}

std::expected<PhotosAlbum, PhotosError> LocalPhotoLibrary::createAlbum(const QString& title) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    const PhotosAlbum album{QUuid::createUuid().toString(QUuid::WithoutBraces), title};
    Statement insert(*db, "INSERT INTO albums (id, title, created) VALUES (?1, ?2, ?3)");
    insert.bind(1, album.id).bind(2, album.title).bind(3, clock_().toMSecsSinceEpoch());
    if (auto inserted = insert.run(); !inserted) return std::unexpected(storageFailed(inserted.error()));
    return album;
}

std::expected<PhotosAsset, PhotosError> LocalPhotoLibrary::importAsset(const QString& filePath, PhotosMediaType type,
                                                                       const std::optional<QString>& albumId) {
    const QFileInfo source(filePath);
    if (!source.isFile() || !source.isReadable()) {
        return std::unexpected(PhotosError::fileFailed(QStringLiteral("%1 is not a readable file").arg(filePath)));
    }

    // The copy happens outside the lock: movies are large.
    {
        const std::scoped_lock guard(mutex_);
        if (auto db = database(); !db) return std::unexpected(db.error());
    }
    PhotosAsset asset;
    asset.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    asset.originalFilename = source.fileName();
    asset.sourcePath = source.absoluteFilePath();
    asset.mediaType = type;
    asset.created = source.lastModified().toUTC();

    const QString suffix = source.suffix().isEmpty() ? QString() : QStringLiteral(".") + source.suffix().toLower();
    const QString relative = QString::fromLatin1(kOriginalsFolder) + QLatin1Char('/') + asset.id + suffix;
    const QString target = QDir(folder_).filePath(relative);
    const QString partial = QDir(folder_).filePath(QString::fromLatin1(kOriginalsFolder) + QStringLiteral("/.") +
                                                   asset.id + QStringLiteral(".part"));
    if (!QFile::copy(filePath, partial)) {
        return std::unexpected(PhotosError::fileFailed(QStringLiteral("copying %1 failed").arg(filePath)));
    }
    // The copy takes the source's mode, which may be private: an original
    // is a picture like the capture it came from, not library bookkeeping.
    (void)FileOps::giveNewFileMode(partial);
    if (auto moved = FileOps::renameNoReplace(partial, target); !moved) {
        QFile::remove(partial);
        return std::unexpected(PhotosError::fileFailed(moved.error().errorDescription()));
    }

    const std::scoped_lock guard(mutex_);
    auto db = database();
    const auto fail = [&](PhotosError error) -> std::expected<PhotosAsset, PhotosError> {
        QFile::remove(target);
        return std::unexpected(std::move(error));
    };
    if (!db) return fail(db.error());
    Transaction transaction(*db);
    if (!transaction.began()) return fail(storageFailed(transaction.began().error()));

    Statement insert(*db, "INSERT INTO assets (id, file, original_filename, source_path, media_type, created) "
                          "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    insert.bind(1, asset.id)
        .bind(2, relative)
        .bind(3, asset.originalFilename)
        .bind(4, asset.sourcePath)
        .bind(5, qint64{type == PhotosMediaType::video ? 1 : 0})
        .bind(6, asset.created);
    if (auto inserted = insert.run(); !inserted) return fail(storageFailed(inserted.error()));

    if (albumId) {
        Statement link(*db, "INSERT INTO album_assets (album_id, asset_id, added) "
                            "SELECT id, ?2, ?3 FROM albums WHERE id = ?1");
        link.bind(1, *albumId).bind(2, asset.id).bind(3, clock_().toMSecsSinceEpoch());
        if (auto linked = link.run(); !linked) return fail(storageFailed(linked.error()));
    }
    if (auto committed = transaction.commit(); !committed) return fail(storageFailed(committed.error()));
    return asset;
}

std::expected<std::vector<PhotosAsset>, PhotosError> LocalPhotoLibrary::assets(PhotosScope scope) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());

    // Newest first, undated last; one fixed statement per scope.
    const char* sql = nullptr;
    switch (scope) {
    case PhotosScope::library:
        sql = "SELECT id, original_filename, source_path, media_type, created, hidden, deleted_at FROM assets "
              "WHERE deleted_at IS NULL ORDER BY created IS NULL, created DESC, rowid DESC";
        break;
    case PhotosScope::hidden:
        sql = "SELECT id, original_filename, source_path, media_type, created, hidden, deleted_at FROM assets "
              "WHERE deleted_at IS NULL AND hidden = 1 ORDER BY created IS NULL, created DESC, rowid DESC";
        break;
    case PhotosScope::recentlyDeleted:
        sql = "SELECT id, original_filename, source_path, media_type, created, hidden, deleted_at FROM assets "
              "WHERE deleted_at IS NOT NULL ORDER BY created IS NULL, created DESC, rowid DESC";
        break;
    }
    Statement query(*db, sql);
    std::vector<PhotosAsset> found;
    if (auto read = query.forEachRow([&](const Statement& row) { found.push_back(readAsset(row)); }); !read)
        return std::unexpected(storageFailed(read.error()));
    return found;
}

std::expected<int, PhotosError> LocalPhotoLibrary::deleteAssets(const QStringList& ids) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    Transaction transaction(*db);
    if (!transaction.began()) return std::unexpected(storageFailed(transaction.began().error()));
    const qint64 now = clock_().toMSecsSinceEpoch();
    int moved = 0;
    for (const QString& id : ids) {
        Statement update(*db, "UPDATE assets SET deleted_at = ?1 WHERE id = ?2 AND deleted_at IS NULL");
        update.bind(1, now).bind(2, id);
        if (auto updated = update.run(); !updated) return std::unexpected(storageFailed(updated.error()));
        moved += sqlite3_changes(*db);
    }
    if (auto committed = transaction.commit(); !committed) return std::unexpected(storageFailed(committed.error()));
    return moved;
}

std::expected<void, PhotosError> LocalPhotoLibrary::setHidden(const QString& assetId, bool hidden) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    Statement update(*db, "UPDATE assets SET hidden = ?1 WHERE id = ?2");
    update.bind(1, qint64{hidden ? 1 : 0}).bind(2, assetId);
    if (auto updated = update.run(); !updated) return std::unexpected(storageFailed(updated.error()));
    if (sqlite3_changes(*db) == 0) return std::unexpected(PhotosError::notFound(assetId));
    return {};
}

std::expected<QStringList, PhotosError> LocalPhotoLibrary::albumAssetIds(const QString& albumId) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    Statement query(*db, "SELECT asset_id FROM album_assets WHERE album_id = ?1 ORDER BY added, rowid");
    query.bind(1, albumId);
    QStringList ids;
    if (auto read = query.forEachRow([&](const Statement& row) { ids << row.text(0); }); !read)
        return std::unexpected(storageFailed(read.error()));
    return ids;
}

std::expected<QString, PhotosError> LocalPhotoLibrary::assetFilePath(const QString& assetId) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    Statement query(*db, "SELECT file FROM assets WHERE id = ?1");
    query.bind(1, assetId);
    const auto row = query.next();
    if (!row) return std::unexpected(storageFailed(row.error()));
    if (!*row) return std::unexpected(PhotosError::notFound(assetId));
    const auto path = storedFilePath(folder_, query.text(0));
    if (!path) {
        return std::unexpected(
            PhotosError::storageFailed(QStringLiteral("%1 has no file in the library").arg(assetId)));
    }
    return *path;
}

std::optional<QImage> LocalPhotoLibrary::thumbnail(const QString& assetId, const QSize& size) {
    const auto path = assetFilePath(assetId);
    if (!path) return std::nullopt;
    QImage picture;
    if (path->endsWith(QStringLiteral(".heic"))) {
        picture = HeifThumbnailReader::read(*path, size);
    } else {
        QImageReader reader(*path);
        reader.setAutoTransform(true);
        picture = reader.read();
    }
    // Movies are not pictured here: frame extraction belongs to the media layer.
    if (picture.isNull()) return std::nullopt;
    return coveringCrop(picture, size);
}
