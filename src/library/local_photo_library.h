#pragma once

#include "library/photos_backend.h"

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct sqlite3;

// The photo library of this desktop: the asset files in "originals" plus a
// SQLite index ("Photos.sqlite") under $XDG_DATA_HOME/Tamsel/Photos Library,
// with albums, hidden assets and Recently Deleted, whose assets are removed
// for good 30 days after their deletion. The user answers once per access
// level; the answers are stored in the index. A damaged index is set aside
// and a new one lists the originals again; an index that cannot be opened
// makes the library unavailable, and nobody is asked for access. Every call
// is safe on any thread. The index is opened, and expired assets purged, on a
// worker once `openInBackground` is called (the application does so once its
// first picture is on screen), else by the first call that needs it; a call
// arriving while the worker is at it waits for it.
class LocalPhotoLibrary final : public PhotosBackend {
public:
    // Asks the user for access on the main thread; finishes with the answer.
    using AccessPrompt = std::function<QFuture<PhotosGrant>(PhotosAccessLevel)>;
    // Asks the user on the main thread to confirm deleting this many assets.
    using DeletionPrompt = std::function<QFuture<bool>(int count)>;
    using Clock = std::function<QDateTime()>;

    static constexpr int kRecentlyDeletedDays = 30;

    // The library in `folder` (the default place when empty).
    explicit LocalPhotoLibrary(AccessPrompt prompt, QString folder = {}, Clock clock = {});
    ~LocalPhotoLibrary() override;

    // Starts opening the index on a worker, unless it is open or being opened.
    void openInBackground();

    static QString defaultFolder();
    QString folder() const { return folder_; }

    // Without a prompt, deletions are never confirmed.
    void setDeletionPrompt(DeletionPrompt prompt) { confirmDeletion_ = std::move(prompt); }

    std::expected<void, PhotosError> availability() const override;
    PhotosAuthorization authorizationStatus(PhotosAccessLevel level) const override;
    QFuture<PhotosAuthorization> requestAuthorization(PhotosAccessLevel level) override;
    QFuture<PhotosAuthorization> askAgain(PhotosAccessLevel level) override;
    QFuture<bool> confirmDeletion(int count) override;

    std::expected<std::vector<PhotosAlbum>, PhotosError> albums(const QString& title) override;
    std::expected<PhotosAlbum, PhotosError> createAlbum(const QString& title) override;
    std::expected<PhotosAsset, PhotosError> importAsset(const QString& filePath, PhotosMediaType type,
                                                        const std::optional<QString>& albumId) override;
    std::expected<std::vector<PhotosAsset>, PhotosError> assets(PhotosScope scope) override;
    std::expected<int, PhotosError> deleteAssets(const QStringList& ids) override;
    std::optional<QImage> thumbnail(const QString& assetId, const QSize& size) override;

    // Library housekeeping that the models do not need.
    std::expected<void, PhotosError> setHidden(const QString& assetId, bool hidden);
    std::expected<QStringList, PhotosError> albumAssetIds(const QString& albumId);
    std::expected<QString, PhotosError> assetFilePath(const QString& assetId);

private:
    using Index = std::shared_ptr<sqlite3>;
    using Opening = QFuture<std::expected<Index, PhotosError>>;

    // The index opened in the background, or (before that, or after a
    // failure) opened now. Call with `mutex_` held.
    std::expected<sqlite3*, PhotosError> database() const;
    // The stored answer for `level` (none when not asked yet); an error when
    // the index cannot be opened or read.
    std::expected<std::optional<bool>, PhotosError> storedAnswer(PhotosAccessLevel level) const;
    void storeAnswer(PhotosAccessLevel level, bool allowed);
    // Stores what the answer to the question about `asked` means for each level.
    void storeGrant(PhotosAccessLevel asked, PhotosGrant grant);
    QFuture<PhotosAuthorization> ask(PhotosAccessLevel level);

    AccessPrompt prompt_;
    DeletionPrompt confirmDeletion_;
    QString folder_;
    Clock clock_;
    mutable std::recursive_mutex mutex_;
    mutable std::optional<Opening> opening_;  // taken by the first call that needs the index
    mutable Index database_;
    mutable bool reportedUnavailable_ = false;
    std::array<std::optional<QFuture<PhotosAuthorization>>, 2> pendingRequests_;  // per level; main thread only
};
