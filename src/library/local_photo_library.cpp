#include "library/local_photo_library.h"

#include "core/cover_placement.h"
#include "library/capture_admission.h"
#include "imaging/codecs/heif_thumbnail_reader.h"
#include "platform/files/file_ops.h"
#include "platform/files/folder_handle.h"
#include "platform/files/safe_file_name.h"
#include "platform/files/sqlite_database.h"
#include "platform/files/tree_copy.h"
#include "platform/files/xdg_paths.h"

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
// The answer for each access level: "authorized" or "denied".
constexpr auto kAddOnlyAnswerKey = "authorization.addOnly";
constexpr auto kReadWriteAnswerKey = "authorization.readWrite";
// The one answer older versions stored for both levels; read when a level has none of its own.
constexpr auto kLegacyGrantKey = "authorization";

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

const char* answerKey(PhotosAccessLevel level) {
    return level == PhotosAccessLevel::addOnly ? kAddOnlyAnswerKey : kReadWriteAnswerKey;
}

std::optional<bool> answerFromRaw(const QString& raw) {
    if (raw == QStringLiteral("authorized")) return true;
    if (raw == QStringLiteral("denied")) return false;
    return std::nullopt;
}

// What the one answer of older versions says about `level`: full access
// allowed both, adding only allowed adding, a refusal refused adding (the
// question every first capture asked). Reading was never asked for apart.
std::optional<bool> legacyAnswer(const QString& raw, PhotosAccessLevel level) {
    if (raw == QStringLiteral("full")) return true;
    if (level == PhotosAccessLevel::readWrite) return std::nullopt;
    if (raw == QStringLiteral("addOnly")) return true;
    if (raw == QStringLiteral("denied")) return false;
    return std::nullopt;
}

// A value of the settings table; none when the key has no row.
using StoredSetting = std::optional<QString>;

std::expected<StoredSetting, SqliteError> readSetting(sqlite3* database, const char* key) {
    Statement read(database, "SELECT value FROM settings WHERE key = ?1");
    read.bind(1, QString::fromLatin1(key));
    const auto row = read.next();
    if (!row) return std::unexpected(row.error());
    if (!*row) return StoredSetting();
    return StoredSetting(read.text(0));
}

std::expected<void, SqliteError> writeSetting(sqlite3* database, const char* key, const QString& value) {
    Statement write(database, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                              "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
    write.bind(1, QString::fromLatin1(key)).bind(2, value);
    return write.run();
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
    // Removed relative to the originals folder opened without following a
    // link: one that is a link would have us delete in whatever it points at.
    const auto originals =
        FolderHandle::reach(QDir(folder).filePath(QString::fromLatin1(kOriginalsFolder)), FolderHandle::Missing::fail);
    if (!originals) {
        qCWarning(lcPhotosStore).noquote() << "Expired files of Recently Deleted left in place:"
                                           << originals.error().errorDescription();
        return {};
    }
    for (const QString& file : files) {
        if (storedFilePath(folder, file))
            (void)originals->removeFile(QFile::encodeName(QFileInfo(file).fileName()));
        else
            qCWarning(lcPhotosStore) << "Recently Deleted entry outside the library left alone:" << file;
    }
    return {};
}

// Opens (and creates) the index at `path` and checks that it reads.
std::expected<std::shared_ptr<sqlite3>, SqliteError> openChecked(const QString& path) {
    auto index = Sqlite::open(path);
    if (!index) return std::unexpected(index.error());
    if (auto created = Sqlite::execute(index->get(), kSchema); !created) return std::unexpected(created.error());
    // A damaged page shows only when it is read: look at every page once.
    Statement check(index->get(), "PRAGMA quick_check(1)");
    const auto row = check.next();
    if (!row) return std::unexpected(row.error());
    if (!*row || check.text(0) != QStringLiteral("ok"))
        return std::unexpected(SqliteError::fromCode(SQLITE_CORRUPT, *row ? check.text(0) : QString()));
    return std::move(*index);
}

QString describe(const SqliteError& error) {
    const QString sentence = error.errorDescription();
    return error.detail().isEmpty() || error.detail() == sentence ? sentence
                                                                 : sentence + QStringLiteral(" (") + error.detail() + ')';
}

// Lists every original of `folder` in a new index. What only the old index
// knew (albums, hidden and deleted marks, where a file came from) stays in
// the damaged copy. The originals prove that adding was allowed.
std::expected<int, SqliteError> reindexOriginals(sqlite3* database, const QString& folder) {
    const QDir originals(QDir(folder).filePath(QString::fromLatin1(kOriginalsFolder)));
    const QStringList names = originals.entryList(QDir::Files, QDir::Name);  // hidden partial copies are not listed
    Transaction transaction(database);
    if (!transaction.began()) return std::unexpected(transaction.began().error());
    for (const QString& name : names) {
        if (!SafeFileName::isBareName(name)) continue;
        Statement insert(database, "INSERT OR IGNORE INTO assets "
                                   "(id, file, original_filename, source_path, media_type, created) "
                                   "VALUES (?1, ?2, ?3, '', ?4, ?5)");
        insert.bind(1, QFileInfo(name).completeBaseName())
            .bind(2, QString::fromLatin1(kOriginalsFolder) + QLatin1Char('/') + name)
            .bind(3, name)
            .bind(4, qint64{CaptureAdmission::isMovieFile(name) ? 1 : 0})
            .bind(5, std::optional(QFileInfo(originals.filePath(name)).lastModified().toUTC()));
        if (auto inserted = insert.run(); !inserted) return std::unexpected(inserted.error());
    }
    if (!names.isEmpty()) {
        if (auto stored = writeSetting(database, kAddOnlyAnswerKey, QStringLiteral("authorized")); !stored)
            return std::unexpected(stored.error());
    }
    if (auto committed = transaction.commit(); !committed) return std::unexpected(committed.error());
    return static_cast<int>(names.size());
}

// A damaged index is set aside, never removed, and a new one is started from
// the originals, which stay where they are. An index that is a symbolic link
// is treated the same: the link itself is set aside, and what it points at
// (another program's database, perhaps) is never opened.
std::expected<std::shared_ptr<sqlite3>, SqliteError> recoverIndex(const QString& folder, const QString& path,
                                                                  const SqliteError& damage, const QDateTime& now) {
    const bool link = damage.kind() == SqliteError::Kind::link;
    const QString aside = path + (link ? QStringLiteral(".link-%1") : QStringLiteral(".damaged-%1")).arg(now.toSecsSinceEpoch());
    if (auto moved = FileOps::renameNoReplace(path, aside); !moved) {
        qCCritical(lcPhotosStore).noquote() << "The damaged photo library index could not be set aside:"
                                            << moved.error().errorDescription();
        return std::unexpected(damage);
    }
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const QString file = path + QLatin1String(companion);
        if (TreeCopy::exists(file)) (void)FileOps::renameNoReplace(file, aside + QLatin1String(companion));
    }
    auto fresh = openChecked(path);
    if (!fresh) return std::unexpected(fresh.error());
    const auto listed = reindexOriginals(fresh->get(), folder);
    if (!listed) return std::unexpected(listed.error());
    if (link)
        qCWarning(lcPhotosStore).noquote() << QStringLiteral("The photo library index was a symbolic link, which is never "
                                                             "followed: the link is kept as %1 and what it points at is left "
                                                             "as it was; a new index lists the %2 originals.")
                                                  .arg(QFileInfo(aside).fileName())
                                                  .arg(*listed);
    else
        qCWarning(lcPhotosStore).noquote() << QStringLiteral("The photo library index was damaged (%1): kept as %2; "
                                                             "a new index lists the %3 originals.")
                                                  .arg(describe(damage), QFileInfo(aside).fileName())
                                                  .arg(*listed);
    return std::move(*fresh);
}

// SQLite keeps a journal (or a write-ahead log and its index) beside the
// index under a fixed name. One that is a link, dangling or not, would have
// SQLite refuse the library after creating an empty index, or write through
// it: the link itself is set aside, as a linked index is, and what it points
// at is left as it was.
void setAsideLinkedCompanions(const FolderHandle& library, const QDateTime& now) {
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        const QByteArray name = QByteArray(kIndexName) + companion;
        const std::optional<FolderHandle::EntryStatus> entry = library.status(name);
        if (!entry || !entry->isLink) continue;
        const QString aside = library.filePath(name) + QStringLiteral(".link-%1").arg(now.toSecsSinceEpoch());
        if (auto moved = FileOps::renameNoReplace(library.filePath(name), aside); !moved) {
            qCCritical(lcPhotosStore).noquote() << "A linked photo library journal could not be set aside:"
                                                << moved.error().errorDescription();
            continue;
        }
        qCWarning(lcPhotosStore).noquote() << QStringLiteral("The photo library's %1 was a symbolic link, which is never "
                                                             "followed: the link is kept as %2 and what it points at is "
                                                             "left as it was.")
                                                  .arg(QString::fromLatin1(name), QFileInfo(aside).fileName());
    }
}

// Opens (and creates) the index in `folder`, then purges Recently Deleted.
// Runs on a worker; touches nothing of the library object.
std::expected<std::shared_ptr<sqlite3>, PhotosError> openIndex(const QString& folder,
                                                               const std::function<QDateTime()>& clock) {
    // Reached one folder at a time from the data folder: a link at the
    // library or its originals is never followed, so nothing is made, written
    // or removed wherever it points.
    const auto library = FolderHandle::reach(folder);
    const auto originals = library ? FolderHandle::reach(folder + QLatin1Char('/') + QLatin1String(kOriginalsFolder))
                                   : std::unexpected(library.error());
    if (!originals) {
        return std::unexpected(PhotosError::unavailable(
            QStringLiteral("cannot create %1: %2").arg(folder, originals.error().errorDescription())));
    }
    setAsideLinkedCompanions(*library, clock());
    const QString path = QDir(folder).filePath(QString::fromLatin1(kIndexName));
    auto index = openChecked(path);
    if (!index && (index.error().kind() == SqliteError::Kind::corrupt || index.error().kind() == SqliteError::Kind::link))
        index = recoverIndex(folder, path, index.error(), clock());
    if (!index) return std::unexpected(PhotosError::unavailable(describe(index.error())));
    if (auto purged = purgeExpired(index->get(), folder, clock()); !purged) {
        qCWarning(lcPhotosStore) << "Recently Deleted clean-up failed:" << purged.error().errorDescription();
    }
    return std::move(*index);
}

}  // namespace

LocalPhotoLibrary::LocalPhotoLibrary(AccessPrompt prompt, QString folder, Clock clock)
    : prompt_(std::move(prompt)),
      folder_(folder.isEmpty() ? defaultFolder() : std::move(folder)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

void LocalPhotoLibrary::openInBackground() {
    const std::scoped_lock guard(mutex_);
    if (database_ || opening_) return;
    // Off the main thread, so that the first question about access finds it done.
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
    if (!opened) {
        // Tried again on every use (the disk may come back), said once.
        if (!reportedUnavailable_) {
            reportedUnavailable_ = true;
            qCCritical(lcPhotosStore).noquote() << opened.error().errorDescription();
        }
        return std::unexpected(opened.error());
    }
    database_ = std::move(*opened);
    return database_.get();
}

std::expected<std::optional<bool>, PhotosError> LocalPhotoLibrary::storedAnswer(PhotosAccessLevel level) const {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return std::unexpected(db.error());
    const auto own = readSetting(*db, answerKey(level));
    if (!own) return std::unexpected(PhotosError::unavailable(describe(own.error())));
    if (*own) return answerFromRaw(**own);
    const auto legacy = readSetting(*db, kLegacyGrantKey);
    if (!legacy) return std::unexpected(PhotosError::unavailable(describe(legacy.error())));
    if (*legacy) return legacyAnswer(**legacy, level);
    return std::optional<bool>();
}

void LocalPhotoLibrary::storeAnswer(PhotosAccessLevel level, bool allowed) {
    const std::scoped_lock guard(mutex_);
    auto db = database();
    if (!db) return;
    if (auto stored = writeSetting(*db, answerKey(level), allowed ? QStringLiteral("authorized") : QStringLiteral("denied"));
        !stored) {
        qCWarning(lcPhotosStore) << "Photos access answer not stored:" << stored.error().errorDescription();
    }
}

void LocalPhotoLibrary::storeGrant(PhotosAccessLevel asked, PhotosGrant grant) {
    switch (grant) {
    case PhotosGrant::full:
        storeAnswer(PhotosAccessLevel::addOnly, true);
        storeAnswer(PhotosAccessLevel::readWrite, true);
        break;
    case PhotosGrant::addOnly:
        // Adding is allowed; when full access was the question, it is refused.
        storeAnswer(PhotosAccessLevel::addOnly, true);
        if (asked == PhotosAccessLevel::readWrite) storeAnswer(PhotosAccessLevel::readWrite, false);
        break;
    case PhotosGrant::denied: storeAnswer(asked, false); break;
    }
}

std::expected<void, PhotosError> LocalPhotoLibrary::availability() const {
    // Usable when the index opens and its stored answers read.
    if (auto answer = storedAnswer(PhotosAccessLevel::addOnly); !answer) return std::unexpected(answer.error());
    return {};
}

PhotosAuthorization LocalPhotoLibrary::authorizationStatus(PhotosAccessLevel level) const {
    const auto answer = storedAnswer(level);
    if (!answer || !*answer) return PhotosAuthorization::notDetermined;
    return **answer ? PhotosAuthorization::authorized : PhotosAuthorization::denied;
}

QFuture<PhotosAuthorization> LocalPhotoLibrary::requestAuthorization(PhotosAccessLevel level) {
    // A library that cannot be used is no reason to ask anybody anything.
    if (!availability()) return QtFuture::makeReadyFuture(PhotosAuthorization::denied);
    const PhotosAuthorization current = authorizationStatus(level);
    if (current != PhotosAuthorization::notDetermined) return QtFuture::makeReadyFuture(current);
    return ask(level);
}

QFuture<PhotosAuthorization> LocalPhotoLibrary::askAgain(PhotosAccessLevel level) {
    if (!availability()) return QtFuture::makeReadyFuture(PhotosAuthorization::denied);
    if (authorizationStatus(level) == PhotosAuthorization::authorized)
        return QtFuture::makeReadyFuture(PhotosAuthorization::authorized);
    return ask(level);
}

QFuture<PhotosAuthorization> LocalPhotoLibrary::ask(PhotosAccessLevel level) {
    if (!prompt_) {
        const PhotosAuthorization current = authorizationStatus(level);
        return QtFuture::makeReadyFuture(current == PhotosAuthorization::notDetermined ? PhotosAuthorization::denied
                                                                                       : current);
    }
    // Requests arriving while the question is open share the one question.
    // (A continuation's future is not "valid" until its result is in, so
    // the open question is tracked by presence, not by isValid().)
    auto& pending = pendingRequests_[static_cast<std::size_t>(level)];
    if (pending && !pending->isFinished()) return *pending;
    pending = prompt_(level).then([this, level](PhotosGrant grant) {
        storeGrant(level, grant);
        return authorizationStatus(level);
    });
    return *pending;
}

QFuture<bool> LocalPhotoLibrary::confirmDeletion(int count) {
    // Nothing leaves the library without the user's yes.
    if (!confirmDeletion_) return QtFuture::makeReadyFuture(false);
    return confirmDeletion_(count);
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
