#pragma once

#include <QRectF>
#include <QSizeF>

// Where a picture goes to fill `frame` at its own proportions: scaled until it
// covers the frame and centred on it, so whatever sticks out on one axis is
// cut off evenly on both sides by the caller's clip or crop. An empty picture
// or frame gives an empty rectangle at the frame's centre.
QRectF aspectFillRect(const QSizeF& picture, const QRectF& frame);
