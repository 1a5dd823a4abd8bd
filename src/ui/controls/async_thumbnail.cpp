/*
 * Loads a picture on the global thread pool and paints it, or a placeholder while there is none.
 * Showing the view, or changing its file while visible, starts a load; hiding it drops the
 * picture. Each of these raises generation_, and a finished load counts only if its number is
 * still the current one.
 */
#include "ui/controls/async_thumbnail.h"

#include "core/when_ready.h"
#include "ui/painting/palette.h"
#include "ui/painting/thumbnail_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

AsyncThumbnail::AsyncThumbnail(Loader loader, const QString& url, QWidget* parent)
    : QWidget(parent), loader_(std::move(loader)), url_(url) {}

void AsyncThumbnail::setUrl(const QString& url) {
    if (url == url_) return;
    url_ = url;
    // A hidden view just keeps the new path; showEvent() loads it later.
    if (isVisible()) startLoad();
}

void AsyncThumbnail::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void AsyncThumbnail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startLoad();
}

void AsyncThumbnail::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Disowns a load still running, so it cannot put a picture back into a hidden view.
    ++generation_;
    image_ = QImage();
}

void AsyncThumbnail::startLoad() {
    const quint64 generation = ++generation_;
    // The old picture stays until the new load ends. A load that outlives the
    // view reports to nobody; one whose loader gave up leaves no picture.
    whenFinished(QtConcurrent::run(QThreadPool::globalInstance(), loader_, url_), this,
                 [this, generation](const QFuture<QImage>& done) {
                     // With loads 1 and 2 under way, 1 is ignored even if it ends last, and emits
                     // no loaded().
                     if (generation != generation_) return;
                     image_ = done.resultCount() > 0 ? done.result() : QImage();
                     update();
                     Q_EMIT loaded();
                 });
}

void AsyncThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (cornerRadius_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        painter.setRenderHint(QPainter::Antialiasing);
        // The clip rounds the placeholder and the picture alike.
        painter.setClipPath(shape);
    } else {
        painter.setClipRect(rect());
    }
    if (image_.isNull()) {
        ThumbnailPainting::drawPlaceholder(painter, rect(), Palette::colorSchemeOf(this));
        return;
    }
    ThumbnailPainting::drawPicture(painter, rect(), image_, true);
}
