/*
 * Follows a capture from its file to the screen: decoding stills, picking a movie frame, caching
 * the result and showing it in two widgets. Most cache tests swap the real decoder for a loader
 * that counts its calls, which tells a new load from a remembered answer. Loads run in the
 * background, so the first ask returns a null image; a test asks, waits for the changed signal and
 * asks again. A failed load is an answer too, kept until the file changes or its path is
 * forgotten.
 */
#include "capture_files.h"
#include "imaging/codecs/heif_thumbnail_reader.h"
#include "library/picture_loader.h"
#include "library/thumbnail_cache.h"
#include "library/video_thumbnail.h"
#include "support/media/test_media.h"
#include "ui/controls/async_thumbnail.h"
#include "ui/controls/thumbnail.h"
#include "support/quiet_period.h"
#include "support/spin_until.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

bool waitUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
    return spinUntil(condition, std::chrono::milliseconds(milliseconds));
}

QString inHome(const QString& name) { return QDir::homePath() + QLatin1Char('/') + name; }

TEST(PictureLoaderTest, JpegScaledOnLoadAndTurnedUpright) {
    const QString path = inHome(QStringLiteral("Orlune-1.jpg"));
    // Stored landscape with "turn 90° clockwise to show": shown portrait.
    ASSERT_TRUE(TestMedia::writeJpeg(path, TestMedia::picture(QSize(3000, 2000), Qt::red), 6));
    const QImage image = PictureLoader::load(path, 1024);
    // Upright, the picture is 2000x3000. The long side is brought to 1024, and 2000 * 1024 / 3000
    // = 682.67 is cut to 682.
    EXPECT_EQ(image.size(), QSize(682, 1024));
    // A side of 0 sets no bound: the full picture comes back, still turned upright.
    EXPECT_EQ(PictureLoader::load(path, 0).size(), QSize(2000, 3000));
}

TEST(PictureLoaderTest, SmallPicturesAreNeverEnlargedAndBrokenOnesGiveNothing) {
    const QString path = inHome(QStringLiteral("small.png"));
    ASSERT_TRUE(TestMedia::picture(QSize(200, 100), Qt::green).save(path));
    EXPECT_EQ(PictureLoader::load(path, 1024).size(), QSize(200, 100));
    // A file that does not decode and a path with no file end alike, in a null image.
    EXPECT_TRUE(PictureLoader::load(CaptureFiles::make(inHome(QStringLiteral("broken.png"))), 1024).isNull());
    EXPECT_TRUE(PictureLoader::load(inHome(QStringLiteral("missing.jpg")), 1024).isNull());
}

TEST(PictureLoaderTest, HeifFromItsEmbeddedThumbnail) {
    const QString withThumbnail = inHome(QStringLiteral("Orlune-2.heic"));
    const QString without = inHome(QStringLiteral("Orlune-3.heic"));
    ASSERT_TRUE(TestMedia::writeHeif(withThumbnail, TestMedia::picture(QSize(1280, 960), Qt::blue), 320));
    ASSERT_TRUE(TestMedia::writeHeif(without, TestMedia::picture(QSize(1280, 960), Qt::blue), 0));
    EXPECT_TRUE(HeifThumbnailReader::isHeif(withThumbnail));
    // The embedded thumbnail is taken although 320 is well below the 1024 asked for. The file
    // without one has its main picture scaled instead, by 0.8 from 1280x960 to 1024x768.
    EXPECT_EQ(PictureLoader::load(withThumbnail, 1024).size(), QSize(320, 240));
    EXPECT_EQ(PictureLoader::load(without, 1024).size(), QSize(1024, 768));
    const QImage picture = PictureLoader::load(without, 1024);
    // HEIF coding is lossy, so the colour is checked by limits rather than for equality. The limit
    // on red also catches red and blue being swapped.
    const QColor centre = picture.pixelColor(700, 500);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 60);
}

TEST(VideoThumbnailTest, FrameTimes) {
    // Times are listed in the order they are expected back. Up to one second that is the start,
    // then the middle; the longer rows begin further in and fall back to 0.1 and then 0.0. The 1.0
    // row settles which side of the boundary it belongs to.
    const struct {
        double duration;
        QList<double> times;
    } table[] = {
        {0.8, {0.0, 0.4}}, {3.0, {0.5, 0.1, 0.0}}, {1.2, {0.4, 0.1, 0.0}}, {0.0, {0.0, 0.0}}, {1.0, {0.0, 0.5}},
    };
    for (const auto& row : table) {
        const QList<double> times = VideoThumbnail::frameTimes(row.duration);
        // Must stop the test on a mismatch, as the loop below indexes the row by the size of the
        // other list.
        ASSERT_EQ(times.size(), row.times.size()) << row.duration;
        for (qsizetype i = 0; i < times.size(); ++i) EXPECT_DOUBLE_EQ(times[i], row.times[i]) << row.duration;
    }
}

TEST(VideoThumbnailTest, MovieStillBeingWrittenIsReadAgainThreeTimes) {
    const QString path = CaptureFiles::make(inHome(QStringLiteral("Orlune-4.mov")), 0);
    QList<int> waits;
    // The empty file never yields a frame. The wait is passed in as a callback, so the test
    // records three pauses of 350 ms without sleeping through them.
    EXPECT_TRUE(VideoThumbnail::generate(path, 0, [&](int ms) { waits.append(ms); }).isNull());
    EXPECT_EQ(waits, (QList<int>{350, 350, 350}));
}

TEST(VideoThumbnailTest, FrameOfAFinishedMovie) {
    const QString path = inHome(QStringLiteral("Orlune-5.mov"));
    ASSERT_TRUE(TestMedia::writeMovie(path, QSize(320, 240), 45));
    int waits = 0;
    // A readable movie must succeed at the first try: one call of the callback would mean a
    // needless pause. The side of 0 leaves the frame at its own 320x240.
    const QImage frame = VideoThumbnail::generate(path, 0, [&](int) { ++waits; });
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(waits, 0);
}

TEST(VideoThumbnailTest, TrackTransformTurnsTheFrameUpright) {
    const QString path = inHome(QStringLiteral("Orlune-10.mov"));
    ASSERT_TRUE(TestMedia::writeMovie(path, QSize(320, 240), 10, 1));
    // The track is turned by a quarter, so width and height trade places.
    EXPECT_EQ(VideoThumbnail::generate(path, 0, [](int) {}).size(), QSize(240, 320));
}

// A loader the test controls: counts calls and holds each load until released.
struct GatedLoader {
    // Counter and gate are shared pointers because the cache runs its own copy of the loader on
    // another thread; that copy and the test must see the same two objects.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    QSize size{10, 10};

    ThumbnailCache::Loader loader() const {
        // Captures copies, size included, so changing size after loader() was called has no effect
        // on the loader already handed out.
        return [calls = calls, gate = gate, size = size](const QString& path, bool) {
            // Counted before the gate, so a load that is still held already shows in calls.
            ++*calls;
            // Each load uses up one permit. A test that releases too few leaves a load blocked
            // here.
            gate->acquire();
            // Lets a test choose failure by the path alone, as no file is read.
            if (path.contains(QStringLiteral("broken"))) return QImage();
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::red);
            return image;
        };
    }
};

bool waitForChange(ThumbnailCache& cache) {
    // The spy notices only what is emitted from here on. A load that finishes at once is still
    // seen because its report arrives through this thread's event loop, which runs inside wait().
    QSignalSpy changed(&cache, &ThumbnailCache::changed);
    return changed.wait(30000);
}

TEST(ThumbnailCacheTest, OneLoadPerUrlAtATime) {
    GatedLoader gated;
    ThumbnailCache cache(nullptr, ThumbnailCache::kDefaultBudgetBytes, 2, gated.loader());
    const QString url = QStringLiteral("/x/Orlune-1.png");
    EXPECT_TRUE(cache.thumbnail(url, false).isNull());
    EXPECT_TRUE(cache.thumbnail(url, false).isNull());
    EXPECT_TRUE(cache.isLoading(url));
    // More permits than the one load needs: a wrongly started second load would run through and
    // show in the count instead of hanging.
    gated.gate->release(4);
    ASSERT_TRUE(waitForChange(cache));
    EXPECT_EQ(cache.thumbnail(url, false).size(), QSize(10, 10));
    EXPECT_EQ(gated.calls->load(), 1);
}

TEST(ThumbnailCacheTest, FailureIsRememberedUntilForgotten) {
    GatedLoader gated;
    gated.gate->release(100);
    ThumbnailCache cache(nullptr, ThumbnailCache::kDefaultBudgetBytes, 2, gated.loader());
    // No file exists at this path, so nothing about it changes between the asks and the remembered
    // failure stands.
    const QString url = QStringLiteral("/x/Orlune-broken.png");
    cache.thumbnail(url, false);
    ASSERT_TRUE(waitForChange(cache));
    EXPECT_TRUE(cache.isFailed(url));
    EXPECT_TRUE(cache.thumbnail(url, false).isNull());
    EXPECT_FALSE(cache.isLoading(url));
    EXPECT_EQ(gated.calls->load(), 1);

    // Forgetting clears the failure, so the same path is loaded a second time with nothing changed
    // on disk.
    cache.forget(url);
    cache.thumbnail(url, false);
    ASSERT_TRUE(waitForChange(cache));
    EXPECT_EQ(gated.calls->load(), 2);
}

TEST(ThumbnailCacheTest, ForgettingDuringALoadDropsItsStaleResult) {
    GatedLoader gated;
    ThumbnailCache cache(nullptr, ThumbnailCache::kDefaultBudgetBytes, 2, gated.loader());
    const QString url = QStringLiteral("/x/Orlune-6.mov");
    cache.thumbnail(url, true);
    cache.forget(url);
    cache.thumbnail(url, true);
    // Released only after the forget and the second ask, so the first load is certain to finish
    // when its result is no longer wanted.
    gated.gate->release(2);
    QSignalSpy changed(&cache, &ThumbnailCache::changed);
    ASSERT_TRUE(changed.wait(30000));
    // Both loads have now started. The quiet 50 ms that follow give a report from the forgotten
    // one time to turn up.
    ASSERT_TRUE(waitUntil([&] { return gated.calls->load() == 2; }));
    EXPECT_TRUE(nothingHappensWithin(std::chrono::milliseconds(50), [&] { return changed.size() > 1; }))
        << "only the fresh load reports";
    EXPECT_EQ(changed.size(), 1);
    EXPECT_TRUE(cache.contains(url));
}

TEST(ThumbnailCacheTest, LeastRecentlyAskedGoesFirstWhenOverBudget) {
    GatedLoader gated;
    gated.gate->release(100);
    // Format_RGB32 takes 4 bytes a pixel, so a picture costs 400 bytes and the budget of 800 holds
    // two. The third brings the total to 1200 and one has to go.
    const qint64 pictureBytes = 10 * 10 * 4;
    ThumbnailCache cache(nullptr, 2 * pictureBytes, 1, gated.loader());
    // Waiting after each ask keeps the loads in order, so it is known which picture is the oldest.
    const auto loaded = [&](const QString& url) {
        cache.thumbnail(url, false);
        return waitForChange(cache);
    };
    ASSERT_TRUE(loaded(QStringLiteral("a")));
    ASSERT_TRUE(loaded(QStringLiteral("b")));
    cache.thumbnail(QStringLiteral("a"), false);  // a is now the most recent
    ASSERT_TRUE(loaded(QStringLiteral("c")));
    EXPECT_TRUE(cache.contains(QStringLiteral("a")));
    EXPECT_FALSE(cache.contains(QStringLiteral("b")));
    EXPECT_TRUE(cache.contains(QStringLiteral("c")));
    EXPECT_EQ(cache.costBytes(), 2 * pictureBytes);
    EXPECT_TRUE(cache.thumbnail(QStringLiteral("b"), false).isNull()) << "an evicted picture loads again";
    EXPECT_TRUE(cache.isLoading(QStringLiteral("b")));
}

// Small pictures (a movie's, sized to a tile) are bounded by their number
// too: one new recording after another does not pile up under the byte budget.
TEST(ThumbnailCacheTest, AtMostFiveRowsOfFourPicturesStay) {
    GatedLoader gated;
    gated.gate->release(1000);
    ThumbnailCache cache(nullptr, ThumbnailCache::kDefaultBudgetBytes, 1, gated.loader());
    // Five more than may stay, so movie-0 to movie-4 are dropped and movie-4 is the last of them.
    const int asked = ThumbnailCache::kMostPictures + 5;
    for (int i = 0; i < asked; ++i) {
        cache.thumbnail(QStringLiteral("movie-%1").arg(i), true);
        ASSERT_TRUE(waitForChange(cache)) << i;
    }
    int kept = 0;
    for (int i = 0; i < asked; ++i) kept += cache.contains(QStringLiteral("movie-%1").arg(i)) ? 1 : 0;
    EXPECT_EQ(kept, ThumbnailCache::kMostPictures);
    EXPECT_FALSE(cache.contains(QStringLiteral("movie-4"))) << "the oldest go first";
    EXPECT_TRUE(cache.contains(QStringLiteral("movie-%1").arg(asked - 1)));
    // Dropped pictures must leave the running total as well: what remains costs 400 bytes apiece.
    EXPECT_EQ(cache.costBytes(), ThumbnailCache::kMostPictures * 10 * 10 * 4);
}

// Reads a file holding "whole" as a picture and anything else as a broken
// file, counting its calls.
ThumbnailCache::Loader wholeFileLoader(std::shared_ptr<std::atomic<int>> calls) {
    return [calls = std::move(calls)](const QString& path, bool) {
        ++*calls;
        QFile file(path);
        // A missing file and a partly written one both count as broken. The content is read when
        // the load runs, so a later load sees what was written in between.
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != "whole") return QImage();
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
}

// Writes `bytes` over the file, last modified now or `secondsAgo`.
bool writeFile(const QString& path, const QByteArray& bytes, qint64 secondsAgo = 0) {
    QFile file(path);
    // The flush has to come before the time is set: bytes still buffered would be written on close
    // and move the modification time to now.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return secondsAgo == 0 ||
           file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime);
}

// A file fails while it is not whole; whatever happens to it next decides
// whether the cache reads it again.
TEST(ThumbnailCacheTest, AFailedFileIsReadAgainOnceItChanged) {
    enum class Change { none, grows, sameSizeNewTime, appears, vanishes };
    const struct {
        const char* name;
        bool existsAtFirst;
        Change change;
        // Counts the first, failing load too: 1 means the failure was remembered, 2 that the file
        // was read again.
        int loadsAfter;
        bool pictureAfter;
    } table[] = {
        {"unchanged", true, Change::none, 1, false},
        {"finished writing", true, Change::grows, 2, true},
        {"rewritten, same size", true, Change::sameSizeNewTime, 2, false},
        {"missing, then written", false, Change::appears, 2, true},
        {"removed", true, Change::vanishes, 2, false},
    };
    const auto calls = std::make_shared<std::atomic<int>>(0);
    const ThumbnailCache::Loader loader = wholeFileLoader(calls);
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        *calls = 0;
        // A new cache and a file name of its own for each row, so no failure carries over from the
        // row before.
        ThumbnailCache cache(nullptr, ThumbnailCache::kDefaultBudgetBytes, 2, loader);
        const QString url = scratch.filePath(QString::fromLatin1(row.name) + QStringLiteral(".mov"));
        if (row.existsAtFirst) {
            ASSERT_TRUE(writeFile(url, "part"));
        }
        EXPECT_TRUE(cache.thumbnail(url, true).isNull());
        ASSERT_TRUE(waitForChange(cache));
        ASSERT_TRUE(cache.isFailed(url));

        switch (row.change) {
        case Change::none: break;
        case Change::grows:
        case Change::appears: ASSERT_TRUE(writeFile(url, "whole")); break;
        case Change::sameSizeNewTime: {
            // "damn" is four bytes like "part", so the size gives nothing away. The time is then
            // set 60 seconds ahead, which differs from the first write even where file times are
            // coarse. The content is still not "whole", so the second load fails as well.
            ASSERT_TRUE(writeFile(url, "damn"));
            QFile file(url);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
            break;
        }
        // Vanishing counts as a change: the path is tried once more and fails again.
        case Change::vanishes: ASSERT_TRUE(QFile::remove(url)); break;
        }
        const bool loadsAgain = row.loadsAfter > 1;
        // Null in every row: a remembered failure gives nothing, and a changed file has only begun
        // to load.
        EXPECT_TRUE(cache.thumbnail(url, true).isNull());
        EXPECT_EQ(cache.isLoading(url), loadsAgain);
        if (loadsAgain) {
            ASSERT_TRUE(waitForChange(cache));
        }
        EXPECT_EQ(!cache.thumbnail(url, true).isNull(), row.pictureAfter);
        EXPECT_EQ(cache.isFailed(url), !row.pictureAfter);
        // Failing again on the same file is remembered again.
        EXPECT_FALSE(cache.isLoading(url));
        EXPECT_EQ(calls->load(), row.loadsAfter);
    }
}

// Nothing makes a gallery tile paint when a file being copied in is complete,
// so the cache itself looks at a recent file that failed, and tells the views
// once it changed. A file broken long ago is not watched.
TEST(ThumbnailCacheTest, AFailedFileStillBeingWrittenIsWatchedUntilItChanges) {
    const struct {
        const char* name;
        qint64 writtenSecondsAgo;
        bool finishedLater;
        bool toldOfTheChange;
    } table[] = {
        {"finished writing", 0, true, true},
        {"left as it was", 0, false, false},
        {"broken long ago", 60, true, false},
    };
    const ThumbnailCache::Loader loader = wholeFileLoader(std::make_shared<std::atomic<int>>(0));
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        ThumbnailCache cache(nullptr, ThumbnailCache::kDefaultBudgetBytes, 2, loader);
        const QString url = scratch.filePath(QString::fromLatin1(row.name) + QStringLiteral(".mov"));
        ASSERT_TRUE(writeFile(url, "part", row.writtenSecondsAgo));
        EXPECT_TRUE(cache.thumbnail(url, true).isNull());
        ASSERT_TRUE(waitForChange(cache));
        ASSERT_TRUE(cache.isFailed(url));

        // Created after the failure was reported, so that first signal is not taken for news of a
        // change.
        QSignalSpy told(&cache, &ThumbnailCache::changed);
        if (row.finishedLater) {
            // Keeps the age of the first write. In the row broken long ago the file does become
            // whole, yet still bears a time a minute back and no signal is expected.
            ASSERT_TRUE(writeFile(url, "whole", row.writtenSecondsAgo));
        }
        if (!row.toldOfTheChange) {
            // Twice the check interval, so a watch that should not exist would have had time to
            // look and report.
            EXPECT_TRUE(nothingHappensWithin(2 * ThumbnailCache::kSettleCheckInterval, [&] { return !told.isEmpty(); }));
            continue;
        }
        ASSERT_TRUE(told.wait(30000));
        // The signal carries the path, which tells a view which tile to ask for again.
        EXPECT_EQ(told.first().first().toString(), url);
        // Asked again as a view does when told, the finished file is read.
        EXPECT_TRUE(cache.thumbnail(url, true).isNull());
        ASSERT_TRUE(waitForChange(cache));
        EXPECT_FALSE(cache.thumbnail(url, true).isNull());
    }
}

TEST(ThumbnailViewTest, ShowsLoadingThenPictureOrFailure) {
    const QString photo = inHome(QStringLiteral("Orlune-7.png"));
    ASSERT_TRUE(TestMedia::picture(QSize(400, 300), Qt::green).save(photo));
    const QString broken = CaptureFiles::make(inHome(QStringLiteral("Orlune-8.png")));
    // Declared before the two thumbnails, so it is destroyed after them.
    ThumbnailCache cache;
    Thumbnail good(GalleryItem{photo, {}, false, 0}, cache, true);
    Thumbnail bad(GalleryItem{broken, {}, false, 0}, cache, true);
    good.resize(80, 80);
    bad.resize(80, 80);
    EXPECT_EQ(good.showing(), Thumbnail::Showing::loading);
    // grab() makes a widget paint although it is never shown.
    good.grab();
    bad.grab();
    // Both outcomes are awaited in the cache, since the two loads may finish in either order.
    ASSERT_TRUE(waitUntil([&] { return cache.contains(photo) && cache.isFailed(broken); }));
    EXPECT_EQ(good.showing(), Thumbnail::Showing::picture);
    EXPECT_EQ(bad.showing(), Thumbnail::Showing::failure);
    const QImage shown = good.grab().toImage();
    // PNG keeps colours exactly, so equality can be asked for here.
    EXPECT_EQ(shown.pixelColor(60, 60), QColor(Qt::green)) << "the picture fills the frame";
}

TEST(AsyncThumbnailTest, MovieShowsItsFirstFrameAndMissingFileThePlainArea) {
    const QString movie = inHome(QStringLiteral("Orlune-9.mov"));
    ASSERT_TRUE(TestMedia::writeMovie(movie, QSize(640, 480), 10));
    AsyncThumbnail view(&PictureLoader::loadCapture, movie);
    view.resize(100, 100);
    // The spy is in place before show(), so a load set off by showing cannot report unseen.
    QSignalSpy loaded(&view, &AsyncThumbnail::loaded);
    view.show();
    ASSERT_TRUE(loaded.wait(30000));
    // The long side comes back as 240, and 480 * 240 / 640 = 180; the view's own 100x100 does not
    // decide the size.
    EXPECT_EQ(view.image().size(), QSize(240, 180));

    view.setUrl(inHome(QStringLiteral("missing.png")));
    // A missing file reports loaded as well, with a null image that replaces the movie's frame.
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(view.image().isNull());
}

}  // namespace
