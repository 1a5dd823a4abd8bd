/*
 * Shows one gallery item as a picture, a failure symbol or loading dots, depending on what the
 * cache reports for its url. A change signal for that url and a new item both refresh the
 * accessible name and schedule a repaint, which keeps the two in step.
 */
#include "ui/thumbnail.h"

#include "core/thumbnail_source.h"
#include "ui/thumbnail_painting.h"

#include <QPainter>

Thumbnail::Thumbnail(const GalleryItem& item, ThumbnailSource& cache, bool fill, QWidget* parent)
    : QWidget(parent), item_(item), cache_(&cache), fill_(fill) {
    updateAccessibleName();
    connect(&cache, &ThumbnailSource::changed, this, [this](const QString& url) {
        // Compares with the item held when the signal arrives, so setItem can swap items without
        // reconnecting.
        if (url != item_.url) return;
        updateAccessibleName();
        update();
    });
}

void Thumbnail::setItem(const GalleryItem& item) {
    if (item == item_) return;
    item_ = item;
    updateAccessibleName();
    update();
}

Thumbnail::Showing Thumbnail::showing() const {
    if (!cache_) return Showing::loading;
    // A held picture takes precedence over a recorded failure, the same order paintEvent follows.
    if (cache_->contains(item_.url)) return Showing::picture;
    return cache_->isFailed(item_.url) ? Showing::failure : Showing::loading;
}

void Thumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect frame = rect();
    painter.setClipRect(frame);
    painter.fillRect(frame, ThumbnailPainting::hairline());
    if (!cache_) return;
    const QImage picture = cache_->thumbnail(item_.url, item_.isVideo);
    if (!picture.isNull()) {
        ThumbnailPainting::drawPicture(painter, frame, picture, fill_);
    } else if (cache_->isFailed(item_.url)) {
        ThumbnailPainting::drawFailureSymbol(painter, frame, item_.isVideo);
    } else {
        ThumbnailPainting::drawLoadingDots(painter, frame);
    }
}

void Thumbnail::updateAccessibleName() {
    setAccessibleName(showing() == Showing::loading ? tr("Loading your captures") : QString());
}
