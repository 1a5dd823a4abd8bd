#include "screen_ui/scrolling_capture_bar.h"

#include "core/app_preferences.h"
#include "platform/screen/display_map.h"
#include "screen/screenshot.h"
#include "screen/scrolling_capturing.h"
#include "screen_ui/scrolling_capture_controls.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/escape_monitor.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// How far beyond the bar a compositor's shadow may reach, in points.
constexpr qreal kShadowMargin = 16;
// How long the panel waits for the capture's first frame before it shows: a
// bound on the desktop's answer, not a pace of ours, so never scaled.
constexpr int kFirstFrameWaitMs = 1500;

}  // namespace

ScrollingCaptureBar::ScrollingCaptureBar(Screenshot& screenshot, AppPreferences& preferences, Hooks hooks,
                                         QObject* parent)
    : QObject(parent), screenshot_(screenshot), preferences_(preferences), hooks_(std::move(hooks)) {}

ScrollingCaptureBar::~ScrollingCaptureBar() = default;

ScrollingCaptureControls* ScrollingCaptureBar::controls() const {
    return panel_ ? panel_->findChild<ScrollingCaptureControls*>() : nullptr;
}

void ScrollingCaptureBar::show(const QRectF& region) {
    ScrollingCapturing* capture = screenshot_.scrolling();
    if (panel_ || !capture) return;

    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::status;
    options.cornerRadius = 15;
    // Placed beside the region (or left out of its frames where it must
    // cover it), the bar stays put: dragged over the region, it would be
    // stitched into the capture.
    options.movableByBackground = false;
    options.session = hooks_.session;
    auto panel = std::make_unique<FloatingPanel>(options);
    panel->setObjectName(QStringLiteral("scrollingCaptureBarPanel"));
    // Shown without activating, but a click may give it the keys (for Esc).
    panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    Palette::applyColorScheme(panel.get(), preferences_.panelColorScheme());
    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* controls = new ScrollingCaptureControls(*capture, panel.get());
    connect(controls, &ScrollingCaptureControls::doneRequested, this, &ScrollingCaptureBar::done);
    connect(controls, &ScrollingCaptureControls::cancelRequested, this, &ScrollingCaptureBar::cancel);
    column->addWidget(controls);
    panel->adjustSize();
    panel->setFixedSize(panel->sizeHint());

    // The capture's own display, else the main one; with none the panel stays at the origin.
    QScreen* screen = nullptr;
    if (const std::optional<uint32_t> display = capture->displayID(); display && hooks_.screenOf) {
        screen = hooks_.screenOf(*display);
    }
    if (!screen) screen = DisplayMap::mainScreen();
    std::optional<QRectF> covered;
    if (!panel->isOnWayland() && screen) {
        const QPointF displayOrigin(screen->geometry().topLeft());
        const QRectF onDesktop = region.translated(displayOrigin);
        const ShotPanelGeometry::ScrollingBarPlacement placement = ShotPanelGeometry::scrollingBarPlacement(
            onDesktop, QSizeF(panel->size()), QRectF(screen->availableGeometry()), QRectF(screen->geometry()));
        panel->move(placement.origin.toPoint());
        // No room outside the region: the frames must not show the bar, nor
        // the shadow a compositor may draw around it.
        if (placement.coversRegion) {
            covered = QRectF(placement.origin.toPoint() - displayOrigin, QSizeF(panel->size()))
                          .adjusted(-kShadowMargin, -kShadowMargin, kShadowMargin, kShadowMargin);
        }
    }
    panel_ = std::move(panel);
    escape_ = std::make_unique<EscapeMonitor>();
    connect(escape_.get(), &EscapeMonitor::escapePressed, this, &ScrollingCaptureBar::cancel);

    // The first frame is taken before the panel shows, so that every part of
    // the page's start is seen uncovered; the panel shows once it is in, or
    // after a while without it (a grab the desktop holds back).
    const QPointer<FloatingPanel> waiting(panel_.get());
    const auto appear = [this, waiting, covered] {
        if (!waiting || waiting != panel_.get() || waiting->isVisible()) return;
        appearOver(covered);
    };
    if (capture->frameCount() > 0) {
        appear();
        return;
    }
    auto* once = new QObject(panel_.get());
    connect(capture, &ScrollingCapturing::frameCountChanged, once, [appear, once](int frames) {
        if (frames <= 0) return;
        once->deleteLater();
        appear();
    });
    QTimer::singleShot(kFirstFrameWaitMs, once, [appear, once] {
        once->deleteLater();
        appear();
    });
}

void ScrollingCaptureBar::appearOver(const std::optional<QRectF>& covered) {
    ScrollingCapturing* capture = screenshot_.scrolling();
    ScrollingCaptureControls* shown = controls();
    if (!panel_ || !capture || !shown) return;
    if (covered) {
        capture->leaveOut(*covered);
    } else if (panel_->isOnWayland()) {
        // The desktop puts the panel where it likes (sway: the middle of the
        // screen), perhaps over the region: the capture finds it in its
        // frames by the part of it that does not change while it counts.
        const QPointer<ScrollingCaptureControls> look(shown);
        const QPointer<FloatingPanel> panel(panel_.get());
        capture->leaveOutWhereShown(
            [look, panel]() -> PanelLook {
                if (!look || !panel) return {};
                const QRect steady = look->steadyArea();
                const QImage part = look->grab(steady).toImage();
                const qreal scale = part.devicePixelRatio();
                const QPoint steadyInPanel = look->mapTo(panel.data(), steady.topLeft());
                const QRectF whole(-QPointF(steadyInPanel) * scale, QSizeF(panel->size()) * scale);
                return {part, whole.toAlignedRect()};
            },
            kShadowMargin);
    }
    panel_->show();
    panel_->raise();
}

void ScrollingCaptureBar::hide() {
    escape_.reset();
    if (!panel_) return;
    panel_->hide();
    // The button that asked is inside the panel: it goes once its click is over.
    panel_.release()->deleteLater();
}

void ScrollingCaptureBar::done() {
    hide();
    screenshot_.finishScrolling();
}

void ScrollingCaptureBar::cancel() {
    hide();
    screenshot_.cancelScrolling();
}
