#pragma once

#include <QRectF>
#include <QSizeF>

class QImage;
class QSize;

// Where a picture goes to cover `frame` at its own proportions: scaled until
// no part of the frame is left bare and centred on it, so whatever sticks out
// on one axis is cut off evenly on both sides by the caller's clip or crop. An
// empty picture or frame gives an empty rectangle at the frame's centre.
QRectF coverRect(const QSizeF& picture, const QRectF& frame);

// `picture` scaled smoothly until it covers `size` at its own proportions and
// cut to `size` about its centre. An empty picture or size gives a null image.
QImage coverCrop(const QImage& picture, const QSize& size);
