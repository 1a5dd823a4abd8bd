// Where the scrolling capture bar stands, so that no frame shows it, and the
// capture keeping the whole region when the bar has to cover it.
#include "core/time_scale.h"
#include "platform/screen/screen_capture_service.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/shot_panel_geometry.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "support/spin_until.h"

#include <QMutex>

#include <gtest/gtest.h>

namespace {

using ShotPanelGeometry::scrollingBarPlacement;

// Checks where the bar of a scrolling capture is placed, and that a capture told to leave out the
// bar's rectangle still returns the complete picture. The placement tests pass plain rectangles to
// scrollingBarPlacement and compare the origin and the covering flag it returns. The capture tests
// run a ScrollingCapture against PageScreen, which serves a window sliding down one tall image and
// records the rectangle of every grab. There begin() comes before leaveOut(), and the recorded
// rectangles are read once the capture has ended.
const QRectF kDisplay(0, 0, 1920, 1080);
// A desktop panel along the bottom takes 40 points off the visible frame.
const QRectF kVisible(0, 0, 1920, 1040);
const QSizeF kBar(186, 320);

// The sides are tried as right, left, below, above, each with a gap of 16. Beside the region the
// bar is centred on its height: 200 + 600 + 16 = 816 and 500 - 160 = 340. On the left the gap
// comes off too: 1500 - 16 - 186 = 1298. When nothing fits, the bar lies over the region, 24 above
// the bottom of the visible frame.
TEST(ScrollingBarPlacement, TheBarStandsOutsideTheRegionWheneverTheDisplayHasRoom) {
    const struct {
        const char* what;
        QRectF region;
        QPointF origin;
        bool covers;
    } cases[] = {
        {"right of it", {200, 300, 600, 400}, {816, 340}, false},
        {"left of it", {1500, 300, 420, 400}, {1298, 340}, false},
        {"below it, across the whole width", {0, 100, 1920, 500}, {867, 616}, false},
        {"above it, across the whole width", {0, 500, 1920, 540}, {867, 164}, false},
        {"below it over the desktop panel, the visible frame full", {0, 0, 1920, 740}, {867, 756}, false},
        {"over it: a maximised page", {0, 0, 1920, 1040}, {867, 1040 - 320 - 24}, true},
        {"over it: the whole display", {0, 0, 1920, 1080}, {867, 1040 - 320 - 24}, true},
    };
    for (const auto& each : cases) {
        const auto placement = scrollingBarPlacement(each.region, kBar, kVisible, kDisplay);
        EXPECT_EQ(placement.origin, each.origin) << each.what;
        EXPECT_EQ(placement.coversRegion, each.covers) << each.what;
        const QRectF bar(placement.origin, kBar);
        // The whole display is the limit here, not the visible frame: in the desktop panel case
        // the bar ends at 756 + 320 = 1076, below the visible 1040 but still within 1080.
        EXPECT_TRUE(kDisplay.contains(bar)) << each.what;
        if (!each.covers) {
            EXPECT_FALSE(bar.intersects(each.region)) << each.what;
        }
    }
}

TEST(ScrollingBarPlacement, OnlyARegionLeavingNoRoomIsCovered) {
    // Regions grown step by step over the display: as long as a bar fits
    // anywhere beside, below or above, it never overlaps the region.
    for (int width = 200; width <= 1920; width += 80) {
        for (int height = 100; height <= 1080; height += 70) {
            // A region pushed into a corner leaves its free width and free height undivided, each
            // on a single side, so one sum per axis tells whether a bar fits.
            for (const QPointF corner : {QPointF(0, 0), QPointF(1920 - width, 1080 - height)}) {
                const QRectF region(corner, QSizeF(width, height));
                const auto placement = scrollingBarPlacement(region, kBar, kVisible, kDisplay);
                const QRectF bar(placement.origin, kBar);
                // Room on one axis is enough. A width of 1640 passes with 1640 + 16 + 186 = 1842,
                // while 1720 misses by two points; a height of 730 passes with 1066 and 800 does
                // not.
                const bool room = width + 16 + kBar.width() <= 1920 || height + 16 + kBar.height() <= 1080;
                EXPECT_EQ(placement.coversRegion, !room) << width << "×" << height;
                EXPECT_EQ(bar.intersects(region), !room) << width << "×" << height;
            }
        }
    }
}

// A page scrolled a step further after every grab, until its end shows.
class PageScreen final : public ScreenCaptureService {
public:
    explicit PageScreen(QImage page) : page_(std::move(page)) {}
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        return screens.shareableContent();
    }
    // Without a rectangle the grab takes the full page width and 300 rows. The lock is needed
    // because the capture grabs on its worker while the test reads the record.
    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect> pixels) override {
        const QMutexLocker lock(&mutex_);
        const QRect part = pixels.value_or(QRect(0, 0, page_.width(), 300));
        requested.push_back(part);
        const QImage frame = page_.copy(part.x(), top_ + part.y(), part.width(), part.height());
        // The window stops 300 rows before the page's end, so later grabs repeat the last view and
        // never read past the image. This ties the class to regions 300 high.
        top_ = std::min(top_ + 70, page_.height() - 300);
        return frame;
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noDisplay());
    }
    int grabs() {
        const QMutexLocker lock(&mutex_);
        return static_cast<int>(requested.size());
    }
    // Returns a copy made under the lock, so the caller can loop over it while grabs go on.
    std::vector<QRect> taken() {
        const QMutexLocker lock(&mutex_);
        return requested;
    }

    FakeScreenCaptureService screens;

private:
    QMutex mutex_;
    QImage page_;
    int top_ = 0;
    std::vector<QRect> requested;
};

// Since 31 is odd, the green value takes 256 different values before it repeats, so two rows less
// than 256 apart never look alike and a step of 70 rows shows up as a clear shift.
QImage makePage() {
    QImage page(400, 900, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) page.setPixelColor(x, y, QColor((x * 7 + y * 13) % 256, (y * 31) % 256, (x + y) % 256));
    }
    return page;
}

// Both covered rectangles stick out of the region, one 20 below its bottom and one 10 above its
// top, so they also try a bar that overlaps only in part.
TEST(ScrollingBarPlacement, ACaptureOverTheBarKeepsTheWholeRegionAndEndsWithIt) {
    ScopedTimeScale fast(0.05);
    const QImage page = makePage();
    const QRectF region(0, 0, 400, 300);
    const struct {
        const char* what;
        QRectF covered;
    } cases[] = {
        {"the bar at the bottom", {100, 220, 200, 100}},
        {"the bar at the top", {100, -10, 200, 90}},
    };
    for (const auto& each : cases) {
        PageScreen screen(page);
        ScrollingCapture capture(screen);
        capture.begin(region, screen.screens.monitors.front().number);
        // The bar shows once the first frame is in.
        ASSERT_TRUE(spinUntil([&] { return capture.frameCount() >= 1; })) << each.what;
        capture.leaveOut(each.covered);
        EXPECT_TRUE(capture.leavesPartOut());
        // Ten grabs bring the page to its end: the tops run 0, 70, up to 560, and the tenth is
        // held at 600, where 600 + 300 reaches the last of the 900 rows.
        ASSERT_TRUE(spinUntil([&] { return capture.frameCount() >= 10; }, std::chrono::seconds(30))) << each.what;
        const auto result = capture.finish();
        ASSERT_TRUE(result) << each.what;
        // Every sample, and the end, grabbed the whole region.
        const std::vector<QRect> taken = screen.taken();
        for (const QRect& grab : taken) EXPECT_EQ(grab, QRect(0, 0, 400, 300)) << each.what;
        // The page from its top to the bottom of the last grab, the whole region's width.
        EXPECT_TRUE(*result == page) << each.what << ": " << result->width() << "×" << result->height();
    }
}

// The left-out rectangle belongs to one capture: after cancel() the second begin() must start
// without it. The record covers both captures, so a grab left over from the first has to be whole
// as well.
TEST(ScrollingBarPlacement, ANewCaptureGrabsTheWholeRegionUntilToldOtherwise) {
    ScopedTimeScale fast(0.05);
    PageScreen screen(makePage());
    ScrollingCapture capture(screen);
    capture.begin(QRectF(0, 0, 400, 300), screen.screens.monitors.front().number);
    capture.leaveOut(QRectF(0, 200, 400, 100));
    capture.cancel();
    capture.begin(QRectF(0, 0, 400, 300), screen.screens.monitors.front().number);
    EXPECT_FALSE(capture.leavesPartOut());
    ASSERT_TRUE(spinUntil([&] { return screen.grabs() >= 1; }));
    capture.stop();
    for (const QRect& each : screen.taken()) EXPECT_EQ(each, QRect(0, 0, 400, 300));
}

}  // namespace
