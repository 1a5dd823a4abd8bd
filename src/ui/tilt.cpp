#include "ui/tilt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tilt {

QTransform rotation(double degrees, Axis axis, QSizeF itemSize, double perspective) {
    const double radians = degrees * std::numbers::pi / 180.0;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    const double side = std::max(itemSize.width(), itemSize.height());
    // A point at distance u from the centre line comes u·sin(a) towards the
    // eye; seen from eye distance e its place is scaled by e / (e − u·sin(a)),
    // which in homogeneous form divides by 1 − u·sin(a)/e.
    const double depth = side > 0 && perspective > 0 ? sine * perspective / side : 0.0;
    if (axis == Axis::vertical) return QTransform(cosine, 0, -depth, 0, 1, 0, 0, 0, 1);
    return QTransform(1, 0, 0, 0, cosine, -depth, 0, 0, 1);
}

}  // namespace Tilt
