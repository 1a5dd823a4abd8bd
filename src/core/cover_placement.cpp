#include "core/cover_placement.h"

QRectF coverRect(const QSizeF& picture, const QRectF& frame) {
    if (picture.isEmpty() || frame.isEmpty()) return {frame.center(), QSizeF(0, 0)};
    QRectF placed(QPointF(), picture.scaled(frame.size(), Qt::KeepAspectRatioByExpanding));
    placed.moveCenter(frame.center());
    return placed;
}
