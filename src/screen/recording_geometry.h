#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <optional>

// The sizes and bit rate of a screen recording.
namespace RecordingGeometry {

struct MovieSize {
    QSize pixels;           // of the movie: even, at least 2 by 2
    std::int64_t bitRate;   // average, bits per second
};

// A source of `points` (each side truncated to whole points) on a screen of
// device pixel ratio `scale`. The movie keeps the source's own pixels, so a
// scale-1 screen is not blown up; the bit rate stays that of twice the
// points (width × height / 6 of the doubled size), the bits per point of
// screen the recorder has always spent.
MovieSize movieSize(QSizeF points, double scale);

// The desktop pixels of a region given in points of a display whose pixels
// are `display` at device pixel ratio `scale`, clipped to the display; none
// when nothing of it lies on the display.
std::optional<QRect> regionPixels(const QRect& display, const QRectF& regionPoints, double scale);

}  // namespace RecordingGeometry
