#include "ui/spring_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRestTolerance = 0.001;
constexpr double kLongestSettling = 10.0;

}  // namespace

SpringCurve::SpringCurve(double response, double dampingFraction)
    : response_(std::max(response, 1e-3)),
      damping_(std::max(dampingFraction, 0.0)),
      omega_(2.0 * std::numbers::pi / response_),
      settling_(0) {
    // Walk forward and remember the last moment the spring was still visibly
    // away from its target; an undamped spring never settles and is capped.
    const double step = response_ / 200.0;
    double lastAway = 0;
    for (double t = 0; t <= kLongestSettling; t += step) {
        if (std::abs(1.0 - value(t)) > kRestTolerance) lastAway = t;
        else if (damping_ > 0 && t - lastAway > response_ * 2) break;
    }
    settling_ = std::min(lastAway + step, kLongestSettling);
}

double SpringCurve::value(double t) const {
    if (t <= 0) return 0;
    const double zeta = damping_;
    const double w = omega_;
    if (zeta < 1.0) {
        const double wd = w * std::sqrt(1.0 - zeta * zeta);
        const double envelope = std::exp(-zeta * w * t);
        return 1.0 - envelope * (std::cos(wd * t) + (zeta * w / wd) * std::sin(wd * t));
    }
    if (zeta == 1.0) return 1.0 - std::exp(-w * t) * (1.0 + w * t);
    // Overdamped: two real decay rates.
    const double root = w * std::sqrt(zeta * zeta - 1.0);
    const double r1 = -zeta * w + root;
    const double r2 = -zeta * w - root;
    const double c2 = r1 / (r2 - r1);  // from x(0) = 0, x'(0) = 0 for 1 - x
    const double c1 = -1.0 - c2;
    return 1.0 + c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}
