#pragma once

#include "core/thumbnail_source.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <list>


// The app-wide cache of capture thumbnails. Lives on the main thread; asking
// never waits: a missing picture is loaded on a small pool of worker threads
// and `changed` tells the views when it is there. The cache is bounded in
// bytes and in pictures and lets the least recently asked pictures go first; a picture that
// went is loaded again when next asked for. A file that failed is not tried
// again until a caller forgets it or the file changes (its size or its
// modification time): a movie asked for while it was still being written
// gets its picture once it is finished. Such a file is looked at every
// kSettleCheckInterval while it was written to within kSettlingTime, and
// `changed` tells the views when it has changed, so that they ask again even
// when nothing else makes them paint.
class ThumbnailCache final : public ThumbnailSource {
    Q_OBJECT

public:
    // Produces the picture of a file, or a null image; runs on a worker thread.
    using Loader = std::function<QImage(const QString& path, bool isVideo)>;

    // Photos and movies alike are kept at most this large on their longer
    // side: no tile of the gallery is drawn larger.
    static constexpr int kPhotoMaxSide = 1024;
    // Room for what a gallery window shows and a row either side: a full
    // screen holds three rows of four tiles, so five rows of 16:9 pictures at
    // the largest (about 47 MB).
    static constexpr qint64 kDefaultBudgetBytes = 5LL * 4 * kPhotoMaxSide * (kPhotoMaxSide * 9 / 16) * 4;
    // The same five rows of four counted in pictures: movie pictures are
    // smaller than the byte budget assumes, and without this every new
    // recording's picture stayed until some fifty had piled up.
    static constexpr qsizetype kMostPictures = 5 * 4;
    // A file that failed and was written to this recently may still be
    // growing (a copy, a recording from elsewhere); it is watched until it
    // has been still this long.
    static constexpr std::chrono::seconds kSettlingTime{10};
    static constexpr std::chrono::milliseconds kSettleCheckInterval{1000};

    // `loader` defaults to `load`; `threads` 0 means half the cores (at least 2).
    explicit ThumbnailCache(QObject* parent = nullptr, qint64 budgetBytes = kDefaultBudgetBytes, int threads = 0,
                            Loader loader = {});
    ~ThumbnailCache() override;

    // The cached picture of `url`, or a null image after starting its load
    // (at most one per URL at a time; none for a URL that failed, unless its
    // file changed since).
    QImage thumbnail(const QString& url, bool isVideo) override;

    bool contains(const QString& url) const override { return pictures_.contains(url); }
    bool isFailed(const QString& url) const override { return failed_.contains(url); }
    bool isLoading(const QString& url) const { return inFlight_.contains(url); }
    qint64 costBytes() const { return costBytes_; }

    // Takes the URL out of the cache and out of the failed set, so the next
    // request loads the file again (a movie asked for while still written).
    void forget(const QString& url);
    void removeFromCache(const QString& url);
    void removeFromFailed(const QString& url);

    // The default loader: a movie frame or a photo, at most 1024 px on its
    // longer side, upright.
    static QImage load(const QString& path, bool isVideo);
    // The same with movie frames at most `movieMaxSide` on their longer side.
    // A movie's picture is drawn no larger than a tile of the grid (the
    // gallery's large card plays the movie itself), so sizing it to the
    // largest tile keeps each new recording's picture small.
    static Loader loaderWithMovieSide(int movieMaxSide);

private:
    // What a file looked like when a load began; a missing file has size -1.
    struct FileStamp {
        qint64 size = -1;
        QDateTime modified;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct Loaded {
        QImage image;
        FileStamp stamp;
    };
    static FileStamp stampOf(const QString& path);

    struct Cached {
        QImage image;
        std::list<QString>::iterator recency;
    };

    void startLoad(const QString& url, bool isVideo);
    void finishLoad(const QString& url, quint64 load, const Loaded& loaded);
    // Looks at a failed file again after kSettleCheckInterval while it is
    // recent; see the class comment.
    void watchWhileSettling(const QString& url);
    void lookAtFailedFile(const QString& url);
    void insert(const QString& url, const QImage& image);
    void evictBeyondBudget();

    qint64 budgetBytes_;
    Loader loader_;
    QThreadPool pool_;
    QHash<QString, Cached> pictures_;
    std::list<QString> recency_;  // most recently asked first
    qint64 costBytes_ = 0;
    QHash<QString, FileStamp> failed_;  // URL → its file as the failed load found it
    QHash<QString, quint64> inFlight_;  // URL → number of its running load
    quint64 loadsStarted_ = 0;
};
