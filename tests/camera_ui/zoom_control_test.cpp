/*
 * Presses, drags and clicks the zoom controls with QTest and checks the zoom they leave in
 * OrluneState. ZoomPills and FocalDial are tested alone first, then inside an OrluneScreen, which
 * adds their placement, the long press that opens the dial and the zoom area that stops taking
 * clicks. The controls share the state object: gestures write its zoom, and a zoom set directly
 * shows in the pills' selection and drag start. The capsule changes size with the zoom, so
 * positions are looked up afresh where that matters.
 */
#include "camera_tab_rig.h"
#include "camera_ui/controls/focal_dial.h"
#include "camera_ui/controls/long_press.h"
#include "camera_ui/controls/zoom_pills.h"
#include "camera_ui/orlune_screen.h"
#include "camera_ui/viewfinder/fill_layer.h"
#include "core/orlune_state.h"
#include "core/time_scale.h"
#include "support/spin_until.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class ZoomPillsTest : public ::testing::Test {
protected:
    ZoomPillsTest() {
        pills.resize(pills.sizeHint());
        pills.show();
    }

    // A drag from the middle of the capsule (between pills, or on one).
    void drag(double dx, QPoint from = {}) {
        // A null QPoint is (0, 0), so the default and an explicit top left corner both mean the
        // centre.
        if (from.isNull()) from = pills.rect().center();
        QTest::mousePress(&pills, Qt::LeftButton, {}, from);
        // Half the distance first, then all of it with 3 points of vertical drift, which must not
        // affect the zoom.
        QTest::mouseMove(&pills, from + QPoint(static_cast<int>(dx / 2), 0));
        QTest::mouseMove(&pills, from + QPoint(static_cast<int>(dx), 3));
        QTest::mouseRelease(&pills, Qt::LeftButton, {}, from + QPoint(static_cast<int>(dx), 3));
    }

    // Declared first so the scale is in force while pills is built and until it is gone; pills in
    // turn needs state.
    ScopedTimeScale instant{0};
    OrluneState state;
    ZoomPills pills{state, {1, 2, 4, 8}};
};

TEST_F(ZoomPillsTest, DragsSlideTheZoomFromWhereverItStoodWhenTheyBegan) {
    // 100 points add 3.5, or 0.035 a point: 1 becomes 4.5. The next 300 would give 15 and stop at
    // 8, and -80 from 1 stays at 1.
    drag(100);
    EXPECT_NEAR(state.zoom(), 4.5, 1e-9);
    drag(300);
    EXPECT_EQ(state.zoom(), 8);
    state.setZoom(1);
    drag(-80);
    EXPECT_EQ(state.zoom(), 1);

    // A click on a pill, then a drag: measured from the pill's stop.
    QTest::mouseClick(&pills, Qt::LeftButton, {}, pills.pillRect(2).center().toPoint());
    EXPECT_EQ(state.zoom(), 4);
    drag(20, pills.pillRect(2).center().toPoint());
    EXPECT_NEAR(state.zoom(), 4.7, 1e-9);

    // A change from elsewhere (the View menu) while no drag runs.
    state.setZoom(3);
    // With no drag running, dragStart() follows the state, so the next 20 points add their 0.7 to
    // 3 and not to the 4.7 left by the last drag.
    EXPECT_EQ(pills.dragStart(), 3);
    drag(20);
    EXPECT_NEAR(state.zoom(), 3.7, 1e-9);

    const double before = state.zoom();
    drag(5);
    EXPECT_EQ(state.zoom(), before) << "5 points is no drag, and between the pills no click";
}

TEST_F(ZoomPillsTest, ThePillAtTheZoomIsSelectedAndStopsBeyondTheCameraAreDimmedButWork) {
    // A pill counts as selected within a small margin of its stop: 2.04 still selects the 2, 2.06
    // selects none.
    const std::pair<double, std::optional<int>> selections[] = {{1, 0}, {2.04, 1}, {2.06, std::nullopt}, {8, 3}};
    for (const auto& [zoom, index] : selections) {
        state.setZoom(zoom);
        EXPECT_EQ(pills.selectedIndex(), index) << zoom;
    }
    state.setZoom(2.04);
    EXPECT_EQ(pills.pillLabel(1), QStringLiteral("2×"));
    EXPECT_EQ(pills.pillLabel(2), "4");

    // The limit is the width over 720; a width of 0 gives 1 instead of 0.
    const std::pair<int, double> useful[] = {{1920, 1920.0 / 720}, {1280, 1280.0 / 720}, {3840, 3840.0 / 720}, {0, 1}};
    for (const auto& [width, zoom] : useful) EXPECT_DOUBLE_EQ(ZoomPills::maxUsefulZoom(width), zoom) << width;
    EXPECT_NEAR(ZoomPills::maxUsefulZoom(1920), 2.67, 0.005);
    EXPECT_NEAR(ZoomPills::maxUsefulZoom(1280), 1.78, 0.005);
    EXPECT_NEAR(ZoomPills::maxUsefulZoom(3840), 5.33, 0.005);

    pills.setMaxUsefulZoom(ZoomPills::maxUsefulZoom(1920));
    // 1920 gives about 2.67, so the 4 and the 8 are dimmed, and just those two have a tooltip.
    const bool dimmed[] = {false, false, true, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pills.isDimmed(i), dimmed[i]) << i;
        EXPECT_EQ(pills.pillToolTip(i).isEmpty(), !dimmed[i]) << i;
    }
    EXPECT_EQ(pills.pillToolTip(3), QStringLiteral("Beyond this camera's detail — the image is upscaled."));
    // The selection has changed since the fixture sized the capsule, so it is fitted again before
    // pillRect(3) is used.
    pills.resize(pills.sizeHint());
    QTest::mouseClick(&pills, Qt::LeftButton, {}, pills.pillRect(3).center().toPoint());
    EXPECT_EQ(state.zoom(), 8);
}

TEST(FocalDial, APressSetsTheZoomUnderThePointerAndTheReadoutKeepsOneDecimal) {
    ScopedTimeScale instant(0);
    OrluneState state;
    FocalDial dial(state, {1, 2, 4, 8});
    EXPECT_EQ(dial.trackWidth(), FocalDial::kInitialTrackWidth);
    dial.resize(400, dial.sizeHint().height());
    dial.show();
    // 18 points are kept free at each end: 400 - 36 = 364.
    EXPECT_EQ(dial.trackWidth(), 364);

    // Presses left of 18 or right of 382 clamp to 1 and 8. In between, x = 109 is 91 / 364 = 0.25
    // of the track, and 1 + 0.25 * 7 = 2.75.
    const std::pair<int, double> presses[] = {{10, 1}, {0, 1}, {395, 8}, {200, 4.5}, {18 + 91, 2.75}};
    for (const auto& [x, zoom] : presses) {
        QTest::mousePress(&dial, Qt::LeftButton, {}, QPoint(x, 20));
        EXPECT_NEAR(state.zoom(), zoom, 1e-9) << x;
        QTest::mouseRelease(&dial, Qt::LeftButton, {}, QPoint(x, 20));
    }
    EXPECT_NEAR(dial.indicatorPosition(), 0.25, 1e-9);
    EXPECT_EQ(FocalDial::readout(1), QStringLiteral("1.0×"));
    EXPECT_EQ(FocalDial::readout(8), QStringLiteral("8.0×"));
    EXPECT_EQ(FocalDial::readout(2.75), QStringLiteral("2.8×"));
    // A range with equal ends has no length to divide by; the position is 0.
    EXPECT_EQ(FocalDial::position(3, 8, 8), 0);

    dial.resize(200, dial.height());
    EXPECT_EQ(dial.trackWidth(), 164);
}

class ZoomAreaTest : public ::testing::Test {
protected:
    ZoomAreaTest() {
        screen.resize(1000, 700);
        screen.show();
    }

    QPoint pillCentre(int index) const { return screen.zoomPills()->pillRect(index).center().toPoint(); }

    CameraTabRig rig;
    OrluneState& state = rig.state;
    OrluneScreen& screen = *rig.screen;
};

TEST_F(ZoomAreaTest, TheZoomControlStandsAboveTheBandAndDimsStopsTheCameraCannotResolve) {
    const QRect pills(screen.zoomPills()->mapTo(&screen, QPoint(0, 0)), screen.zoomPills()->size());
    // QRect::bottom() is top + height - 1, hence the + 1 to get the edge.
    EXPECT_EQ(pills.bottom() + 1, screen.height() - 208 - OrluneScreen::kZoomLift);
    EXPECT_NEAR(pills.center().x(), 500, 1);
    // No camera chosen yet: nothing beyond 1 is resolved.
    EXPECT_EQ(screen.zoomPills()->maxUsefulZoomValue(), 1);
    EXPECT_TRUE(screen.zoomPills()->isDimmed(1));
}

TEST_F(ZoomAreaTest, ADragIsMeasuredOnTheScreenWhileTheCapsuleResizesUnderThePointer) {
    // Leaving the 1 stop shrinks the capsule, which moves it: the pointer's
    // travel on the screen is what counts.
    ZoomPills* pills = screen.zoomPills();
    const QPoint start = pills->mapToGlobal(pillCentre(0));
    QTest::mousePress(pills, Qt::LeftButton, {}, pillCentre(0));
    for (const int dx : {8, 30, 60, 100}) {
        // Mapped afresh for each step, because the previous move may have shifted the capsule; a
        // fixed local point would then stand for another place on the screen.
        const QPoint local = pills->mapFromGlobal(start + QPoint(dx, 0));
        QTest::mouseMove(pills, local);
    }
    QTest::mouseRelease(pills, Qt::LeftButton, {}, pills->mapFromGlobal(start + QPoint(100, 0)));
    EXPECT_NEAR(state.zoom(), 4.5, 1e-9);
    EXPECT_FALSE(screen.showingDial());
}

TEST_F(ZoomAreaTest, ALongPressOpensTheDialAndAClickOnItOrThePictureClosesIt) {
    ZoomPills* pills = screen.zoomPills();
    {
        // At scale 1 the long press stays pending long enough to be checked between press and
        // release.
        ScopedTimeScale real(1);
        // A short press is no long press: a click on the 2 pill.
        QTest::mousePress(pills, Qt::LeftButton, {}, pillCentre(1));
        EXPECT_TRUE(screen.zoomLongPress()->isPending());
        QTest::mouseRelease(pills, Qt::LeftButton, {}, pillCentre(1));
        EXPECT_FALSE(screen.zoomLongPress()->isPending());
        EXPECT_EQ(state.zoom(), 2);
        // Moving 15 points ends the wait (it is a drag instead).
        QTest::mousePress(pills, Qt::LeftButton, {}, pillCentre(0));
        QTest::mouseMove(pills, pillCentre(0) + QPoint(15, 0));
        EXPECT_FALSE(screen.zoomLongPress()->isPending());
        QTest::mouseRelease(pills, Qt::LeftButton, {}, pillCentre(0) + QPoint(15, 0));
        EXPECT_FALSE(screen.showingDial());
    }
    // The drag above moved the zoom; from 1, a release wrongly taken as a click on the 4 pill
    // would show.
    state.setZoom(1);

    // Held long enough: the dial, and the release is not a click on the pill.
    QTest::mousePress(pills, Qt::LeftButton, {}, pillCentre(2));
    ASSERT_TRUE(spinUntil([&] { return screen.showingDial(); }));
    QTest::mouseRelease(pills, Qt::LeftButton, {}, pillCentre(2));
    EXPECT_EQ(state.zoom(), 1);
    EXPECT_TRUE(screen.focalDial()->isVisible());
    EXPECT_TRUE(screen.dialDismissLayer()->isVisible());
    EXPECT_EQ(screen.focalDial()->width(), screen.width()) << "the dial takes the width it is offered";

    // A click on the dial sets the zoom where it lands and closes it.
    const QPoint middle(screen.focalDial()->width() / 2, 20);
    QTest::mouseClick(screen.focalDial(), Qt::LeftButton, {}, middle);
    EXPECT_FALSE(screen.showingDial());
    // The dial is 1000 wide here: (500 - 18) / 964 = 0.5 of the track, so 1 + 0.5 * 7 = 4.5.
    EXPECT_NEAR(state.zoom(), 4.5, 0.05);
    EXPECT_TRUE(pills->isVisible());

    screen.setShowingDial(true);
    QTest::mouseClick(screen.dialDismissLayer(), Qt::LeftButton, {}, QPoint(500, 200));
    EXPECT_FALSE(screen.showingDial());
}

TEST_F(ZoomAreaTest, WhileTheClusterIsOpenTheZoomAreaFadesAndTakesNoClicks) {
    const QPoint onPills = screen.zoomPills()->mapTo(&screen, pillCentre(1));
    EXPECT_EQ(screen.childAt(onPills), screen.zoomPills());
    state.setClusterExpanded(true);
    // childAt() skips widgets with WA_TransparentForMouseEvents, so it tells where a click would
    // land.
    EXPECT_NE(screen.childAt(onPills), screen.zoomPills());
    EXPECT_TRUE(screen.zoomArea()->testAttribute(Qt::WA_TransparentForMouseEvents));
    state.setClusterExpanded(false);
    EXPECT_EQ(screen.childAt(onPills), screen.zoomPills());
}

}  // namespace
