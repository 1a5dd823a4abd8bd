/*
 * Runs one number from its present value to a target by letting a QVariantAnimation count progress
 * from 0 to 1 and mapping that through the Timing. Both entry points first stop whatever is
 * running, and each new value goes through apply(), which announces it only if it differs.
 */
#include "ui/animated_value.h"

#include "core/time_scale.h"

#include <QVariantAnimation>

AnimatedValue::AnimatedValue(double initial, QObject* parent) : QObject(parent), value_(initial), target_(initial) {}

bool AnimatedValue::isAnimating() const {
    return animation_ && animation_->state() == QAbstractAnimation::Running;
}

void AnimatedValue::setImmediately(double value) {
    stopAnimation();
    target_ = value;
    apply(value);
}

void AnimatedValue::animateTo(double target, const Timing& timing) {
    stopAnimation();
    target_ = target;
    const int duration = TimeScale::milliseconds(timing.seconds());
    if (duration <= 0) {
        apply(target);
        Q_EMIT finished();
        return;
    }
    // Captured once, so every step blends from the same start: from 10 to 20, an eased 0.5 gives
    // 15.
    const double from = value_;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target, timing](const QVariant& progress) {
        const double eased = timing.valueAt(progress.toDouble());
        apply(from + (target - from) * eased);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, target] {
        // Lands on the exact target, whatever rounding the last blended step left.
        apply(target);
        Q_EMIT finished();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Stopping midway does not emit finished(), since Qt signals that only when an animation reaches
// its end.
void AnimatedValue::stopAnimation() {
    // A stopped animation deletes itself (DeleteWhenStopped).
    if (animation_) animation_->stop();
    animation_ = nullptr;
}

void AnimatedValue::apply(double value) {
    if (value == value_) return;
    value_ = value;
    Q_EMIT changed(value);
}
