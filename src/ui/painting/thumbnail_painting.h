#pragma once

#include "platform/desktop/color_scheme.h"

#include <QImage>
#include <QRect>

class QPainter;

// Drawing shared by the thumbnail views, in the visual kit's colours for the
// appearance they are drawn in.
namespace ThumbnailPainting {

// The plain area a thumbnail shows behind and before its picture: the
// palette's hairline colour, which stands out from the sheet in either
// appearance.
void drawPlaceholder(QPainter& painter, const QRect& frame, ColorScheme scheme);

// The picture at its own aspect ratio, centred, either filling `frame`
// (cropped by the painter's clip) or fitting inside it.
void drawPicture(QPainter& painter, const QRect& frame, const QImage& picture, bool fill);

// The failure symbol of a movie ("video.slash") or a photo
// ("photo.badge.exclamationmark"), 16 px, centred.
void drawFailureSymbol(QPainter& painter, const QRect& frame, bool isVideo, ColorScheme scheme);

// The busy dots (ThinkingDots) of 5 px, 3 px apart, centred, at a phase of
// their cycle: shown while the picture loads.
void drawBusyDots(QPainter& painter, const QRect& frame, double phase);

}  // namespace ThumbnailPainting
