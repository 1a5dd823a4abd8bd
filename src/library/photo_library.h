#pragma once

#include "core/captured_asset.h"
#include "library/photos_backend.h"

#include <QFuture>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <expected>
#include <optional>

// Puts finished captures into the photo library's "Tamsel" album, or keeps
// them in the fallback folder when access is off or the import fails, and
// removes the library copies of captures the user deletes. One instance,
// made at start-up and living on the main thread; file work runs on its own
// one-thread pool so the event loop never waits for a copy.
class PhotoLibrary final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString lastSaved READ lastSavedPath NOTIFY lastSavedChanged)
    Q_PROPERTY(QString albumName READ albumName CONSTANT)
    Q_PROPERTY(PhotoLibrary::Destination destination READ destination NOTIFY destinationChanged)

public:
    // Where the last save went.
    class Destination {
    public:
        enum class Kind { folder, unknown, photosLibrary };

        static Destination folder(QString path) { return {Kind::folder, std::move(path)}; }
        static Destination unknown() { return {Kind::unknown, {}}; }
        static Destination photosLibrary() { return {Kind::photosLibrary, {}}; }

        Kind kind() const { return kind_; }
        const QString& folderPath() const { return folder_; }  // empty unless `folder`

        friend bool operator==(const Destination&, const Destination&) = default;

    private:
        Destination(Kind kind, QString folder) : kind_(kind), folder_(std::move(folder)) {}
        Kind kind_;
        QString folder_;
    };

    explicit PhotoLibrary(PhotosBackend& backend, QObject* parent = nullptr);
    ~PhotoLibrary() override;

    const std::optional<QString>& lastSaved() const { return lastSaved_; }
    QString lastSavedPath() const { return lastSaved_.value_or(QString()); }
    const Destination& destination() const { return destination_; }
    QString albumName() const { return QStringLiteral("Tamsel"); }

    // Saves one capture; never fails: the outcome is the result and the
    // published `destination`. The future finishes on the main thread after
    // the properties changed.
    QFuture<Destination> save(const CapturedAsset& asset);

    // Why the last save kept the capture in the folder although it was not
    // refused access: the library could not be opened, or the import failed.
    // None after any other save.
    const std::optional<PhotosError>& lastProblem() const { return lastProblem_; }

    // Moves to Recently Deleted the library assets imported from exactly these
    // capture files, once the user has confirmed it; returns how many moved
    // (0 without access, when declined, on failure, or when nothing matches).
    // Asks for full access when it was never answered, also after adding
    // only was allowed. Finishes on the main thread.
    QFuture<int> deleteFromPhotos(const QStringList& capturePaths);

    // "Tamsel" in the user's Pictures folder (the home folder when there is
    // none), created on every call; the output folder when it cannot be.
    static QString fallbackFolder();

    // True while a save or a deletion waits for the user's answer to the
    // question for access. Requests that wait on such a save can say why.
    bool isAskingForAccess() const { return asking_ > 0; }

    // The sentence that tells the user that captures no longer go to the
    // Pictures folder but to the fallback output folder, with its path: given
    // once for the process, for the first capture found lying there; nothing
    // for a capture elsewhere and nothing once told. Every place that reports
    // a saved capture asks here, so the user hears it once, whichever tab
    // made the capture.
    std::optional<QString> fallbackNotice(const QString& capturePath);

    // Lets tests and shutdown wait for file work in flight.
    void waitForIdle() { queue_.waitForDone(); }

Q_SIGNALS:
    void lastSavedChanged(const std::optional<QString>& lastSaved);
    void destinationChanged(const PhotoLibrary::Destination& destination);
    void askingForAccessChanged(bool asking);

private:
    struct Outcome {
        Destination destination = Destination::unknown();
        std::optional<QString> lastSaved;
        std::optional<PhotosError> problem;
    };

    QFuture<bool> ensureAuthorised();
    QFuture<bool> ensureDeleteAccess();
    // Asks the backend for `level`, counting the question while it is open.
    QFuture<bool> askFor(PhotosAccessLevel level);
    Outcome saveOffMainThread(const CapturedAsset& asset, bool authorised);
    std::expected<void, PhotosError> addToPhotos(const CapturedAsset& asset);
    std::expected<QString, PhotosError> findOrCreateAlbum();
    Outcome keepInFolder(const CapturedAsset& asset);
    QStringList matchingAssets(const QStringList& capturePaths);
    int deleteAssets(const QStringList& ids);
    void publish(const Outcome& outcome);

    PhotosBackend& backend_;
    QThreadPool queue_;
    std::optional<QString> lastSaved_;
    Destination destination_ = Destination::unknown();
    std::optional<PhotosError> lastProblem_;
    int asking_ = 0;  // questions for access still open
    bool toldAboutFallback_ = false;
};

Q_DECLARE_METATYPE(PhotoLibrary::Destination)
