/*
 * Checks the wheel of capture modes and the badge that explains computed modes. The geometry tests
 * call static functions with plain numbers. The wheel tests click, drag or set the mode in the
 * state, then compare the state's mode with the drum's position, which counts from time lapse at 0
 * to cinematic at 5. Control runs both ways: a click or swipe writes the mode, and the drum
 * follows the state's mode whoever set it.
 */
#include "camera_ui/bands/simulated_badge.h"
#include "camera_ui/controls/mode_carousel.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "ui/sheets/popover.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// With d as the distance in names from the middle, the offset is d times the step and the angle is
// -16 degrees times d. The scale drops 0.09 per name down to 0.82, and the opacity drops 0.26 per
// name. At d = 2 that is 1 - 0.52 = 0.48, while at 3 the name is cut to 0 instead of 0.22.
TEST(ModeWheelGeometry, NeighboursTurnAwayShrinkAndFadeByTheirDistance) {
    struct Row {
        double d, offset, angle, scale, opacity;
    };
    const double s = 80;
    const Row rows[] = {
        {0, 0, 0, 1.00, 1.00},        {1, s, -16, 0.91, 0.74},      {-1, -s, 16, 0.91, 0.74},
        {2, 2 * s, -32, 0.82, 0.48},  {-2, -2 * s, 32, 0.82, 0.48}, {3, 3 * s, -48, 0.82, 0},
        {-3, -3 * s, 48, 0.82, 0},    {5, 5 * s, -80, 0.82, 0},
    };
    for (const Row& row : rows) {
        const ModeCarousel::ItemGeometry g = ModeCarousel::geometry(row.d, s);
        EXPECT_NEAR(g.offset, row.offset, 1e-9) << row.d;
        EXPECT_NEAR(g.angle, row.angle, 1e-9) << row.d;
        EXPECT_NEAR(g.scale, row.scale, 1e-9) << row.d;
        EXPECT_NEAR(g.opacity, row.opacity, 1e-9) << row.d;
        // z is exactly minus the distance, so the middle name has the highest value and names on
        // both sides fall away equally.
        EXPECT_EQ(g.z, -std::abs(row.d)) << row.d;
    }
    // Half way through a turn the names in between are still drawn.
    EXPECT_GT(ModeCarousel::geometry(2.4, s).opacity, 0);
    // The cut lies just past 2.4: there the opacity is still 1 - 0.624 = 0.376, and at 2.41 it is
    // 0.
    EXPECT_EQ(ModeCarousel::geometry(2.41, s).opacity, 0);

    // The results fit a fifth of the width held between 62 and the given 104: 400 / 5 = 80, while
    // 200 / 5 = 40 is raised to 62 and 800 / 5 = 160 is cut to 104.
    const std::pair<double, double> steps[] = {{200, 62}, {400, 80}, {800, 104}, {2000, 104}};
    for (const auto& [width, step] : steps) EXPECT_EQ(ModeCarousel::step(width, 104), step) << width;
}

// The wheel is 400 points wide, which sets the names 80 apart with the current one at x = 200. The
// state starts in photo mode, position 2, and is declared before the wheel that refers to it.
class ModeWheelTest : public ::testing::Test {
protected:
    ModeWheelTest() {
        wheel.resize(400, ModeCarousel::kHeight);
        wheel.show();
    }

    // Presses in the middle, moves once to half the distance and releases at the full distance.
    // The press needs the left button and the release ends the gesture, so the mode can be checked
    // straight after the call.
    void drag(QPoint by) {
        const QPoint from(200, 25);
        QTest::mousePress(&wheel, Qt::LeftButton, {}, from);
        QTest::mouseMove(&wheel, from + by / 2);
        QTest::mouseRelease(&wheel, Qt::LeftButton, {}, from + by);
    }

    ScopedTimeScale instant{0};
    OrluneState state;
    ModeCarousel wheel{state, 104};
};

TEST_F(ModeWheelTest, ASwipeMovesOneStepWithoutWrappingAndAShortDragIsNoSwipe) {
    struct Case {
        CaptureMode from;
        QPoint drag;
        CaptureMode to;
    };
    // A drag to the left goes to the next mode and one to the right goes back. 300 points move no
    // further than 30 do, 11 points are too few to count, and at either end of the list the mode
    // stays.
    const Case cases[] = {
        {CaptureMode::photo, {-30, 0}, CaptureMode::portrait},
        {CaptureMode::photo, {30, 0}, CaptureMode::sloMo},
        {CaptureMode::photo, {-300, 0}, CaptureMode::portrait},
        {CaptureMode::timeLapse, {30, 0}, CaptureMode::timeLapse},
        {CaptureMode::cinematic, {-30, 0}, CaptureMode::cinematic},
        {CaptureMode::photo, {-11, 0}, CaptureMode::photo},
        // A vertical drag has no leftward movement, so it goes back one mode.
        {CaptureMode::photo, {0, 40}, CaptureMode::sloMo},
    };
    for (const Case& c : cases) {
        // Sets the starting mode afresh, so no case depends on where the one before it ended.
        state.setMode(c.from);
        drag(c.drag);
        EXPECT_EQ(state.mode(), c.to) << toRaw(c.from).toStdString() << " " << c.drag.x() << "," << c.drag.y();
    }
}

TEST_F(ModeWheelTest, AClickOnANameSelectsItAndTheDrumTurnsToWhateverTheModeBecomes) {
    // At 400 points the names stand 80 apart around the middle.
    EXPECT_EQ(wheel.itemAt(QPointF(280, 25)), 3);
    // 280 is one step right of the middle at 200, so with photo at position 2 the click meets
    // position 3, portrait.
    QTest::mouseClick(&wheel, Qt::LeftButton, {}, QPoint(280, 25));
    EXPECT_EQ(state.mode(), CaptureMode::portrait);
    EXPECT_EQ(wheel.drumPosition(), 3);
    // Three away from portrait, time lapse is not drawn and takes no click.
    EXPECT_EQ(wheel.itemAt(wheel.itemBounds(0).center()), std::nullopt);

    state.setMode(CaptureMode::timeLapse);  // a menu, a profile, the menu-bar panel
    EXPECT_EQ(wheel.drumPosition(), 0);
}

TEST_F(ModeWheelTest, TheDrumTurnsWithASpringThroughTheTimeScale) {
    // Overrides the fixture's zero scale, so the turn takes time and the position read right after
    // the change is still short of 5.
    ScopedTimeScale slow(1);
    state.setMode(CaptureMode::cinematic);
    EXPECT_LT(wheel.drumPosition(), 5) << "the drum starts turning, it does not jump";
    // Back to zero in the middle of the running turn: the next change must put the drum straight
    // on 4, not leave it on its way to 5.
    ScopedTimeScale fast(0);
    state.setMode(CaptureMode::video);
    EXPECT_EQ(wheel.drumPosition(), 4);
}

TEST_F(ModeWheelTest, WhileRecordingTheWheelIgnoresClicksAndSwipesButStillFollowsTheMode) {
    // Recording blocks input on the wheel only. The click and both drags leave photo in place, yet
    // a mode set through the state still turns the drum.
    state.setIsRecording(true);
    EXPECT_TRUE(wheel.isBusy());
    QTest::mouseClick(&wheel, Qt::LeftButton, {}, QPoint(280, 25));
    drag({-30, 0});
    drag({30, 0});
    EXPECT_EQ(state.mode(), CaptureMode::photo);
    state.setMode(CaptureMode::video);
    EXPECT_EQ(wheel.drumPosition(), 4);

    state.setIsRecording(false);
    // The wheel answers again once recording ends, and goes one step back from video at 4 to
    // portrait at 3.
    drag({30, 0});
    EXPECT_EQ(state.mode(), CaptureMode::portrait);
}

TEST(SimulatedBadge, ShownOnlyForComputedModesAndItsHoverExplainsWhy) {
    ScopedTimeScale instant(0);
    OrluneState state;
    QWidget strip;
    auto* badge = new SimulatedBadge(state, WindowSession::x11, &strip);
    strip.resize(600, 52);
    strip.show();

    for (const CaptureMode mode : kAllCaptureModes) {
        state.setMode(mode);
        const bool shown = mode == CaptureMode::sloMo || mode == CaptureMode::portrait || mode == CaptureMode::cinematic;
        // A mode without a badge is recognised by an empty size hint, so the badge takes no room
        // in the strip. The reason text must be empty in the same modes.
        EXPECT_EQ(!badge->sizeHint().isEmpty(), shown) << toRaw(mode).toStdString();
        EXPECT_EQ(SimulatedBadge::reason(mode).isEmpty(), !shown) << toRaw(mode).toStdString();
    }
    EXPECT_TRUE(SimulatedBadge::reason(CaptureMode::portrait).startsWith("Linux provides no depth-capture API"));

    state.setMode(CaptureMode::cinematic);
    // No layout places the badge here, so it gets its geometry by hand once the mode has given it
    // a size. The event's positions follow from that: local (5, 5) is (255, 15) in the strip.
    badge->setGeometry(QRect(QPoint(250, 10), badge->sizeHint()));
    QEnterEvent enter(QPointF(5, 5), QPointF(255, 15), badge->mapToGlobal(QPointF(5, 5)));
    // The event is delivered before the call returns, so the popover can be checked without a turn
    // of the loop and without moving the real pointer.
    QApplication::sendEvent(badge, &enter);
    ASSERT_TRUE(badge->showsReason());
    EXPECT_EQ(badge->reasonText(), SimulatedBadge::reason(CaptureMode::cinematic));
    EXPECT_EQ(badge->reasonPopover()->width(), SimulatedBadge::kReasonWidth);
    EXPECT_GE(badge->reasonPopover()->y(), badge->mapToGlobal(QPoint(0, badge->height())).y()) << "below the badge";

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(badge, &leave);
    EXPECT_FALSE(badge->showsReason());

    QApplication::sendEvent(badge, &enter);
    ASSERT_TRUE(badge->showsReason());
    // The reason is up again when the mode changes, with no leave event sent. The badge must take
    // the popover away itself, and announce that once.
    QSignalSpy closed(badge->reasonPopover(), &Popover::closed);
    state.setMode(CaptureMode::photo);
    EXPECT_FALSE(badge->showsReason());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(badge->sizeHint().isEmpty());
}

}  // namespace
