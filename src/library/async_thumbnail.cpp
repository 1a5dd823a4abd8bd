/*
 * Shows one file's picture, decoded on the global thread pool and painted by the widget. Being
 * shown, or given another url while visible, starts a load, whose result is kept and announced
 * only if the generation number has not moved since. Hiding moves that number too, so a late
 * result cannot bring back the dropped picture.
 */
#include "library/async_thumbnail.h"

#include "library/picture_loader.h"
#include "library/thumbnail_painting.h"
#include "media/movie_frame_reader.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

constexpr int kPhotoMaxSide = 1024;
constexpr QSize kMovieFrameSize(240, 240);
// The first frame, however far the first decodable frame lies from zero.
constexpr double kAnyTolerance = 1e9;

}  // namespace

AsyncThumbnail::AsyncThumbnail(const QString& url, QWidget* parent) : QWidget(parent), url_(url) {}

QImage AsyncThumbnail::load(const QString& path) {
    QImage picture = PictureLoader::load(path, kPhotoMaxSide);
    if (!picture.isNull()) return picture;
    auto movie = MovieFrameReader::open(path);
    if (!movie) return {};
    return movie->frameAt(0, kMovieFrameSize, kAnyTolerance).value_or(QImage());
}

void AsyncThumbnail::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    // A hidden view only notes the url; showEvent loads it later.
    if (isVisible()) startLoad();
}

void AsyncThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startLoad();
}

void AsyncThumbnail::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    ++generation_;
    image_ = QImage();
}

void AsyncThumbnail::startLoad() {
    const quint64 generation = ++generation_;
    // The old picture stays until the new load ends. The watcher is the
    // view's child, so a load that outlives the view reports to nobody.
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // When a second load starts before the first ends, the first finds a newer number here and
        // is dropped without a signal.
        if (generation != generation_) return;
        image_ = watcher->result();
        update();
        Q_EMIT loaded();
    });
    // Set after connecting, so that a load that ends at once is still reported.
    watcher->setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &AsyncThumbnail::load, url_));
}

void AsyncThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect());
    if (image_.isNull()) {
        painter.fillRect(rect(), ThumbnailPainting::hairline());
        return;
    }
    ThumbnailPainting::drawPicture(painter, rect(), image_, true);
}
