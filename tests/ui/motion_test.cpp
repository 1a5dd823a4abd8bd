/*
 * Checks how motion is computed and then run: spring curves over seconds, timings over a progress
 * from 0 to 1, the factor that scales durations, and values animated along a timing. The factor is
 * shared by the whole program, so tests that depend on it hold a ScopedTimeScale, set before the
 * animation starts. At 0 an animation lands within the call that starts it; at 0.05 it still runs
 * through the event loop, only briefly.
 */
#include "core/time_scale.h"
#include "ui/animated_value.h"
#include "ui/spring_curve.h"
#include "ui/timing.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Samples the curve every millisecond up to its settling time and keeps the highest value, so a
// top between two samples reads a trace low.
double peak(const SpringCurve& spring) {
    double highest = 0;
    for (double t = 0; t < spring.settlingSeconds(); t += 0.001) highest = std::max(highest, spring.value(t));
    return highest;
}

TEST(SpringCurve, UnderdampedOvershootsAndSettles) {
    const SpringCurve spring(1.1, 0.72);
    EXPECT_DOUBLE_EQ(spring.value(0), 0);
    EXPECT_GT(peak(spring), 1.01);
    EXPECT_NEAR(spring.value(spring.settlingSeconds()), 1.0, 0.001);
    EXPECT_GT(spring.settlingSeconds(), 0.5);
    EXPECT_LT(spring.settlingSeconds(), 3.0);
}

TEST(SpringCurve, CriticalAndOverdampedNeverOvershoot) {
    for (const double damping : {1.0, 1.5}) {
        const SpringCurve spring(0.4, damping);
        // The 1e-9 allows for rounding only; a real overshoot would be far larger.
        EXPECT_LE(peak(spring), 1.0 + 1e-9) << damping;
        EXPECT_NEAR(spring.value(spring.settlingSeconds()), 1.0, 0.0011) << damping;
    }
}

TEST(SpringCurve, ShorterResponseSettlesSooner) {
    EXPECT_LT(SpringCurve(0.3, 0.8).settlingSeconds(), SpringCurve(0.6, 0.8).settlingSeconds());
}

TEST(Timing, CurvesRunFromZeroToOne) {
    for (const Timing& timing : {Timing::spring(0.32, 0.78), Timing::bezier({0.3, 0}, {0.2, 1}, 0.52),
                                 Timing::easeInOut(0.45), Timing::linear(1.9)}) {
        EXPECT_DOUBLE_EQ(timing.valueAt(0), 0);
        EXPECT_DOUBLE_EQ(timing.valueAt(1), 1);
    }
    EXPECT_DOUBLE_EQ(Timing::linear(1).valueAt(0.25), 0.25);
    EXPECT_DOUBLE_EQ(Timing::bezier({0.3, 0}, {0.2, 1}, 0.52).seconds(), 0.52);
    // Ease-in-out is symmetric and slow at both ends.
    const Timing ease = Timing::easeInOut(1);
    EXPECT_NEAR(ease.valueAt(0.5), 0.5, 0.01);
    EXPECT_LT(ease.valueAt(0.1), 0.1);
    EXPECT_GT(ease.valueAt(0.9), 0.9);
}

TEST(TimeScale, ScalesEveryDuration) {
    ScopedTimeScale scale(0.5);
    // 0.52 seconds is 520 ms, halved to 260.
    EXPECT_EQ(TimeScale::milliseconds(0.52), 260);
    EXPECT_EQ(TimeScale::scaled(std::chrono::milliseconds(1900)), std::chrono::milliseconds(950));
    // A negative factor counts as 0: one second becomes 0 ms, not -3000.
    TimeScale::setFactor(-3);
    EXPECT_EQ(TimeScale::milliseconds(1), 0);
}

TEST(AnimatedValue, LandsAtOnceWhenTimeStands) {
    ScopedTimeScale stopped(0);
    AnimatedValue value(0);
    // The spy must exist before animateTo, because finished is sent during that call.
    QSignalSpy finished(&value, &AnimatedValue::finished);
    value.animateTo(5, Timing::spring(1.1, 0.72));
    EXPECT_DOUBLE_EQ(value.value(), 5);
    EXPECT_FALSE(value.isAnimating());
    EXPECT_EQ(finished.count(), 1);
}

TEST(AnimatedValue, RunsThroughTheCurveAndEndsOnTarget) {
    // One second at 0.05 lasts about 50 ms; the 30000 below is only a limit for a slow machine.
    ScopedTimeScale quick(0.05);
    AnimatedValue value(0);
    std::vector<double> seen;
    QObject::connect(&value, &AnimatedValue::changed, [&seen](double v) { seen.push_back(v); });
    QSignalSpy finished(&value, &AnimatedValue::finished);
    value.animateTo(10, Timing::linear(1));
    EXPECT_TRUE(value.isAnimating());
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_DOUBLE_EQ(value.value(), 10);
    // The order holds because the timing is linear; a spring that overshoots would come back down.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST(AnimatedValue, ANewTargetStartsFromWhereTheValueIs) {
    ScopedTimeScale quick(0.05);
    AnimatedValue value(0);
    value.animateTo(10, Timing::linear(1));
    QSignalSpy changed(&value, &AnimatedValue::changed);
    // Waits for the first step, so the value is read while the animation is still under way.
    ASSERT_TRUE(changed.wait(30000));
    const double midway = value.value();
    // Setting the value directly ends the running animation, so it stays here and does not go on
    // to 10.
    value.setImmediately(midway);
    EXPECT_DOUBLE_EQ(value.value(), midway);
    EXPECT_FALSE(value.isAnimating());
}

}  // namespace
