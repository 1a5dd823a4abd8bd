// A scrolling capture whose own panel the desktop placed over the region
// (a Wayland desktop centres it, and tells the application nothing): the
// capture finds the panel in its frames, matches the frames beside it and
// stitches the whole page all the same, without the panel in the picture.
#include "core/time_scale.h"
#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"
#include "screen/scrolling_capture.h"
#include "support/screen/noisy_page.h"
#include "support/spin_until.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

constexpr QSize kRegion(300, 400);
constexpr int kStep = 40;
constexpr int kSteps = 5;

QImage makePage() { return noisyPage(QSize(kRegion.width(), 2000), 11); }

// Our panel: a look no page row has.
QImage makePanel() {
    QImage panel(120, 100, QImage::Format_RGB32);
    panel.fill(QColor(250, 250, 250));
    QPainter painter(&panel);
    painter.fillRect(10, 10, 100, 20, QColor(20, 20, 20));
    painter.fillRect(10, 60, 45, 30, QColor(10, 120, 250));
    painter.fillRect(65, 60, 45, 30, QColor(250, 60, 40));
    return panel;
}

// The display: a page that scrolls kStep rows further down at each grab,
// kSteps times, under our panel at a fixed place while it shows.
class PageUnderPanel final : public ScreenCaptureService {
public:
    PageUnderPanel() {
        uint32_t number = 1;
        for (const QScreen* screen : QGuiApplication::screens())
            monitors.push_back({number++, screen->name(), DisplayMap::nativeGeometry(screen),
                                screen == QGuiApplication::primaryScreen()});
    }
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override {
        return ShareableContent{monitors, {}, std::nullopt};
    }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noWindow());
    }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect> pixels) override {
        const int top = std::min(grabs++, kSteps) * kStep;
        QImage shown = page.copy(0, top, kRegion.width(), kRegion.height());
        if (panelShows) QPainter(&shown).drawImage(panelAt, panel);
        return pixels ? shown.copy(*pixels) : shown;
    }

    const QImage page = makePage();
    const QImage panel = makePanel();
    const QPoint panelAt{90, 150};
    std::vector<MonitorInfo> monitors;
    std::atomic<int> grabs = 0;
    std::atomic<bool> panelShows = true;
};

TEST(ScrollingCapturePanel, APanelTheDesktopPutOverTheRegionIsLeftOutAndThePageStillStitches) {
    const ScopedTimeScale instant(0);
    PageUnderPanel screen;
    ScrollingCapture capture(screen);
    capture.begin(QRectF(QPointF(0, 0), QSizeF(kRegion)), screen.monitors.front().number);
    capture.leaveOutWhereShown([&screen] { return PanelLook{screen.panel, screen.panel.rect()}; }, 4);
    ASSERT_TRUE(spinUntil([&] { return screen.grabs > kSteps + 2; }));
    EXPECT_TRUE(capture.leavesPartOut());
    // Every frame is stitched, the one that found the panel too.
    EXPECT_EQ(capture.frameCount(), kSteps + 1);
    screen.panelShows = false;  // gone before the whole region is taken at the end
    const std::optional<QImage> stitched = capture.finish();
    ASSERT_TRUE(stitched.has_value());
    const QImage page = screen.page.copy(0, 0, kRegion.width(), kRegion.height() + kSteps * kStep);
    ASSERT_EQ(stitched->size(), page.size());
    EXPECT_EQ(stitched->convertToFormat(QImage::Format_RGB32), page) << "the stitch is not the page alone";
}

}  // namespace
