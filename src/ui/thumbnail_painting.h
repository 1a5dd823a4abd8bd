#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;

// Drawing shared by the thumbnail views. The colours stand for the visual
// kit's hairline and dim colours until the shared palette is in place.
namespace ThumbnailPainting {

QColor hairline();
QColor dim();

// The picture at its own aspect ratio, centred, either filling `frame`
// (cropped by the painter's clip) or fitting inside it.
void drawPicture(QPainter& painter, const QRect& frame, const QImage& picture, bool fill);

// The failure symbol of a movie ("video.slash") or a photo
// ("photo.badge.exclamationmark"), 16 px, centred.
void drawFailureSymbol(QPainter& painter, const QRect& frame, bool isVideo);

// Three 5 px dots 3 px apart, centred: the busy indicator while loading.
void drawLoadingDots(QPainter& painter, const QRect& frame);

}  // namespace ThumbnailPainting
