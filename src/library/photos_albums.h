#pragma once

#include "library/photos_backend.h"

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <array>
#include <functional>
#include <optional>

// A read-only view of two special places of the photo library, the hidden
// assets and Recently Deleted, one at a time, newest first, for the gallery's
// Photos shelves. Lives on the main thread; fetching and thumbnails run on
// its own pool.
class PhotosAlbums final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> unavailable READ unavailable NOTIFY unavailableChanged)

public:
    enum class Section { recentlyDeleted, hidden };
    static constexpr std::array kAllSections{Section::recentlyDeleted, Section::hidden};
    static QString toRaw(Section section);  // also the display name
    static std::optional<Section> sectionFromRaw(const QString& raw);

    struct Entry {
        QString id;
        QDateTime created;                  // kDistantPast when the asset has none
        bool isVideo = false;
        std::optional<int> daysRemaining;   // Recently Deleted only

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static const QDateTime kDistantPast;
    static constexpr int kKeptDays = 30;

    using Clock = std::function<QDateTime()>;
    explicit PhotosAlbums(PhotosBackend& backend, Clock clock = {}, QObject* parent = nullptr);
    ~PhotosAlbums() override;

    const QList<Entry>& entries() const { return entries_; }
    bool isLoading() const { return isLoading_; }
    // The sentence shown instead of the list without read access (or, when
    // the library cannot be opened, the reason); none otherwise.
    const std::optional<QString>& unavailable() const { return unavailable_; }
    QString unavailableText() const { return unavailable_.value_or(QString()); }

    // Replaces the entries with the section's assets, or publishes the access
    // sentence. Asks for full access when it has no answer yet (also after
    // adding only was allowed) and asks again when it was refused before.
    // Finishes on the main thread once the properties are set.
    QFuture<void> load(Section section);

    // "Orlune needs access to your Photos library to show Hidden. You can
    // grant it when you choose Hidden again."
    static QString accessSentence(Section section);

    // A picture of the entry filling `size`, or none when the asset is gone.
    QFuture<std::optional<QImage>> thumbnail(const Entry& entry, const QSize& size);

Q_SIGNALS:
    void entriesChanged(const QList<PhotosAlbums::Entry>& entries);
    void isLoadingChanged(bool isLoading);
    void unavailableChanged(const std::optional<QString>& unavailable);

private:
    QFuture<bool> ensureReadAccess();
    QList<Entry> fetch(Section section, const QDateTime& now);
    static Entry map(const PhotosAsset& asset, bool countdown, const QDateTime& now);
    void setLoading(bool loading);
    void setUnavailable(std::optional<QString> text);
    void setEntries(QList<Entry> entries);

    PhotosBackend& backend_;
    Clock clock_;
    QThreadPool pool_;
    QList<Entry> entries_;
    bool isLoading_ = false;
    std::optional<QString> unavailable_;
};
