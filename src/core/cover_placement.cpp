/*
 * Computes cover scaling as a rectangle for drawing or as an image cropped in whole pixels.
 */
#include "core/cover_placement.h"

#include <QImage>

QRectF coverRect(const QSizeF& picture, const QRectF& frame) {
    if (picture.isEmpty() || frame.isEmpty()) return {frame.center(), QSizeF(0, 0)};
    QRectF placed(QPointF(), picture.scaled(frame.size(), Qt::KeepAspectRatioByExpanding));
    placed.moveCenter(frame.center());
    return placed;
}

QImage coverCrop(const QImage& picture, const QSize& size) {
    if (picture.isNull() || size.isEmpty()) return {};
    const QImage scaled = picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // Half the excess goes on each side: 400×300 covering 100×100 scales to 133×100, and the copy
    // starts at x = 16.
    return scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(),
                       size.height());
}
