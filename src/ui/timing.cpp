/*
 * Builds timings that pair a curve over progress from 0 to 1 with a length in seconds; valueAt
 * reads the curve between its two fixed ends.
 */
#include "ui/timing.h"

#include "ui/spring_curve.h"

#include <QEasingCurve>

#include <algorithm>

Timing Timing::spring(double response, double dampingFraction) {
    const SpringCurve curve(response, dampingFraction);
    const double length = curve.settlingSeconds();
    // Progress is stretched over the settling time: with a length of 0.8, progress 0.5 reads the
    // spring at 0.4 seconds.
    return Timing([curve, length](double progress) { return curve.value(progress * length); }, length);
}

Timing Timing::bezier(QPointF control1, QPointF control2, double seconds) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(control1, control2, QPointF(1, 1));
    return Timing([curve](double progress) { return curve.valueForProgress(progress); }, seconds);
}

Timing Timing::easeInOut(double seconds) { return bezier(QPointF(0.42, 0.0), QPointF(0.58, 1.0), seconds); }

Timing Timing::linear(double seconds) {
    return Timing([](double progress) { return progress; }, seconds);
}

double Timing::valueAt(double progress) const {
    if (progress <= 0) return 0;
    // A spring ends merely close to 1, so this makes it land exactly.
    if (progress >= 1) return 1;
    return curve_(progress);
}
