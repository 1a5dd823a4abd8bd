#include "library/thumbnail_cache.h"

#include "core/when_ready.h"
#include "library/picture_loader.h"
#include "library/video_thumbnail.h"
#include "platform/system/main_thread.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

ThumbnailCache::ThumbnailCache(QObject* parent, qint64 budgetBytes, int threads, Loader loader)
    : ThumbnailSource(parent), budgetBytes_(budgetBytes), loader_(loader ? std::move(loader) : Loader(&ThumbnailCache::load)) {
    pool_.setObjectName(QStringLiteral("orlune.library.thumbnails"));
    pool_.setMaxThreadCount(threads > 0 ? threads : std::max(2, QThread::idealThreadCount() / 2));
}

ThumbnailCache::~ThumbnailCache() {
    pool_.clear();
    pool_.waitForDone();
}

QImage ThumbnailCache::load(const QString& path, bool isVideo) {
    if (isVideo) return VideoThumbnail::generate(path, 0, {}, QSize(kPhotoMaxSide, kPhotoMaxSide));
    return PictureLoader::load(path, kPhotoMaxSide);
}

ThumbnailCache::Loader ThumbnailCache::loaderWithMovieSide(int movieMaxSide) {
    const int side = std::clamp(movieMaxSide, 1, kPhotoMaxSide);
    return [side](const QString& path, bool isVideo) {
        if (isVideo) return VideoThumbnail::generate(path, 0, {}, QSize(side, side));
        return PictureLoader::load(path, kPhotoMaxSide);
    };
}

QImage ThumbnailCache::thumbnail(const QString& url, bool isVideo) {
    assertMainThread();
    if (const auto found = pictures_.find(url); found != pictures_.end()) {
        recency_.splice(recency_.begin(), recency_, found->recency);
        return found->image;
    }
    if (inFlight_.contains(url)) return {};
    if (const auto failed = failed_.find(url); failed != failed_.end()) {
        // Only failed files are looked at again, so a grid of good pictures
        // costs no file system call per paint.
        if (stampOf(url) == *failed) return {};
        failed_.erase(failed);
    }
    startLoad(url, isVideo);
    return {};
}

ThumbnailCache::FileStamp ThumbnailCache::stampOf(const QString& path) {
    const QFileInfo file(path);
    if (!file.exists()) return {};
    return {file.size(), file.lastModified()};
}

void ThumbnailCache::startLoad(const QString& url, bool isVideo) {
    const quint64 load = ++loadsStarted_;
    inFlight_.insert(url, load);
    // The file is looked at before it is read: a change while it is read then
    // shows as a change, and the next request tries again.
    auto work = [loader = loader_, url, isVideo] {
        const FileStamp stamp = stampOf(url);
        return Loaded{loader(url, isVideo), stamp};
    };
    // A load that ends after the cache is gone reports to nobody; one whose
    // loader gave up counts as failed.
    whenFinished(QtConcurrent::run(&pool_, std::move(work)), this, [this, url, load](const QFuture<Loaded>& done) {
        finishLoad(url, load, done.resultCount() > 0 ? done.result() : Loaded{});
    });
}

void ThumbnailCache::finishLoad(const QString& url, quint64 load, const Loaded& loaded) {
    // A load the URL was forgotten during is stale: the caller wants a fresh one.
    if (inFlight_.value(url) != load) return;
    inFlight_.remove(url);
    if (loaded.image.isNull()) {
        failed_.insert(url, loaded.stamp);
        watchWhileSettling(url);
    } else {
        insert(url, loaded.image);
    }
    Q_EMIT changed(url);
}

void ThumbnailCache::watchWhileSettling(const QString& url) {
    const auto failed = failed_.constFind(url);
    if (failed == failed_.constEnd() || failed->size < 0) return;
    const qint64 stillFor = failed->modified.msecsTo(QDateTime::currentDateTimeUtc());
    if (stillFor >= std::chrono::milliseconds(kSettlingTime).count()) return;
    QTimer::singleShot(kSettleCheckInterval, this, [this, url] { lookAtFailedFile(url); });
}

void ThumbnailCache::lookAtFailedFile(const QString& url) {
    const auto failed = failed_.constFind(url);
    // Forgotten, loaded again or being loaded: someone else looks after it now.
    if (failed == failed_.constEnd() || inFlight_.contains(url)) return;
    if (stampOf(url) == *failed) {
        watchWhileSettling(url);
        return;
    }
    // The views ask again, and that request reads the changed file.
    Q_EMIT changed(url);
}

void ThumbnailCache::insert(const QString& url, const QImage& image) {
    removeFromCache(url);
    recency_.push_front(url);
    pictures_.insert(url, Cached{image, recency_.begin()});
    costBytes_ += image.sizeInBytes();
    evictBeyondBudget();
}

void ThumbnailCache::evictBeyondBudget() {
    // The newest picture always stays, even when it alone is over budget.
    while ((costBytes_ > budgetBytes_ || qsizetype(recency_.size()) > kMostPictures) && recency_.size() > 1) {
        const QString oldest = recency_.back();
        removeFromCache(oldest);
    }
}

void ThumbnailCache::removeFromCache(const QString& url) {
    assertMainThread();
    const auto found = pictures_.find(url);
    if (found == pictures_.end()) return;
    costBytes_ -= found->image.sizeInBytes();
    recency_.erase(found->recency);
    pictures_.erase(found);
}

void ThumbnailCache::removeFromFailed(const QString& url) {
    assertMainThread();
    failed_.remove(url);
}

void ThumbnailCache::forget(const QString& url) {
    assertMainThread();
    removeFromCache(url);
    removeFromFailed(url);
    inFlight_.remove(url);
    Q_EMIT changed(url);
}
