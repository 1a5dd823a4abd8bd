/*
 * Lists one section of the photo library for display and makes thumbnails of its entries. A load
 * starts on the main thread, where availability and then read access are settled, fetches and maps
 * the assets on the pool, and returns to the main thread to set the entries. Where the library
 * cannot be opened or access is refused, the list is emptied and a sentence is published in its
 * place. The published fields have no lock, so pool tasks hand back values and leave the fields
 * alone.
 */
#include "library/photos_albums.h"

#include "platform/system/main_thread.h"
#include "platform/system/observable_field.h"

#include <QLoggingCategory>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcAlbums, "com.renholt.tamsel.albums")

const QDateTime PhotosAlbums::kDistantPast = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);

QString PhotosAlbums::toRaw(Section section) {
    switch (section) {
    case Section::recentlyDeleted: return QStringLiteral("Recently Deleted");
    case Section::hidden: return QStringLiteral("Hidden");
    }
    return {};
}

// The inverse of toRaw, matched exactly and with case: "Hidden" gives a section, while "hidden" or
// an empty string gives none.
std::optional<PhotosAlbums::Section> PhotosAlbums::sectionFromRaw(const QString& raw) {
    for (const Section section : kAllSections) {
        if (toRaw(section) == raw) return section;
    }
    return std::nullopt;
}

// An empty clock falls back to the current UTC time, so load can call clock_ without checking it.
PhotosAlbums::PhotosAlbums(PhotosBackend& backend, Clock clock, QObject* parent)
    : QObject(parent),
      backend_(backend),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {
    pool_.setMaxThreadCount(2);
    pool_.setObjectName(QStringLiteral("orlune.photos.albums"));
}

// Pool tasks use `this` and the backend reference, so they must end before the members are
// destroyed.
PhotosAlbums::~PhotosAlbums() { pool_.waitForDone(); }

QFuture<bool> PhotosAlbums::ensureReadAccess() {
    // Only full authorisation counts: an answer of `limited` to either question is treated as a
    // refusal.
    const auto granted = [](PhotosAuthorization answer) { return answer == PhotosAuthorization::authorized; };
    switch (backend_.authorizationStatus(PhotosAccessLevel::readWrite)) {
    case PhotosAuthorization::authorized: return QtFuture::makeReadyFuture(true);
    case PhotosAuthorization::notDetermined:
        // Also asked when adding only was allowed before: that answer was about adding.
        return backend_.requestAuthorization(PhotosAccessLevel::readWrite).then(granted);
    case PhotosAuthorization::denied:
        // Choosing the place again is how the user changes their mind: the
        // sentence shown instead of the list says so.
        return backend_.askAgain(PhotosAccessLevel::readWrite).then(granted);
    case PhotosAuthorization::limited:  // limited access cannot see these places
    case PhotosAuthorization::restricted: break;
    }
    return QtFuture::makeReadyFuture(false);
}

QString PhotosAlbums::accessSentence(Section section) {
    return QStringLiteral("Orlune needs access to your Photos library to show ") + toRaw(section) +
           QStringLiteral(". You can grant it when you choose ") + toRaw(section) + QStringLiteral(" again.");
}

QFuture<void> PhotosAlbums::load(Section section) {
    assertMainThread();
    setLoading(true);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    // The promise finishes last, so whoever waits on the load finds the fields already set.
    const auto unavailable = [this, promise](const QString& sentence) {
        setEntries({});
        setUnavailable(sentence);
        setLoading(false);
        promise->finish();
    };
    // A library that cannot be opened is not a question of access.
    if (const auto available = backend_.availability(); !available) {
        qCWarning(lcAlbums).noquote() << "Listing " + toRaw(section) + " failed: " + available.error().errorDescription();
        unavailable(available.error().errorDescription());
        return done;
    }
    ensureReadAccess().then(this, [this, section, promise, unavailable](bool allowed) {
        if (!allowed) return unavailable(accessSentence(section));
        // Clears the sentence of an earlier refusal before fetching; the previous entries stay
        // until the new ones arrive.
        setUnavailable(std::nullopt);
        // Read once and passed by value, so all entries of one load count their days from the same
        // moment and the worker never calls clock_.
        const QDateTime now = clock_();
        QtConcurrent::run(&pool_, [this, section, now] { return fetch(section, now); })
            .then(this, [this, promise](const QList<Entry>& entries) {
                setEntries(entries);
                setLoading(false);
                promise->finish();
            });
    });
    return done;
}

QList<PhotosAlbums::Entry> PhotosAlbums::fetch(Section section, const QDateTime& now) {
    const bool countdown = section == Section::recentlyDeleted;
    const auto assets = backend_.assets(countdown ? PhotosScope::recentlyDeleted : PhotosScope::hidden);
    if (!assets) {
        qCWarning(lcAlbums).noquote() << "Listing " + toRaw(section) + " failed: " + assets.error().errorDescription();
        // A failed fetch looks like an empty section to load: no sentence is published, and only
        // the log tells the two apart.
        return {};
    }
    QList<Entry> entries;
    entries.reserve(static_cast<qsizetype>(assets->size()));
    for (const PhotosAsset& asset : *assets) entries.append(map(asset, countdown, now));
    return entries;
}

PhotosAlbums::Entry PhotosAlbums::map(const PhotosAsset& asset, bool countdown, const QDateTime& now) {
    Entry entry;
    entry.id = asset.id;
    entry.created = asset.created.value_or(kDistantPast);
    entry.isVideo = asset.mediaType == PhotosMediaType::video;
    // The library keeps a deleted asset for 30 days from its deletion, so the
    // countdown runs from then, not from when the picture was taken.
    if (countdown && asset.deletedAt) {
        // Only full days count: 5 days and 23 hours are 514800 seconds, which divide to 5 and
        // leave 25 days. A deletion time later than `now` counts as 0 days and leaves 30; after 40
        // days the result stays at 0.
        const qint64 wholeDays = std::max<qint64>(0, asset.deletedAt->secsTo(now) / 86400);
        entry.daysRemaining = static_cast<int>(std::max<qint64>(0, kKeptDays - wholeDays));
    }
    return entry;
}

QFuture<std::optional<QImage>> PhotosAlbums::thumbnail(const Entry& entry, const QSize& size) {
    assertMainThread();
    // The id and size are copied because the caller's entry may be gone before the task runs. The
    // future finishes on a pool thread, so a continuation that touches main-thread objects needs a
    // context object.
    return QtConcurrent::run(&pool_, [this, id = entry.id, size] { return backend_.thumbnail(id, size); });
}

void PhotosAlbums::setLoading(bool loading) { setField(this, isLoading_, loading, &PhotosAlbums::isLoadingChanged); }

void PhotosAlbums::setUnavailable(std::optional<QString> text) {
    setField(this, unavailable_, std::move(text), &PhotosAlbums::unavailableChanged);
}

void PhotosAlbums::setEntries(QList<Entry> entries) {
    setField(this, entries_, std::move(entries), &PhotosAlbums::entriesChanged);
}
