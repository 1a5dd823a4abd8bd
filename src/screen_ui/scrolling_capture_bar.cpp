#include "screen_ui/scrolling_capture_bar.h"

#include "core/app_preferences.h"
#include "platform/display_map.h"
#include "screen/screenshot.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/scrolling_capture_controls.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/escape_monitor.h"
#include "ui/floating_panel.h"
#include "ui/palette.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

ScrollingCaptureBar::ScrollingCaptureBar(Screenshot& screenshot, AppPreferences& preferences, QObject* parent)
    : QObject(parent), screenshot_(screenshot), preferences_(preferences) {}

ScrollingCaptureBar::~ScrollingCaptureBar() = default;

ScrollingCapture* ScrollingCaptureBar::scrolling() const {
    return dynamic_cast<ScrollingCapture*>(screenshot_.scrolling());
}

ScrollingCaptureControls* ScrollingCaptureBar::controls() const {
    return panel_ ? panel_->findChild<ScrollingCaptureControls*>() : nullptr;
}

void ScrollingCaptureBar::show(const QRectF& region) {
    ScrollingCapture* capture = scrolling();
    if (panel_ || !capture) return;
    const QPointer<ScrollingCaptureBar> self(this);

    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::status;
    options.cornerRadius = 15;
    options.movableByBackground = true;
    auto panel = std::make_unique<FloatingPanel>(options);
    panel->setObjectName(QStringLiteral("scrollingCaptureBarPanel"));
    // Shown without activating, but a click may give it the keys (for Esc).
    panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    Palette::applyColorScheme(panel.get(), preferences_.panelColorScheme());
    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ScrollingCaptureControls(
        *capture,
        [self] {
            if (self) self->done();
        },
        [self] {
            if (self) self->cancel();
        },
        panel.get()));
    panel->adjustSize();
    panel->setFixedSize(panel->sizeHint());

    // The capture's own display, else the main one; with none the panel stays at the origin.
    QScreen* screen = nullptr;
    if (const std::optional<uint32_t> display = capture->displayID(); display && screenOf) screen = screenOf(*display);
    if (!screen) screen = DisplayMap::mainScreen();
    if (screen) {
        const QRectF onDesktop = region.translated(QPointF(screen->geometry().topLeft()));
        panel->move(ShotPanelGeometry::scrollingBarOrigin(onDesktop, QSizeF(panel->size()),
                                                          QRectF(screen->availableGeometry()))
                        .toPoint());
    }
    panel_ = std::move(panel);
    panel_->show();
    panel_->raise();
    escape_ = std::make_unique<EscapeMonitor>([self] {
        if (self) self->cancel();
    });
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
    if (ScrollingCapture* capture = scrolling()) capture->cancel();
}
