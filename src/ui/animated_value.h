#pragma once

#include "ui/timing.h"

#include <QObject>
#include <QPointer>

class QVariantAnimation;

// One number a view draws from, moved towards a target along a Timing. The
// length passes through the TimeScale; at a scale of 0 the value lands at
// once, before animateTo() returns. A new target starts from wherever the
// value is, so an interrupted animation carries on smoothly.
class AnimatedValue : public QObject {
    Q_OBJECT

public:
    explicit AnimatedValue(double initial = 0, QObject* parent = nullptr);

    double value() const { return value_; }
    double target() const { return target_; }
    bool isAnimating() const;

    void animateTo(double target, const Timing& timing);
    void setImmediately(double value);

Q_SIGNALS:
    void changed(double value);
    void finished();

private:
    void apply(double value);
    void stopAnimation();

    double value_;
    double target_;
    QPointer<QVariantAnimation> animation_;
};
