// The scrolling capture bar on two offscreen screens: where it stands, what it
// counts and shows, Done and Esc.
#include "panels_rig.h"
#include "platform/screen/display_map.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/scrolling_capture_bar.h"
#include "screen_ui/scrolling_capture_controls.h"
#include "ui/controls/capsule_button.h"
#include "screen_ui/shot_panel_geometry.h"
#include "support/quiet_period.h"
#include "ui/sheets/floating_panel.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives the scrolling capture bar through a real engine and a ScrollingCapture that grabs from a
// fake scrolling page. The fixture hands the capture to the engine, which owns it from then on,
// and keeps a plain pointer for starting and inspecting it. Each test calls begin() on the capture
// first and show() on the bar second, with the same region. Frames arrive while spinUntil waits,
// and the bar's controls are then compared with the capture's own state. A capture ends through
// Done, Esc or cancel() on the bar.
class ScrollingCaptureBarTest : public ::testing::Test {
protected:
    ScrollingCaptureBarTest() {
        auto scrolling = std::make_unique<ScrollingCapture>(page_);
        scrolling_ = scrolling.get();
        rig_.engine.setScrolling(std::move(scrolling));
    }

    // Gives 0 when no monitor has the name. The tests pass the result straight to begin(), so the
    // names must match those of the fake monitors.
    uint32_t displayNamed(const QString& name) const {
        for (const MonitorInfo& monitor : page_.screens.monitors) {
            if (monitor.name == name) return monitor.number;
        }
        return 0;
    }
    static QScreen* screenNamed(const QString& name) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name) return screen;
        }
        return nullptr;
    }

    ScopedTimeScale time_{0.1};
    PanelsRig rig_;
    ScrollingScreen page_;
    ScrollingCapture* scrolling_ = nullptr;
    // Members are built before the constructor's body runs, so the bar exists before the engine is
    // given the capture. The screen lookup builds a new DisplayMap at each call and so follows the
    // current monitors and screens.
    ScrollingCaptureBar bar_{rig_.engine, rig_.preferences,
                             {.screenOf = [this](uint32_t displayID) {
                                 return DisplayMap(page_.screens.monitors, QGuiApplication::screens()).screen(displayID);
                             },
                              .session = WindowSession::x11}};
};

// The cases run on one bar, so each round has to end with cancel() before the next begin() and
// show(). Going from LEFT to RIGHT also checks that the bar does not stay on the screen of the
// round before.
TEST_F(ScrollingCaptureBarTest, ItStandsBesideTheRegionOnTheCapturesOwnScreen) {
    const struct {
        const char* screen;
        QRectF region;
    } cases[] = {{"LEFT", {100, 200, 400, 300}}, {"RIGHT", {80, 60, 300, 200}}, {"RIGHT", {500, 0, 220, 120}}};
    for (const auto& each : cases) {
        const QString name = QString::fromLatin1(each.screen);
        QScreen* screen = screenNamed(name);
        ASSERT_NE(screen, nullptr);
        scrolling_->begin(each.region, displayNamed(name));
        bar_.show(each.region);
        FloatingPanel* panel = bar_.panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->level(), FloatingPanel::Level::status);
        // The region counts from its own screen's corner, while panel positions count from the
        // desktop's. Without this shift the expected place on a screen that does not start at the
        // desktop's origin would be wrong.
        const QRectF onDesktop = each.region.translated(QPointF(screen->geometry().topLeft()));
        EXPECT_EQ(panel->pos(), ShotPanelGeometry::scrollingBarOrigin(onDesktop, QSizeF(panel->size()),
                                                                       QRectF(screen->availableGeometry()),
                                                                       QRectF(screen->geometry()))
                                    .toPoint())
            << each.screen;
        // The position above is compared with the same geometry code, so this asks Qt
        // independently which screen the panel is on.
        EXPECT_EQ(QGuiApplication::screenAt(panel->geometry().center()), screen) << each.screen;

        // A second show while it is up changes nothing.
        bar_.show(QRectF(0, 0, 10, 10));
        EXPECT_EQ(bar_.panel(), panel);
        bar_.cancel();
        EXPECT_FALSE(bar_.isShown());
    }
}

// A drag on the bar's background during a capture leaves it where it
// stands: over the region it would be stitched into the picture.
TEST_F(ScrollingCaptureBarTest, ItCannotBeDraggedOverTheRegion) {
    const QRectF region(100, 200, 400, 300);
    scrolling_->begin(region, displayNamed(QStringLiteral("LEFT")));
    bar_.show(region);
    FloatingPanel* panel = bar_.panel();
    ASSERT_NE(panel, nullptr);
    const QPoint before = panel->pos();
    // Four pixels in from the left edge, halfway down, to press the panel itself and not one of
    // its controls.
    const QPoint grip(4, panel->height() / 2);
    const QPoint over = QPoint(int(region.center().x()), int(region.center().y()));
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, grip);
    // A move has no button of its own; the held left button goes into the second button argument
    // and makes this a drag. Only the global position travels, to the region's centre at (300,
    // 350), while the local one stays at the grip.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip), QPointF(over), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, grip);
    EXPECT_EQ(panel->pos(), before);
    bar_.cancel();
}

TEST_F(ScrollingCaptureBarTest, ItCountsTheFramesAndShowsTheStitchAsItGrows) {
    // Two scrolls give three frames, the first view and one for each step. It has to be set before
    // begin(), as the exact count and the final height below depend on it.
    page_.scrolls = 2;
    scrolling_->begin(QRectF(100, 100, 300, 200), displayNamed(QStringLiteral("LEFT")));
    bar_.show(QRectF(100, 100, 300, 200));
    ScrollingCaptureControls* controls = bar_.controls();
    ASSERT_NE(controls, nullptr);
    // Read before the first wait, so the bar still shows its state without frames: a placeholder,
    // and a Done button that cannot be pressed.
    EXPECT_EQ(controls->frameCountText(), QStringLiteral("0 frames"));
    EXPECT_TRUE(controls->showsPlaceholder());
    EXPECT_FALSE(controls->doneButton()->isEnabled());

    ASSERT_TRUE(spinUntil([&] { return scrolling_->frameCount() >= 1; }));
    // The wait may return after more than one frame has come in, so another text is accepted only
    // if the count has already moved on.
    EXPECT_TRUE(controls->frameCountText() == QStringLiteral("1 frame") || scrolling_->frameCount() > 1);
    ASSERT_TRUE(spinUntil([&] { return scrolling_->frameCount() == 3; }));
    EXPECT_EQ(controls->frameCountText(), QStringLiteral("3 frames"));
    EXPECT_FALSE(controls->showsPlaceholder());
    EXPECT_TRUE(controls->doneButton()->isEnabled());

    controls->doneButton()->click();
    EXPECT_FALSE(bar_.isShown()) << "Done hides the bar first";
    EXPECT_FALSE(scrolling_->isCapturing());
    // Hiding the bar and ending the capture are visible right after the click, but the shot
    // reaches the engine later and has to be waited for. Its height is the 200 rows of the region
    // plus 80 for each scroll, 360 in all.
    ASSERT_TRUE(spinUntil([&] { return rig_.engine.shots().size() == 1; }));
    EXPECT_EQ(rig_.engine.shots().first().image.height(), 200 + 2 * 80);
}

TEST_F(ScrollingCaptureBarTest, EscLeavesTheCaptureStoppedAndEmptyWithNothingWritten) {
    scrolling_->begin(QRectF(100, 100, 300, 200), displayNamed(QStringLiteral("LEFT")));
    bar_.show(QRectF(100, 100, 300, 200));
    // Two frames make sure there is a stitch to throw away; otherwise the empty checks below would
    // prove nothing.
    ASSERT_TRUE(spinUntil([&] { return scrolling_->frameCount() >= 2; }));

    // The key goes to a widget unrelated to the bar, so the test passes only if the bar catches
    // Esc wherever in the application it is sent.
    QWidget target;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &escape);
    EXPECT_FALSE(bar_.isShown());
    EXPECT_FALSE(scrolling_->isCapturing());
    EXPECT_TRUE(scrolling_->pieces().isEmpty());
    EXPECT_FALSE(scrolling_->stitched().has_value());
    // That no shot comes can only be seen over a stretch of time. The folder is listed afterwards,
    // so a file written late within that time is found too.
    EXPECT_TRUE(staysTrueFor([&] { return rig_.engine.shots().isEmpty(); }, 0.5)) << "no shot is delivered";
    EXPECT_TRUE(QDir(rig_.preferences.screenshotDirectory())
                    .entryList({QStringLiteral("*.png")}, QDir::Files)
                    .isEmpty());
}

}  // namespace
