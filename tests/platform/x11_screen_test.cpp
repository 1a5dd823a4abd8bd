// The X11 screen layer against a real X server (Xvfb): the window list, its
// order, grabs with and without shared memory, and monitors added with
// xrandr matched to the toolkit's screens.
#include "platform/screen/display_map.h"
#include "platform/x11/x11_displays.h"
#include "platform/x11/x11_grabber.h"
#include "platform/x11/x11_screen_capture.h"
#include "support/x11/four_window_scene.h"
#include "support/x11/x11_scene.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// These tests put windows and monitors on the X server, then compare what X11ScreenCapture lists
// and grabs with the known rectangles and colours. Window tests build a scene first and open the
// service afterwards, through a helper that gives null on failure, so each caller asserts the
// pointer before using it. DisplayMap is tested with made-up monitors in this process, and with
// two real ones in a child process that the parent test starts and judges by its exit code and
// output.
std::unique_ptr<X11ScreenCapture> openService() {
    auto service = X11ScreenCapture::open();
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(service.has_value()) << (service ? "" : service.error().errorDescription().toStdString());
    return service ? std::move(*service) : nullptr;
}

// Stops at the first pixel that differs. A null image has no rows, so the loops pass over it and
// the last line turns it into a failure.
bool allPixelsAre(const QImage& image, QColor colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != colour) return false;
        }
    }
    return !image.isNull();
}

// The point is in the same pixel coordinates as the monitors' rectangles. The first monitor that
// contains it wins, and 0 means that none does.
uint32_t monitorHolding(const std::vector<MonitorInfo>& monitors, QPoint point) {
    for (const MonitorInfo& monitor : monitors) {
        if (monitor.pixels.contains(point)) return monitor.number;
    }
    return 0;
}

TEST(X11ScreenTest, WindowsAreListedFrontToBackWithTheirFacts) {
    const FourWindowScene scene;
    const uint32_t a = scene.alpha;
    const uint32_t b = scene.beta;
    const uint32_t c = scene.gamma;
    const auto service = openService();
    ASSERT_TRUE(service);
    const auto content = service->shareableContent();
    ASSERT_TRUE(content.has_value());
    const auto ours = scene.ours(content->windows);

    std::vector<uint32_t> ids;
    for (const auto& window : ours) ids.push_back(window.windowID);
    // Compares the whole list, so a missing, extra or misplaced window fails here as well as a
    // wrong order.
    EXPECT_EQ(ids, (std::vector<uint32_t>{c, b, a})) << "front to back, without the override-redirect one";

    const auto alpha = std::find_if(ours.begin(), ours.end(), [a](const auto& w) { return w.windowID == a; });
    ASSERT_NE(alpha, ours.end());
    EXPECT_EQ(alpha->title, QStringLiteral("Alpha"));
    EXPECT_EQ(alpha->applicationName, QStringLiteral("AlphaApp"));
    EXPECT_EQ(alpha->pixels, QRect(100, 100, 300, 200));
    // The frame's size is in points, the pixel size divided by the screen's ratio: at a ratio of
    // 2, 300 by 200 pixels would be 150 by 100.
    EXPECT_EQ(alpha->frame.size(), QSizeF(300, 200) / QGuiApplication::primaryScreen()->devicePixelRatio());
    EXPECT_TRUE(alpha->onScreen);
    EXPECT_EQ(alpha->layer, 0);

    const auto gamma = std::find_if(ours.begin(), ours.end(), [c](const auto& w) { return w.windowID == c; });
    ASSERT_NE(gamma, ours.end());
    // A window without a title is still listed, with an empty string for it.
    EXPECT_TRUE(gamma->title.isEmpty());
}

TEST(X11ScreenTest, TheWindowManagersStackingListDecidesTheOrder) {
    X11Scene scene;
    const uint32_t lower = scene.addWindow({QRect(300, 300, 200, 200), Qt::red, QStringLiteral("Lower"),
                                            QStringLiteral("App")});
    const uint32_t upper = scene.addWindow({QRect(350, 350, 200, 200), Qt::green, QStringLiteral("Upper"),
                                            QStringLiteral("App")});
    const auto service = openService();
    ASSERT_TRUE(service);
    // Asks the service anew on each call, so a change to the root property between two calls shows
    // in the result. Other windows on the server are left out.
    const auto order = [&] {
        std::vector<uint32_t> ids;
        for (const auto& window : onlyThese(service->shareableContent()->windows, {lower, upper})) {
            ids.push_back(window.windowID);
        }
        return ids;
    };
    EXPECT_EQ(order(), (std::vector<uint32_t>{upper, lower})) << "the root's children, topmost first";
    // A window manager's list runs bottom to top; here it says the other way round.
    scene.setRootWindows("_NET_CLIENT_LIST_STACKING", {upper, lower});
    // The property names upper first, so it counts as the bottom one, and front to back gives
    // lower, then upper. The windows themselves were not restacked, so only the property can have
    // turned the order round.
    EXPECT_EQ(order(), (std::vector<uint32_t>{lower, upper}));
    scene.removeRootProperty("_NET_CLIENT_LIST_STACKING");
    EXPECT_EQ(order(), (std::vector<uint32_t>{upper, lower}));
}

TEST(X11ScreenTest, AGrabInsideAWindowReturnsItsColourWithAndWithoutSharedMemory) {
    X11Scene scene;
    const uint32_t window = scene.addWindow({QRect(120, 140, 300, 200), QColor(200, 30, 60), QStringLiteral("Alpha"),
                                             QStringLiteral("AlphaApp")});
    const X11Grabber probe(scene.connection());
    EXPECT_TRUE(probe.sharedMemoryAvailable()) << "Xvfb offers MIT-SHM";
    const auto service = openService();
    ASSERT_TRUE(service);
    const auto monitors = service->shareableContent()->monitors;
    const uint32_t display = monitorHolding(monitors, QPoint(200, 200));
    const auto it = std::find_if(monitors.begin(), monitors.end(), [display](const auto& m) { return m.number == display; });
    ASSERT_NE(it, monitors.end());
    // grab() takes a rectangle relative to its display's top left corner. On a display at (0, 0)
    // this stays (150, 160); on one starting at x = 100 it would become (50, 160).
    const QRect inside = QRect(150, 160, 40, 30).translated(-it->pixels.topLeft());
    for (const bool shared : {true, false}) {
        service->setSharedMemoryAllowed(shared);
        const auto picture = service->grab(display, inside);
        // The streamed text is evaluated only when the assertion fails, so error() is not asked of
        // a result that holds a picture.
        ASSERT_TRUE(picture.has_value()) << shared << picture.error().errorDescription().toStdString();
        EXPECT_EQ(picture->size(), QSize(40, 30));
        EXPECT_EQ(picture->format(), QImage::Format_RGB32);
        EXPECT_TRUE(allPixelsAre(*picture, QColor(200, 30, 60))) << "shared memory " << shared;
    }
    // The loop's last pass left shared memory switched off, so the whole window is grabbed without
    // it.
    const auto whole = service->grabWindow(window);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->size(), QSize(300, 200));
    EXPECT_TRUE(allPixelsAre(*whole, QColor(200, 30, 60)));

    // The rectangle ends 400 pixels left of and above the display's corner, so clipping leaves
    // nothing of it.
    EXPECT_EQ(service->grab(display, QRect(-500, -500, 100, 100)).error(), ScreenCaptureError::emptyRegion());
    EXPECT_EQ(service->grab(0xFFFFFFF0u, std::nullopt).error(), ScreenCaptureError::noDisplay());
    EXPECT_EQ(service->grabWindow(0x7FFFFFF0u).error(), ScreenCaptureError::noWindow());
}

TEST(X11ScreenTest, UnnamedMonitorsMatchTheirScreenByGeometry) {
    QScreen* primary = QGuiApplication::primaryScreen();
    // The monitor has no name, so its rectangle is all that can tie it to the primary screen.
    const DisplayMap byGeometry({{41, {}, DisplayMap::nativeGeometry(primary), false}}, QGuiApplication::screens());
    EXPECT_EQ(byGeometry.displayID(primary), 41u);
    EXPECT_EQ(byGeometry.screen(41), primary);
    const DisplayMap unmatched({{42, QStringLiteral("elsewhere"), QRect(5000, 0, 10, 10), false},
                                {43, QStringLiteral("also elsewhere"), QRect(6000, 0, 10, 10), true}},
                               QGuiApplication::screens());
    // Neither name nor rectangle fits a screen, so 43 is chosen for its primary flag, although 42
    // comes first in the list.
    EXPECT_EQ(unmatched.displayID(primary), 43u) << "no match: the main display, here the primary monitor";
    // The fallback does not work in reverse: an unmatched monitor that is not the primary one has
    // no screen.
    EXPECT_EQ(unmatched.screen(42), nullptr);
}

// Monitors must exist before a process connects for its toolkit to see them
// as screens: the parent adds them and runs the check in a child.
TEST(X11ScreenTest, TwoMonitorsFromXrandrAreTwoDisplaysMatchedToTheirScreens) {
    // Two halves side by side: the left covers x from 0 to 959, the right from 960 to 1919. The
    // object has to outlive the child's run, which needs both monitors in place.
    const ScopedMonitors monitors({{QStringLiteral("ORLUNE-LEFT"), QRect(0, 0, 960, 1080), QStringLiteral("screen")},
                                   {QStringLiteral("ORLUNE-RIGHT"), QRect(960, 0, 960, 1080), QStringLiteral("none")}});
    ASSERT_TRUE(monitors.ok());
    const ChildRun child = runChildTests(QStringLiteral("X11TwoMonitorsChild.*"));
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // Exit code 0 alone is not enough: googletest also returns it when the filter matches nothing
    // or the test skips itself, and then reports 0 tests passed.
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
}

// The DISABLED_ prefix keeps this out of ordinary runs, and the check for a child run covers a run
// that includes disabled tests.
TEST(X11TwoMonitorsChild, DISABLED_EachMonitorIsADisplayWithItsScreen) {
    if (!isChildRun()) GTEST_SKIP() << "runs inside the two-monitor test";
    const auto service = openService();
    ASSERT_TRUE(service);
    const auto monitors = service->shareableContent()->monitors;
    ASSERT_EQ(monitors.size(), 2u);
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const DisplayMap map(monitors, QGuiApplication::screens());
    for (QScreen* screen : QGuiApplication::screens()) {
        // There and back has to end at the same screen. If both screens were given the main
        // display's number, one of them would come back as the other.
        EXPECT_EQ(map.screen(map.displayID(screen)), screen) << screen->name().toStdString();
    }
    for (const MonitorInfo& monitor : monitors) {
        ASSERT_NE(map.screen(monitor.number), nullptr) << monitor.name.toStdString();
        EXPECT_EQ(map.displayID(map.screen(monitor.number)), monitor.number);
        EXPECT_EQ(map.screen(monitor.number)->name(), monitor.name);
    }
    // The points lie on either side of the border at x = 960.
    const uint32_t left = monitorHolding(monitors, QPoint(10, 10));
    const uint32_t right = monitorHolding(monitors, QPoint(1000, 10));
    EXPECT_NE(left, right);
    EXPECT_EQ(map.display(right)->points, QRectF(960, 0, 960, 1080));
    // A rectangle reaching across into the right display is clipped to the left one.
    const auto straddling = service->grab(left, QRect(900, 100, 120, 50));
    ASSERT_TRUE(straddling.has_value());
    // The left display ends at x = 960, so of the 120 columns starting at 900 only 960 - 900 = 60
    // remain.
    EXPECT_EQ(straddling->size(), QSize(60, 50));
    const auto fromRight = service->grab(right, QRect(-60, 100, 120, 50));
    ASSERT_TRUE(fromRight.has_value());
    // Here x counts from the right display's own edge: the 60 columns before 0 are cut off and 120
    // - 60 = 60 remain, with nothing taken from the left display.
    EXPECT_EQ(fromRight->size(), QSize(60, 50));
}

}  // namespace
