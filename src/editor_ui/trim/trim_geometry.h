#pragma once

#include <QRectF>

#include <optional>

// Where the trim strip's parts lie for one width, height, handle width,
// clip length and range, in the strip's own coordinates. The start handle's
// left edge travels from 0 to the usable width and the end handle's from the
// handle width to the strip's width less it, so a time t lies at
// handleWidth + usable × t ÷ duration. Without a length both handles lie side
// by side at the left end.
struct TrimGeometry {
    static constexpr double kHitMargin = 8;  // a handle catches presses this far around it

    double width = 0;
    double height = 0;
    double handleWidth = 0;
    double usable = 1;  // the width one whole clip spans: width − 2 × handleWidth, at least 1
    double xs = 0;      // the start handle's left edge
    double xe = 0;      // the end handle's left edge
    std::optional<double> playheadX;  // the playhead line's centre; none without a length

    static TrimGeometry of(double width, double height, double handleWidth, double duration, double start,
                           double end, std::optional<double> playhead = std::nullopt);

    QRectF leftShade() const;   // over the part cut away before the start
    QRectF rightShade() const;  // over the part cut away after the end
    QRectF frame() const;       // from the start handle's left edge to the end handle's right edge
    QRectF startHandle() const;
    QRectF endHandle() const;
    // A handle's rectangle grown by kHitMargin on every side.
    QRectF startHitArea() const;
    QRectF endHitArea() const;
};
