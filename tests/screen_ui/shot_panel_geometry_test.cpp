// Where the screenshot panels go and how the preview cards stack.
#include "screen_ui/shot_panel_geometry.h"

#include <gtest/gtest.h>

namespace {

using namespace ShotPanelGeometry;

// Pins down the numbers behind the screenshot panels: the corner the preview takes, how its cards
// stack and leave, and where pins, the capture bar and the scrolling bar stand. Each test passes
// plain sizes and rectangles to the geometry functions and compares the result with values worked
// out by hand, so no window or screen is needed. Frames that do not start at zero show that
// positions count from the given frame and not from the desktop's origin.
const QRectF kFullHD(0, 0, 1920, 1080);

// The margin is 18 on both axes: 1920 - 400 - 18 = 1502 and 1080 - 320 - 18 = 742. The centre has
// no margin and halves the space left over, (1920 - 400) / 2 = 760.
TEST(ShotPanelGeometry, ThePreviewPanelSitsAtTheChosenCorner) {
    const struct {
        PreviewCorner corner;
        QPointF origin;
    } cases[] = {
        {PreviewCorner::bottomRight, {1502, 742}}, {PreviewCorner::bottomLeft, {18, 742}},
        {PreviewCorner::topRight, {1502, 18}},     {PreviewCorner::topLeft, {18, 18}},
        {PreviewCorner::centre, {760, 380}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(previewOrigin(each.corner, QSizeF(400, 320), kFullHD), each.origin)
            << static_cast<int>(each.corner);
    }
    // On a second screen the margins count from that screen's visible frame.
    EXPECT_EQ(previewOrigin(PreviewCorner::topLeft, QSizeF(400, 320), QRectF(1920, 30, 1280, 770)),
              QPointF(1938, 48));
}

// Depth 0 is the front card, at full size and not shifted. Fanned cards lose 0.04 in scale and
// move 9 on both axes per depth, away from the chosen corner; at the centre they only rise, by 11.
// Piled cards rise by 3 per depth whatever the corner, and their scale stops at 0.97 from depth 2
// while the offset goes on to -9.
TEST(ShotPanelGeometry, FourCardsFanOrPileByDepth) {
    const struct {
        PreviewCorner corner;
        PreviewStack stack;
        CardPlacement byDepth[4];
    } cases[] = {
        {PreviewCorner::bottomRight,
         PreviewStack::fanned,
         {{1, {0, 0}}, {0.96, {-9, -9}}, {0.92, {-18, -18}}, {0.88, {-27, -27}}}},
        {PreviewCorner::topRight,
         PreviewStack::fanned,
         {{1, {0, 0}}, {0.96, {-9, 9}}, {0.92, {-18, 18}}, {0.88, {-27, 27}}}},
        {PreviewCorner::bottomLeft, PreviewStack::fanned, {{1, {0, 0}}, {0.96, {9, -9}}, {0.92, {18, -18}}, {0.88, {27, -27}}}},
        {PreviewCorner::topLeft, PreviewStack::fanned, {{1, {0, 0}}, {0.96, {9, 9}}, {0.92, {18, 18}}, {0.88, {27, 27}}}},
        {PreviewCorner::centre, PreviewStack::fanned, {{1, {0, 0}}, {0.96, {0, -11}}, {0.92, {0, -22}}, {0.88, {0, -33}}}},
        {PreviewCorner::bottomRight,
         PreviewStack::piled,
         {{1, {0, 0}}, {0.985, {0, -3}}, {0.97, {0, -6}}, {0.97, {0, -9}}}},
        {PreviewCorner::topLeft, PreviewStack::piled, {{1, {0, 0}}, {0.985, {0, -3}}, {0.97, {0, -6}}, {0.97, {0, -9}}}},
    };
    for (const auto& each : cases) {
        for (int depth = 0; depth < 4; ++depth) {
            const CardPlacement placement = cardPlacement(each.corner, each.stack, depth);
            // The scale is a computed fraction such as 1 - 3 * 0.04, which need not equal the
            // literal 0.88 to the last bit, hence the tolerance.
            EXPECT_NEAR(placement.scale, each.byDepth[depth].scale, 1e-9)
                << static_cast<int>(each.corner) << " depth " << depth;
            EXPECT_EQ(placement.offset, each.byDepth[depth].offset) << static_cast<int>(each.corner) << " depth " << depth;
        }
    }
}

// The sign is the direction: positive moves right, negative left. The top and bottom corners of a
// side agree, and a centred card has no side to leave by.
TEST(ShotPanelGeometry, LeavingCardsSlideTowardTheirSide) {
    EXPECT_EQ(leavingSlide(PreviewCorner::bottomRight), 40);
    EXPECT_EQ(leavingSlide(PreviewCorner::topRight), 40);
    EXPECT_EQ(leavingSlide(PreviewCorner::bottomLeft), -40);
    EXPECT_EQ(leavingSlide(PreviewCorner::topLeft), -40);
    EXPECT_EQ(leavingSlide(PreviewCorner::centre), 0);
}

// The limit is 560 by 420 with the proportions kept, and the tighter side decides: 2000 by 300
// scales by 0.28 to 560 by 84, and 300 by 1260 by a third to 100 by 420. A side never drops to
// zero: 2 by 900 would be about 0.93 wide and becomes 1.
TEST(ShotPanelGeometry, APinFitsTheShotWithoutEnlargingIt) {
    const struct {
        QSizeF image;
        QSize panel;
    } cases[] = {
        {{1120, 840}, {560, 420}}, {{2000, 300}, {560, 84}}, {{300, 200}, {300, 200}},
        {{300, 1260}, {100, 420}}, {{2, 900}, {1, 420}},     {{0.5, 0.5}, {1, 1}},
    };
    for (const auto& each : cases) EXPECT_EQ(pinSize(each.image), each.panel) << each.image.width();
}

// The first pin stands 20 right of and below the pointer. With two open it moves 2 * 26 = 52
// further, from (420, 320) to (472, 372).
TEST(ShotPanelGeometry, PinsCascadeFromThePointerAndStayInside) {
    const QSizeF panel(300, 200);
    const QPointF pointer(400, 300);
    // Below and right of the pointer, 26 further for each open pin, starting over after six.
    EXPECT_EQ(pinOrigin(pointer, panel, kFullHD, 0), QPointF(420, 320));
    EXPECT_EQ(pinOrigin(pointer, panel, kFullHD, 2), QPointF(472, 372));
    EXPECT_EQ(pinOrigin(pointer, panel, kFullHD, 6), QPointF(420, 320));
    // Near the right edge the panel's right edge stays 24 inside.
    const QPointF nearRight = pinOrigin(QPointF(1890, 300), panel, kFullHD, 0);
    // Unclamped, the left edge would be at 1890 + 20 = 1910; it is pulled back to 1596.
    EXPECT_EQ(nearRight.x() + panel.width(), 1920 - 24);
    // Near the bottom the panel's bottom stays 24 above it.
    const QPointF nearBottom = pinOrigin(QPointF(400, 1070), panel, kFullHD, 3);
    // The cascade is added before the limit: 1070 + 20 + 3 * 26 = 1168 is pulled up to 856.
    EXPECT_EQ(nearBottom.y() + panel.height(), 1080 - 24);
    // With no screen at all it stays at the origin.
    EXPECT_EQ(pinOrigin(pointer, panel, std::nullopt, 1), QPointF(0, 0));
}

// The bottom margin is 92. On the second frame the bar is centred from its left edge, 1920 + (1280
// - 700) / 2 = 2210, and stands at 770 - 92 - 50 = 628.
TEST(ShotPanelGeometry, TheCaptureBarIsCentredAboveTheBottom) {
    const QPointF origin = captureBarOrigin(QSizeF(700, 50), kFullHD);
    EXPECT_EQ(origin, QPointF(610, 1080 - 92 - 50));
    EXPECT_EQ(captureBarOrigin(QSizeF(700, 50), QRectF(1920, 0, 1280, 770)), QPointF(2210, 628));
}

// Centring on the region can push the bar off the frame, so its height is limited to 24 from the
// top and bottom. For the region at the top, 50 - 160 = -110 becomes 24; at the bottom, 1040 - 160
// = 880 becomes 736. The region 1720 wide leaves 100 on each side, too little for 186 + 16, so the
// bar goes below it.
TEST(ShotPanelGeometry, TheScrollingBarStandsBesideTheRegion) {
    const QSizeF panel(186, 320);
    const struct {
        const char* what;
        QRectF region;
        QPointF origin;
    } cases[] = {
        {"room on the right", {200, 300, 600, 400}, {816, 340}},
        {"at the right edge", {1500, 300, 420, 400}, {1298, 340}},
        {"nearly the whole width: below it", {100, 300, 1720, 400}, {867, 716}},
        {"at the top", {200, 0, 600, 100}, {816, 24}},
        {"at the bottom", {200, 1000, 600, 80}, {816, 1080 - 320 - 24}},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(scrollingBarOrigin(each.region, panel, kFullHD, kFullHD), each.origin) << each.what;
    }
    // A frame shorter than the panel: the top edge wins.
    EXPECT_EQ(scrollingBarOrigin(QRectF(0, 0, 100, 100), panel, QRectF(0, 0, 1920, 300), QRectF(0, 0, 1920, 300)).y(),
              24);
}

// Zero takes the plural as well, which is the text the bar shows before its first frame.
TEST(ShotPanelGeometry, TheFrameCountSaysFrameOnlyForOne) {
    EXPECT_EQ(frameCountText(0), QStringLiteral("0 frames"));
    EXPECT_EQ(frameCountText(1), QStringLiteral("1 frame"));
    EXPECT_EQ(frameCountText(2), QStringLiteral("2 frames"));
    EXPECT_EQ(frameCountText(12), QStringLiteral("12 frames"));
}

}  // namespace
