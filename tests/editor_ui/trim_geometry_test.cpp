/*
 * Checks the arithmetic of the trim strip without a widget: TrimGeometry turns times into handle,
 * shade and playhead positions, and TrimDrag turns pointer movements into new times. Both work on
 * the usable width, the strip less its two handles, so the same scale applies in both directions.
 * A drag is fed the total movement since the press and remembers where it began until ended() is
 * called. The expected numbers cover clips without a length, strips too narrow for their handles
 * and times past either limit.
 */
#include "editor_ui/trim/trim_drag.h"
#include "editor_ui/trim/trim_geometry.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// With two handles of 14 this leaves 400 - 28 = 372 usable, the number the drag tests pass in
// directly.
constexpr double kW = 400;
constexpr double kH = 52;
constexpr double kHandle = 14;

// The start handle's left edge is start / duration * 372 and the end handle's is one handle
// further right. For 2.5 and 7.5 of 10 s that gives 93 and 14 + 279 = 293. The frame runs from 93
// to the end handle's far edge, 307, so it is 214 wide, and 400 - 307 = 93 is shaded on the right.
TEST(TrimGeometry, PlacesHandlesShadesAndFrameFromTheTimes) {
    struct Case {
        double start, end;
        double xs, xe, leftShade, rightShade, frameWidth;
    };
    const std::vector<Case> cases{
        {0, 10, 0, 386, 0, 0, 400},
        {2.5, 7.5, 93, 293, 93, 93, 214},
        // Times beyond the clip are held at its ends.
        {-3, 14, 0, 386, 0, 0, 400},
        // Equal times: the handles side by side, the frame two handles wide.
        {5, 5, 186, 200, 186, 186, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ", " << c.end);
        const TrimGeometry g = TrimGeometry::of(kW, kH, kHandle, 10, c.start, c.end);
        EXPECT_DOUBLE_EQ(g.usable, 372);
        EXPECT_DOUBLE_EQ(g.xs, c.xs);
        EXPECT_DOUBLE_EQ(g.xe, c.xe);
        EXPECT_EQ(g.leftShade(), QRectF(0, 0, c.leftShade, kH));
        EXPECT_EQ(g.rightShade(), QRectF(kW - c.rightShade, 0, c.rightShade, kH));
        EXPECT_EQ(g.frame(), QRectF(c.xs, 0, c.frameWidth, kH));
        EXPECT_EQ(g.startHandle(), QRectF(c.xs, 0, kHandle, kH));
        EXPECT_EQ(g.endHandle(), QRectF(c.xe, 0, kHandle, kH));
        // The area that takes a press is 8 larger than the handle on every side, so it reaches
        // outside the strip.
        EXPECT_EQ(g.startHitArea(), QRectF(c.xs - 8, -8, kHandle + 16, kH + 16));
        EXPECT_EQ(g.endHitArea(), QRectF(c.xe - 8, -8, kHandle + 16, kH + 16));
    }
}

// The track starts after the first handle, at 14: 5 of 10 s stands at 14 + 186 = 200. Without a
// duration there is no position to compute and so no playhead.
TEST(TrimGeometry, PlayheadStandsOnTheTrackHeldToItsEnds) {
    struct Case {
        double duration;
        std::optional<double> playhead;
        std::optional<double> x;
    };
    const std::vector<Case> cases{
        {10, 12, 386},
        {10, 5, 200},
        {10, -1, 14},
        {10, std::nullopt, std::nullopt},
        {0, 3, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << c.playhead.value_or(-99));
        EXPECT_EQ(TrimGeometry::of(kW, kH, kHandle, c.duration, 0, c.duration, c.playhead).playheadX, c.x);
    }
}

TEST(TrimGeometry, WithoutALengthBothHandlesLieAtTheLeftEnd) {
    const TrimGeometry g = TrimGeometry::of(kW, kH, kHandle, 0, 2, 8);
    EXPECT_DOUBLE_EQ(g.xs, 0);
    EXPECT_DOUBLE_EQ(g.xe, 14);
    EXPECT_EQ(g.rightShade(), QRectF(28, 0, 372, kH));
    EXPECT_FALSE(g.playheadX);
}

// The width is held at 1 or more, so the scale never becomes zero or negative. With 5 of 10 s on a
// width of 1 the start lies at 0.5, and the end at 14 + 1 = 15. The right shade would turn
// negative below 29 and is held at zero.
TEST(TrimGeometry, ANarrowStripKeepsAUsableWidthOfOne) {
    for (const double width : {29.0, 28.0, 10.0, 0.0}) {
        SCOPED_TRACE(width);
        const TrimGeometry g = TrimGeometry::of(width, kH, kHandle, 10, 5, 10);
        EXPECT_DOUBLE_EQ(g.usable, 1);
        EXPECT_DOUBLE_EQ(g.xs, 0.5);
        EXPECT_DOUBLE_EQ(g.xe, 15);
        EXPECT_DOUBLE_EQ(g.rightShade().width(), std::max(0.0, width - 29));
    }
}

// One drag from the press: each step the pointer's whole movement so far.
struct DragCase {
    const char* name;
    TrimDrag::Handle handle;
    double duration, start, end;
    std::vector<double> steps;  // horizontal movements from the press
    std::optional<double> last;  // the time written at the last step; none: nothing written at all
};

// A movement of 186 on 372 is half of 10 s. The limits are the clip's ends and a span of 0.2 s to
// the other handle: with the end at 6 the start stops at 5.8. The span is applied last, so on a
// clip of 0.15 s the start goes to 0.15 - 0.2 = -0.05.
TEST(TrimDrag, MovesTheTimeByTheWholeMovementThenClamps) {
    using H = TrimDrag::Handle;
    const std::vector<DragCase> cases{
        {"start half way", H::start, 10, 0, 10, {186}, 5.0},
        {"start past the end", H::start, 10, 0, 6, {300}, 5.8},
        {"start past the left edge", H::start, 10, 3, 10, {-400}, 0.0},
        {"end past the clip", H::end, 10, 0, 8, {200}, 10.0},
        {"end past the start", H::end, 10, 4, 10, {-400}, 4.2},
        {"out and back", H::start, 10, 2, 10, {50, 120, 0}, 2.0},
        {"end out and back", H::end, 10, 0, 7, {-90, 30, 0}, 7.0},
        {"under the slop", H::start, 10, 2, 10, {0.5}, std::nullopt},
        {"no length", H::start, 0, 0, 0, {100}, std::nullopt},
        {"no length, end", H::end, 0, 0, 0, {-100, 100}, std::nullopt},
        // On a clip shorter than the minimum span the span wins.
        {"short clip, start", H::start, 0.15, 0, 0.15, {10}, -0.05},
        {"short clip, end", H::end, 0.15, 0.1, 0.15, {-10}, 0.3},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        double start = c.start;
        double end = c.end;
        std::optional<double> last;
        TrimDrag drag;
        for (const double step : c.steps) {
            const std::optional<double> written = drag.moved(c.handle, QPointF(step, 0), c.duration, 372, start, end);
            // A written time goes into the next call, as it does when a strip stores it. The drag
            // must still count from its origin, or "out and back" would not return to 2.0.
            if (!written) continue;
            (c.handle == H::start ? start : end) = *written;
            last = written;
        }
        ASSERT_EQ(last.has_value(), c.last.has_value());
        if (last) {
            EXPECT_NEAR(*last, *c.last, 1e-12);
        }
    }
}

TEST(TrimDrag, OnceBegunSmallMovementsCountAndAnEndedDragTakesANewOrigin) {
    TrimDrag drag;
    // The diagonal is about 0.85 long, still under the slop, although its two parts add up to more
    // than 1.
    EXPECT_FALSE(drag.moved(TrimDrag::Handle::start, QPointF(0.6, 0.6), 10, 372, 0, 10));
    EXPECT_FALSE(drag.begun());
    // A vertical movement begins the drag; only the horizontal part moves the time.
    EXPECT_EQ(drag.moved(TrimDrag::Handle::start, QPointF(0, 3), 10, 372, 0, 10), 0.0);
    EXPECT_TRUE(drag.begun());
    // The slop holds back the beginning alone: 0.5 now counts and gives 0.5 / 372 * 10 s.
    EXPECT_NEAR(*drag.moved(TrimDrag::Handle::start, QPointF(0.5, 3), 10, 372, 0, 10), 5.0 / 372, 1e-12);
    drag.ended();
    EXPECT_FALSE(drag.begun());
    // The next drag starts from the start as it now is.
    EXPECT_NEAR(*drag.moved(TrimDrag::Handle::start, QPointF(37.2, 0), 10, 372, 4, 10), 5.0, 1e-12);
}

}  // namespace
