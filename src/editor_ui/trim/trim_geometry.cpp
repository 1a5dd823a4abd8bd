/*
 * Maps clip times to x positions in of(); the rectangle methods then only read the fields it
 * filled.
 */
#include "editor_ui/trim/trim_geometry.h"

#include <algorithm>

namespace {

// Times outside the clip land on its nearer end, and a zero duration gives 0 instead of a division
// by zero.
double fraction(double time, double duration) {
    if (!(duration > 0)) return 0;
    return std::clamp(time / duration, 0.0, 1.0);
}

QRectF grown(const QRectF& rect) {
    const double m = TrimGeometry::kHitMargin;
    return rect.adjusted(-m, -m, m, m);
}

}  // namespace

TrimGeometry TrimGeometry::of(double width, double height, double handleWidth, double duration, double start,
                              double end, std::optional<double> playhead) {
    TrimGeometry g;
    g.width = width;
    g.height = height;
    g.handleWidth = handleWidth;
    g.usable = std::max(width - 2 * handleWidth, 1.0);
    // With width 228, handles of 14 and 2 s to 8 s of a 10 s clip, usable is 200, xs is 40 and xe
    // is 174.
    g.xs = g.usable * fraction(start, duration);
    g.xe = handleWidth + g.usable * fraction(end, duration);
    if (playhead && duration > 0) g.playheadX = handleWidth + g.usable * fraction(*playhead, duration);
    return g;
}

QRectF TrimGeometry::leftShade() const { return {0, 0, xs, height}; }

QRectF TrimGeometry::rightShade() const {
    const double shade = std::max(0.0, width - xe - handleWidth);
    return {width - shade, 0, shade, height};
}

QRectF TrimGeometry::frame() const {
    // Equal times already give two handle widths; the lower bound matters only when the end lies
    // before the start.
    return {xs, 0, std::max(xe - xs + handleWidth, 2 * handleWidth), height};
}

QRectF TrimGeometry::startHandle() const { return {xs, 0, handleWidth, height}; }

QRectF TrimGeometry::endHandle() const { return {xe, 0, handleWidth, height}; }

QRectF TrimGeometry::startHitArea() const { return grown(startHandle()); }

QRectF TrimGeometry::endHitArea() const { return grown(endHandle()); }
