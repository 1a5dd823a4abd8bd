// A scrolling capture whose own panel stands inside the region, where a
// Wayland desktop puts it unasked: the panel is drawn over a fake screen as it
// really looks (its header counting the frames, its preview growing), at the
// region's centre, top, left and bottom edge. The picture keeps the whole
// region, holds no pixel of the panel, and the stitch grows at every sample;
// a page that jumps too far is told on the panel.
#include "panels_rig.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/scrolling_capture_bar.h"
#include "screen_ui/scrolling_capture_controls.h"
#include "support/picture_checks.h"
#include "support/screen/noisy_page.h"
#include "ui/sheets/floating_panel.h"

#include <QDir>
#include <QMutex>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

constexpr QSize kRegion(560, 440);
const QRectF kRegionAt(QPointF(100, 100), QSizeF(kRegion));
constexpr int kStep = 40;

QImage makePage() { return noisyPage(QSize(kRegion.width(), 2400), 23); }

// The region as the desktop shows it: the page at its first place until our
// panel has shown, then at the place the n-th grab since finds it (the last place
// once the list is used up), and over it our panel as last drawn. Grabbed on
// the capture's worker.
class PageWithOurPanel final : public ScreenCaptureService {
public:
    std::expected<ShareableContent, ScreenCaptureError> shareableContent() override { return screens.shareableContent(); }
    std::expected<QImage, ScreenCaptureError> grabWindow(uint32_t) override {
        return std::unexpected(ScreenCaptureError::noWindow());
    }
    std::expected<QImage, ScreenCaptureError> grab(uint32_t, std::optional<QRect> pixels) override {
        QMutexLocker lock(&mutex_);
        const QSize size = pixels ? pixels->size() : kRegion;
        // The user scrolls once the panel has shown.
        const int top = !panelSeen_ ? tops_.front() : tops_.at(std::min<qsizetype>(grabs_++, tops_.size() - 1));
        QImage shown = page.copy(0, top, size.width(), size.height());
        if (!panel_.isNull()) QPainter(&shown).drawImage(panelAt_, panel_);
        return shown;
    }

    // The places of the page from the next grab on.
    void scrollTo(QList<int> tops) {
        QMutexLocker lock(&mutex_);
        tops_ = std::move(tops);
        grabs_ = 0;
        panelSeen_ = false;
    }
    // Our panel as it shows now, at `at` (pixels of the region); null: not shown.
    void showPanel(const QImage& panel, QPoint at) {
        QMutexLocker lock(&mutex_);
        panel_ = panel;
        panelAt_ = at;
        panelSeen_ = panelSeen_ || !panel.isNull();
    }

    const QImage page = makePage();
    FakeScreenCaptureService screens;

private:
    QMutex mutex_;
    QList<int> tops_{0};
    int grabs_ = 0;
    QImage panel_;
    QPoint panelAt_;
    bool panelSeen_ = false;
};

class ScrollingCaptureOwnPanelTest : public ::testing::Test {
protected:
    ScrollingCaptureOwnPanelTest() {
        auto scrolling = std::make_unique<ScrollingCapture>(screen_);
        capture_ = scrolling.get();
        rig_.engine.setScrolling(std::move(scrolling));
    }

    // Starts the capture and its bar, the panel drawn over the region at the
    // place `where` picks from the panel's size, redrawn whenever it changes.
    void start(const std::function<QPoint(QSize)>& where) {
        capture_->begin(kRegionAt, screen_.screens.monitors.front().number);
        bar_.show(kRegionAt);
        ASSERT_NE(bar_.panel(), nullptr);
        const QPoint at = where(bar_.panel()->size());
        const auto redraw = [this, at] {
            FloatingPanel* panel = bar_.panel();
            screen_.showPanel(panel && panel->isVisible() ? panel->grab().toImage() : QImage(), at);
        };
        // After the panel's own refresh, so the picture is the one it shows.
        QObject::connect(capture_, &ScrollingCapturing::frameCountChanged, bar_.panel(), redraw);
        QObject::connect(capture_, &ScrollingCapturing::stitchedChanged, bar_.panel(), redraw);
        QObject::connect(capture_, &ScrollingCapturing::hintChanged, bar_.panel(), redraw);
        redraw();
    }

    ScopedTimeScale time_{0.1};
    // Before the engine, whose capture grabs it until it goes.
    PageWithOurPanel screen_;
    PanelsRig rig_;
    ScrollingCapture* capture_ = nullptr;
    ScrollingCaptureBar bar_{rig_.engine, rig_.preferences, {.screenOf = {}, .session = WindowSession::wayland}};
};

TEST_F(ScrollingCaptureOwnPanelTest, ThePictureKeepsTheWholeRegionAndNoPixelOfThePanel) {
    const struct {
        const char* what;
        std::function<QPoint(QSize)> where;
    } cases[] = {
        {"centre", [](QSize panel) { return QPoint((kRegion.width() - panel.width()) / 2, (kRegion.height() - panel.height()) / 2); }},
        {"top edge", [](QSize panel) { return QPoint((kRegion.width() - panel.width()) / 2, 0); }},
        {"left edge", [](QSize panel) { return QPoint(0, (kRegion.height() - panel.height()) / 2); }},
        {"bottom edge", [](QSize panel) { return QPoint((kRegion.width() - panel.width()) / 2, kRegion.height() - panel.height()); }},
    };
    constexpr int kSteps = 5;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        QList<int> tops;
        for (int step = 0; step <= kSteps; ++step) tops.append(step * kStep);
        screen_.scrollTo(tops);
        // The stitch's height at each count of frames.
        std::map<int, int> heights;
        QMetaObject::Connection heightsKept =
            QObject::connect(capture_, &ScrollingCapturing::frameCountChanged, [&](int frames) {
                heights[frames] = capture_->stitchedImage().height();
            });
        start(each.where);
        ASSERT_TRUE(spinUntil([&] { return capture_->frameCount() == kSteps + 1; }))
            << "stuck at " << capture_->frameCount() << " frames";
        EXPECT_TRUE(capture_->leavesPartOut()) << "the panel was not found in the frames";
        for (int frames = 1; frames <= kSteps + 1; ++frames) {
            EXPECT_EQ(heights[frames], kRegion.height() + (frames - 1) * kStep) << frames << " frames";
        }
        QObject::disconnect(heightsKept);
        // Done: the panel leaves the screen before the region is taken whole.
        bar_.hide();
        screen_.showPanel(QImage(), {});
        const std::optional<QImage> picture = capture_->finish();
        ASSERT_TRUE(picture.has_value());
        const QImage page = screen_.page.copy(0, 0, kRegion.width(), kRegion.height() + kSteps * kStep);
        ASSERT_EQ(picture->size(), page.size());
        EXPECT_TRUE(picture->convertToFormat(QImage::Format_RGB32) == page) << "a pixel of the page differs";
        EXPECT_TRUE(keepPicture(*picture, QStringLiteral("own-panel"), QString::fromLatin1(each.what) + QStringLiteral(".png")));
        capture_->cancel();
    }
}

TEST_F(ScrollingCaptureOwnPanelTest, APageThatJumpsTooFarIsToldOnThePanel) {
    // Two steps, a jump past the whole region and back, then on.
    screen_.scrollTo({0, kStep, 2 * kStep, 2 * kStep + kRegion.height() + kStep, 2 * kStep + kRegion.height() + kStep,
                      3 * kStep});
    start([](QSize panel) { return QPoint((kRegion.width() - panel.width()) / 2, (kRegion.height() - panel.height()) / 2); });
    ScrollingCaptureControls* controls = bar_.controls();
    ASSERT_NE(controls, nullptr);
    QStringList told;
    QObject::connect(capture_, &ScrollingCapturing::hintChanged, controls, [&] { told.append(controls->hintText()); });
    ASSERT_TRUE(spinUntil([&] { return capture_->frameCount() == 4; })) << "stuck at " << capture_->frameCount();
    EXPECT_EQ(told, (QStringList{QStringLiteral("Scroll more slowly"), QString()}))
        << "told while the frames did not continue the stitch, and no longer once they did";
    EXPECT_TRUE(controls->hintText().isEmpty());
    capture_->cancel();
}

}  // namespace
