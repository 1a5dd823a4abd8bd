/*
 * Builds the outline of a camera iris from a rectangle, a blade count and an openness.
 * irisGeometry() turns these into radii and angles, and irisPath() walks round the circle with
 * them, blade by blade.
 */
#include "ui/painting/iris_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kBladeGapDegrees = 2;

QPointF onCircle(QPointF centre, double radius, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return centre + QPointF(radius * std::cos(radians), radius * std::sin(radians));
}

}  // namespace

IrisGeometry irisGeometry(const QRectF& rect, int bladeCount, double openness) {
    const double outer = std::min(rect.width(), rect.height()) / 2;
    // For a 100-point square the outer radius is 50; openness 0.5 then gives an inner radius of
    // 0.625 * 0.42 * 50 = 13.125 and a twist of 33 degrees.
    return IrisGeometry{
        .centre = rect.center(),
        .outerRadius = outer,
        .innerRadius = (openness * 0.75 + 0.25) * 0.42 * outer,
        .twistDegrees = (1 - openness) * 34 + 16,
        .stepDegrees = bladeCount > 0 ? 360.0 / bladeCount : 0,
    };
}

QPainterPath irisPath(const QRectF& rect, int bladeCount, double openness) {
    QPainterPath path;
    if (bladeCount <= 0) return path;
    const IrisGeometry g = irisGeometry(rect, bladeCount, openness);
    const QRectF outerCircle(g.centre.x() - g.outerRadius, g.centre.y() - g.outerRadius, 2 * g.outerRadius,
                             2 * g.outerRadius);
    for (int i = 0; i < bladeCount; ++i) {
        // Six blades have a step of 60 degrees, so the first spans 2 to 58 and the second 62 to
        // 118. The arc keeps a positive length only while the step is above 4 degrees, that is
        // below 90 blades.
        const double a0 = i * g.stepDegrees + kBladeGapDegrees;
        const double a1 = (i + 1) * g.stepDegrees - kBladeGapDegrees;
        path.moveTo(onCircle(g.centre, g.outerRadius, a0));
        // QPainterPath measures arcs counter-clockwise with y up; ours grow
        // towards y down, hence the negated angles.
        path.arcTo(outerCircle, -a0, -(a1 - a0));
        // The arc ended at a1, so the inner edge starts there and runs back to a0; the other order
        // would cross the blade's sides.
        path.lineTo(onCircle(g.centre, g.innerRadius, a1 + g.twistDegrees));
        path.lineTo(onCircle(g.centre, g.innerRadius, a0 + g.twistDegrees));
        path.closeSubpath();
    }
    return path;
}
