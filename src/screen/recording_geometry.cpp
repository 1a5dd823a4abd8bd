/*
 * Turns sizes in points into whole pixels. movieSize pairs the movie's dimensions with a bit rate
 * that does not depend on the scale; regionPixels places a region on the desktop and clips it to
 * its display.
 */
#include "screen/recording_geometry.h"

#include <algorithm>
#include <cmath>

namespace RecordingGeometry {

namespace {

std::int64_t wholePoints(double side) { return side > 0 ? std::int64_t(std::trunc(side)) : 0; }

// Clearing the lowest bit rounds down to even: 101 points at 1.5 give 151.5, then 151, then 150. A
// negative scale counts as 0 and ends at 2.
int evenPixels(std::int64_t points, double scale) {
    const auto pixels = std::int64_t(std::trunc(double(points) * std::max(scale, 0.0)));
    return int(std::max<std::int64_t>(2, pixels & ~std::int64_t(1)));
}

}  // namespace

MovieSize movieSize(QSizeF points, double scale) {
    const std::int64_t width = wholePoints(points.width());
    const std::int64_t height = wholePoints(points.height());
    // 800 × 600 points give 1600 × 1200 / 6 = 320,000.
    const std::int64_t doubledWidth = std::max<std::int64_t>(2, 2 * width);
    const std::int64_t doubledHeight = std::max<std::int64_t>(2, 2 * height);
    return {QSize(evenPixels(width, scale), evenPixels(height, scale)), doubledWidth * doubledHeight / 6};
}

std::optional<QRect> regionPixels(const QRect& display, const QRectF& regionPoints, double scale) {
    const QRectF scaled(regionPoints.x() * scale, regionPoints.y() * scale, regionPoints.width() * scale,
                        regionPoints.height() * scale);
    // Whole pixels, at least one each way, from the display's origin.
    const int left = int(std::floor(scaled.left()));
    // Floor also moves negative origins down: -0.5 becomes -1.
    const int top = int(std::floor(scaled.top()));
    const int width = std::max(1, int(std::trunc(scaled.width())));
    const int height = std::max(1, int(std::trunc(scaled.height())));
    const QRect wanted = QRect(left, top, width, height).translated(display.topLeft());
    const QRect clipped = wanted.intersected(display);
    if (clipped.isEmpty()) return std::nullopt;
    return clipped;
}

}  // namespace RecordingGeometry
