#pragma once

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <vector>

// The two levels of access to the photo library: adding captures only, or
// reading and changing the whole library.
enum class PhotosAccessLevel { addOnly, readWrite };

// How far the user has let this application into the library, per level.
enum class PhotosAuthorization { notDetermined, restricted, denied, authorized, limited };

// The user's answer to an access question: adding only, full access (both
// levels), or not at all (the level asked about). Stored by the backend, one
// answer per level.
enum class PhotosGrant { addOnly, full, denied };

enum class PhotosMediaType { image, video };

// Which assets a fetch returns, always newest (by creation date) first.
enum class PhotosScope {
    library,          // every asset not in Recently Deleted, hidden ones included
    hidden,           // the hidden assets not in Recently Deleted
    recentlyDeleted,  // deleted assets, kept for 30 days from their deletion
};

struct PhotosAsset {
    QString id;                      // the asset's local identifier
    QString originalFilename;        // the imported file's name
    QString sourcePath;              // the absolute path it was imported from
    PhotosMediaType mediaType = PhotosMediaType::image;
    std::optional<QDateTime> created;
    bool hidden = false;
    std::optional<QDateTime> deletedAt;

    friend bool operator==(const PhotosAsset&, const PhotosAsset&) = default;
};

struct PhotosAlbum {
    QString id;
    QString title;

    friend bool operator==(const PhotosAlbum&, const PhotosAlbum&) = default;
};

// An error of the photo library; its description is what logs show.
class PhotosError {
public:
    enum class Kind { storageFailed, fileFailed, notFound, unavailable, declined };

    static PhotosError storageFailed(QString detail) { return {Kind::storageFailed, std::move(detail)}; }
    static PhotosError fileFailed(QString detail) { return {Kind::fileFailed, std::move(detail)}; }
    static PhotosError notFound(QString detail) { return {Kind::notFound, std::move(detail)}; }
    // The library as a whole cannot be used: its index cannot be opened or read.
    static PhotosError unavailable(QString detail) { return {Kind::unavailable, std::move(detail)}; }
    // The user declined a change the library asked them to confirm.
    static PhotosError declined() { return {Kind::declined, {}}; }

    Kind kind() const { return kind_; }
    const QString& detail() const { return detail_; }
    QString errorDescription() const {
        switch (kind_) {
        case Kind::storageFailed: return QStringLiteral("The photo library could not be updated: ") + detail_;
        case Kind::fileFailed: return QStringLiteral("The file could not be added to the photo library: ") + detail_;
        case Kind::notFound: return QStringLiteral("The photo library has no such item: ") + detail_;
        case Kind::unavailable: return QStringLiteral("The photo library could not be opened: ") + detail_;
        case Kind::declined: return QStringLiteral("The deletion was not confirmed.");
        }
        return detail_;
    }

    friend bool operator==(const PhotosError&, const PhotosError&) = default;

private:
    PhotosError(Kind kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}
    Kind kind_;
    QString detail_;
};

// The photo library behind the models: the real one is LocalPhotoLibrary, tests
// use a fake. The authorisation calls belong to the main thread; everything
// else is safe on any thread and is called from worker threads, because it
// copies files and touches the disk.
class PhotosBackend {
public:
    virtual ~PhotosBackend() = default;

    // Whether the library can be used at all; when it cannot, nobody is
    // asked for access and the error says why.
    virtual std::expected<void, PhotosError> availability() const = 0;

    // The stored answer for `level`: each level has its own.
    virtual PhotosAuthorization authorizationStatus(PhotosAccessLevel level) const = 0;

    // Asks the user when `level` has no answer yet (once; the answer is kept)
    // and finishes on the main thread with the new status of `level`.
    virtual QFuture<PhotosAuthorization> requestAuthorization(PhotosAccessLevel level) = 0;

    // Asks the user again for a `level` they refused before; for places
    // whose whole use is the access, where choosing them again is how the
    // user changes their mind.
    virtual QFuture<PhotosAuthorization> askAgain(PhotosAccessLevel level) = 0;

    // Asks the user to confirm deleting `count` assets from the library;
    // finishes on the main thread with their answer. Main thread only.
    virtual QFuture<bool> confirmDeletion(int count) = 0;

    // The albums titled exactly `title`, oldest first.
    virtual std::expected<std::vector<PhotosAlbum>, PhotosError> albums(const QString& title) = 0;
    virtual std::expected<PhotosAlbum, PhotosError> createAlbum(const QString& title) = 0;

    // Copies the file into the library as a new asset, optionally into an
    // album; returns the new asset.
    virtual std::expected<PhotosAsset, PhotosError> importAsset(const QString& filePath, PhotosMediaType type,
                                                                const std::optional<QString>& albumId) = 0;

    virtual std::expected<std::vector<PhotosAsset>, PhotosError> assets(PhotosScope scope) = 0;

    // Moves the assets with these ids to Recently Deleted, stamped with the
    // time of deletion; returns how many moved.
    virtual std::expected<int, PhotosError> deleteAssets(const QStringList& ids) = 0;

    // A picture of the asset that fits `size`, or nothing when the asset is
    // gone or cannot be pictured.
    virtual std::optional<QImage> thumbnail(const QString& assetId, const QSize& size) = 0;
};
