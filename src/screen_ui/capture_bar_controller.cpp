#include "screen_ui/capture_bar_controller.h"

#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/time_scale.h"
#include "platform/screen/display_map.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"
#include "screen_ui/shot_panel_geometry.h"
#include "ui/escape_monitor.h"
#include "ui/sheets/floating_panel.h"
#include "ui/painting/palette.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

CaptureBarController::CaptureBarController(Screenshot& screenshot, ScreenRecorder& recorder,
                                           AppPreferences& preferences, AppCommands& commands, Hooks hooks,
                                           QObject* parent)
    : QObject(parent),
      hooks_(std::move(hooks)),
      screenshot_(screenshot),
      recorder_(recorder),
      preferences_(preferences),
      commands_(commands) {
    if (!hooks_.pointer) hooks_.pointer = [] { return QCursor::pos(); };
    // A recording started by anyone takes the bar away; its end does not bring it back.
    connect(&recorder_, &ScreenRecorder::isRecordingChanged, this, [this](bool recording) {
        if (!recording) return;
        QMetaObject::invokeMethod(this, &CaptureBarController::hide, Qt::QueuedConnection);
    });
}

CaptureBarController::~CaptureBarController() = default;

CaptureBar* CaptureBarController::bar() const { return panel_ ? panel_->findChild<CaptureBar*>() : nullptr; }

void CaptureBarController::show() {
    if (panel_ || recorder_.isRecording()) return;
    const QPointer<CaptureBarController> self(this);
    CaptureBar::Hooks hooks;
    hooks.session = hooks_.session;
    hooks.mode = [self] { return self ? self->mode_ : Mode::shotRegion; };
    hooks.unavailable = [self](Mode mode) -> std::optional<QString> {
        if (!self) return std::nullopt;
        switch (mode) {
        case Mode::shotWindow: return self->screenshot_.windowShotsUnavailable();
        case Mode::recordWindow:
            if (const auto why = self->recorder_.windowRecordingUnavailable()) return why->errorDescription();
            return std::nullopt;
        default: return std::nullopt;
        }
    };

    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::floating;
    options.cornerRadius = 17;
    options.movableByBackground = true;
    options.takesKeys = true;  // Escape closes it, Return captures
    options.session = hooks_.session;
    auto panel = std::make_unique<FloatingPanel>(options);
    panel->setObjectName(QStringLiteral("captureBarPanel"));
    // Shown without activating, but a click may give it the keys (for Esc).
    panel->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    Palette::applyColorScheme(panel.get(), preferences_.panelColorScheme());
    auto* column = new QVBoxLayout(panel.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new CaptureBar(std::move(hooks), preferences_, recorder_, panel.get());
    connect(bar, &CaptureBar::modeSelected, this, &CaptureBarController::setMode);
    connect(bar, &CaptureBar::performRequested, this, [this](Mode mode) {
        hide();
        run(mode);
    });
    connect(bar, &CaptureBar::dismissRequested, this, &CaptureBarController::hide);
    column->addWidget(bar);
    panel->adjustSize();
    panel->setFixedSize(panel->sizeHint());

    const QPoint at = hooks_.pointer();
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = DisplayMap::mainScreen();
    if (screen) {
        panel->move(ShotPanelGeometry::captureBarOrigin(QSizeF(panel->size()), QRectF(screen->availableGeometry()))
                        .toPoint());
    }
    // The bar never takes the focus, so its window is never the active one:
    // its tools' tooltips must show all the same.
    panel->setAttribute(Qt::WA_AlwaysShowToolTips);
    panel_ = std::move(panel);
    panel_->show();
    panel_->raise();
    // Return reaches the bar once its window has the keys.
    bar->setFocus();
    escape_ = std::make_unique<EscapeMonitor>();
    // Escape closes what is uppermost: the Options menu when it is open, else the bar.
    connect(escape_.get(), &EscapeMonitor::escapePressed, this, [this] {
        if (CaptureBar* shown = this->bar(); shown && shown->closeOptions()) return;
        hide();
    });
}

void CaptureBarController::hide() {
    escape_.reset();
    if (!panel_) return;
    panel_->hide();
    // The button that asked may be inside the panel: it goes once its click is over.
    panel_.release()->deleteLater();
}

void CaptureBarController::run(Mode mode) {
    const QPointer<CaptureBarController> self(this);
    QTimer::singleShot(TimeScale::milliseconds(0.12), this, [self, mode] {
        if (!self) return;
        Screenshot& screenshot = self->screenshot_;
        ScreenRecorder& recorder = self->recorder_;
        switch (mode) {
        case Mode::shotDisplay: screenshot.take(Screenshot::Shape::display); return;
        case Mode::shotWindow: screenshot.take(Screenshot::Shape::window); return;
        case Mode::shotRegion: screenshot.take(Screenshot::Shape::region); return;
        case Mode::shotScrolling: screenshot.take(Screenshot::Shape::scrolling); return;
        case Mode::recordDisplay:
            if (recorder.isRecording()) return;
            recorder.setTarget(ScreenRecorder::Target::display);
            self->commands_.post(AppNotification::orluneToggleRecording);
            return;
        case Mode::recordWindow:
            // Its own command: the toggle, carried out without the screen tab,
            // records the display under the pointer.
            if (recorder.isRecording()) return;
            self->commands_.post(AppNotification::orluneRecordWindow);
            return;
        case Mode::recordRegion:
            if (recorder.isRecording()) return;
            self->commands_.post(AppNotification::orluneRecordRegion);
            return;
        }
    });
}
