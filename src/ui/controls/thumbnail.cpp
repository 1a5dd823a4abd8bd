/*
 * Draws one gallery item from a picture source and repaints as that source reports changes. Each
 * paint asks the source for the picture, then draws it, the busy dots or the failure symbol over a
 * placeholder. The dots' cycle is started and stopped from painting, and its ticks in turn ask for
 * the next paint. The accessible name is set when the item or the source changes, not while
 * painting.
 */
#include "ui/controls/thumbnail.h"

#include "core/thumbnail_source.h"
#include "ui/painting/palette.h"
#include "ui/controls/thinking_dots.h"
#include "ui/painting/thumbnail_painting.h"

#include <QPainter>
#include <QVariantAnimation>

Thumbnail::Thumbnail(const GalleryItem& item, ThumbnailSource& cache, bool fill, QWidget* parent)
    : QWidget(parent), item_(item), cache_(&cache), fill_(fill), busyCycle_(new QVariantAnimation(this)) {
    updateAccessibleName();
    connect(busyCycle_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // The source signals for whichever file changed, so the view skips those that are not its own.
    connect(&cache, &ThumbnailSource::changed, this, [this](const QString& url) {
        if (url != item_.url) return;
        updateAccessibleName();
        update();
    });
}

void Thumbnail::setItem(const GalleryItem& item) {
    if (item == item_) return;
    // The scaled copy needs no clearing here: a different picture has another cache key, which
    // paintEvent compares.
    item_ = item;
    updateAccessibleName();
    update();
}

Thumbnail::Showing Thumbnail::showing() const {
    if (!cache_) return Showing::loading;
    if (cache_->contains(item_.url)) return Showing::picture;
    return cache_->isFailed(item_.url) ? Showing::failure : Showing::loading;
}

void Thumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    painter.setClipRect(frame);
    const ColorScheme scheme = Palette::colorSchemeOf(this);
    ThumbnailPainting::drawPlaceholder(painter, frame, scheme);
    // Without its cache the view stays a plain area.
    const QImage picture = cache_ ? cache_->thumbnail(item_.url, item_.isVideo) : QImage();
    const bool loading = cache_ && picture.isNull() && !cache_->isFailed(item_.url);
    if (!loading) busyCycle_->stop();
    if (!picture.isNull()) {
        // The picture scaled to the view is kept until the picture, the
        // view's size or its pixel ratio change: scaling a large picture
        // smoothly on every paint would cost more than the rest of the paint.
        const double ratio = devicePixelRatioF();
        if (scaled_.isNull() || scaledFrom_ != picture.cacheKey() || scaledFor_ != frame.size() ||
            scaled_.devicePixelRatio() != ratio) {
            // Sized in device pixels: a 120 by 80 view at ratio 1.5 gets a 180 by 120 canvas,
            // still drawn on in view coordinates.
            QImage canvas((QSizeF(frame.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            canvas.setDevicePixelRatio(ratio);
            canvas.fill(Qt::transparent);
            QPainter scaler(&canvas);
            ThumbnailPainting::drawPicture(scaler, QRect(QPoint(0, 0), frame.size()), picture, fill_);
            scaler.end();
            scaled_ = canvas;
            scaledFrom_ = picture.cacheKey();
            scaledFor_ = frame.size();
        }
        painter.drawImage(frame.topLeft(), scaled_);
    } else if (loading) {
        // The cycle's own ticks bring control back here, so it is started only when it is not
        // already running.
        if (isVisible() && busyCycle_->state() != QAbstractAnimation::Running) ThinkingDots::startCycle(*busyCycle_);
        ThumbnailPainting::drawBusyDots(painter, frame, busyCycle_->currentValue().toDouble());
    } else if (cache_) {
        ThumbnailPainting::drawFailureSymbol(painter, frame, item_.isVideo, scheme);
    }
}

void Thumbnail::hideEvent(QHideEvent* event) {
    // A hidden view gets no paint that could stop the cycle; the next paint while loading starts
    // it again.
    busyCycle_->stop();
    QWidget::hideEvent(event);
}

void Thumbnail::updateAccessibleName() {
    setAccessibleName(showing() == Showing::loading ? tr("Loading your captures") : QString());
}
