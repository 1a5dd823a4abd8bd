#pragma once

#include <QPointF>

#include <functional>

// How an animation moves: an easing from progress 0…1 to a value that starts
// at 0 and ends at 1 (a spring may pass beyond 1 on the way), and how long it
// lasts in real time before the time scale is applied.
class Timing {
public:
    // A damped spring by response and damping fraction; it lasts until it
    // settles.
    static Timing spring(double response, double dampingFraction);
    // A cubic timing curve through (0,0), the two control points and (1,1).
    static Timing bezier(QPointF control1, QPointF control2, double seconds);
    static Timing easeInOut(double seconds);
    static Timing linear(double seconds);

    double seconds() const { return seconds_; }

    // The eased value at a progress; exactly 0 at 0 and 1 at 1.
    double valueAt(double progress) const;

private:
    Timing(std::function<double(double)> curve, double seconds) : curve_(std::move(curve)), seconds_(seconds) {}

    std::function<double(double)> curve_;
    double seconds_;
};
