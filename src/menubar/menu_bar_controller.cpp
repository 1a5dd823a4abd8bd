/*
 * Puts the tray item up and takes it down, keeps its glyph and tooltip in step with the recorder
 * and the preferences, and opens and closes the panel window. The constructor turns the models and
 * hooks into callbacks for MenuBarActions, so a click in the panel goes from its view to the
 * actions and back through those callbacks. An activation of the item runs through itemActivated()
 * to togglePanel(); clicks elsewhere run through closeFromOutside(). Both, like remove() and the
 * destructor, close through closePanel(). A null panel_ means that no panel is open.
 */
#include "menubar/menu_bar_controller.h"

#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "menubar/menu_bar_actions.h"
#include "menubar/menu_bar_animator.h"
#include "menubar/menu_bar_countdown.h"
#include "menubar/menu_bar_panel.h"
#include "menubar/menu_bar_placement.h"
#include "menubar/runner_glyphs.h"
#include "menubar/status_item_loader.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/file_manager_reveal.h"
#include "platform/system/observable_field.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"
#include "ui/painting/palette.h"
#include "ui/sheets/floating_panel.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace {

// Each callback binds the model itself, not `m`, so it stays usable after this function returns as
// long as the model lives. Hooks are copied into the callbacks that wrap them.
MenuBarActions::Ports portsFor(const MenuBarModels& m, const MenuBarController::Hooks& hooks,
                               MenuBarController& controller) {
    MenuBarActions::Ports ports;
    ports.cameraRunning = [&capture = m.capture] {
        return capture.status().kind() == CaptureStatus::Kind::running;
    };
    ports.startCamera = [&capture = m.capture](std::function<void()> then) {
        // The slot needs its own connection handle, which exists only after connect() returns; the
        // shared pointer lets the slot read it later.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(&capture, &CaptureCore::startFinished, &capture,
                                       [connection, then = std::move(then)] {
                                           // Disconnecting before the call makes this a one-time
                                           // wait: a later start of the camera does not run `then`
                                           // again.
                                           QObject::disconnect(*connection);
                                           then();
                                       });
        // Started only after the connection is made, so a startFinished emitted during start() is
        // caught too.
        capture.start();
    };
    ports.cameraProblem = [&capture = m.capture] {
        const CaptureStatus& status = capture.status();
        switch (status.kind()) {
        case CaptureStatus::Kind::denied: return QStringLiteral("Orlune may not use the camera.");
        case CaptureStatus::Kind::noCamera: return QStringLiteral("No camera is connected.");
        case CaptureStatus::Kind::failed:
            // A failure without a message of its own breaks out to the general sentence at the
            // end.
            if (!status.message().isEmpty()) return status.message();
            break;
        default: break;
        }
        return QStringLiteral("The camera did not start.");
    };
    ports.cameraOnScreen = hooks.cameraOnScreen;
    ports.stopCamera = [&capture = m.capture] { capture.stop(); };
    ports.whenCaptureSettles = [&coordinator = m.coordinator](std::function<void()> then) {
        // Over when the coordinator has been busy and is no longer, when it
        // refuses, or when its self-timer is called off before any capture.
        auto done = std::make_shared<std::function<void()>>(std::move(then));
        // Shared because `finish` is copied into the slots below while the list is still being
        // filled; every copy sees the connections added after it was made.
        auto connections = std::make_shared<std::vector<QMetaObject::Connection>>();
        auto finish = [done, connections] {
            for (const auto& connection : *connections) QObject::disconnect(connection);
            // The callback is emptied before it runs, so it runs once at most. If an error
            // feedback ends the wait and a busy change follows, the second call finds nothing to
            // run.
            if (*done) std::exchange(*done, {})();
        };
        connections->push_back(QObject::connect(&coordinator, &CaptureCoordinator::isBusyChanged, &coordinator,
                                                [finish](bool busy) {
                                                    // The change to busy is let through; only the change
                                                    // back ends the wait.
                                                    if (!busy) finish();
                                                }));
        connections->push_back(QObject::connect(
            &coordinator, &CaptureCoordinator::feedbackChanged, &coordinator,
            [finish](const std::optional<CaptureFeedback>& feedback) {
                // Feedback that is no error, or was cleared, leaves the end of the wait to the
                // busy change.
                if (feedback && feedback->isError) finish();
            }));
        connections->push_back(
            QObject::connect(&coordinator, &CaptureCoordinator::countdownCancelled, &coordinator, finish));
    };
    ports.timerSeconds = [&state = m.state] { return state.timerSeconds(); };
    ports.setTimerSeconds = [&state = m.state](int seconds) { state.setTimerSeconds(seconds); };
    ports.beginCountdown = [&countdown = m.countdown](int seconds) { countdown.begin(seconds); };
    ports.trigger = [&coordinator = m.coordinator] { coordinator.triggerPhoto(); };
    ports.setMode = [&state = m.state](CaptureMode mode) { state.setMode(mode); };
    ports.isRecording = [&recorder = m.recorder] { return recorder.isRecording(); };
    ports.recordDisplayUnderPointer = [&recorder = m.recorder] {
        recorder.setTarget(ScreenRecorder::Target::display);
        // Drops a display chosen earlier, which would otherwise stay selected in the recorder.
        recorder.setSelectedDisplayID(std::nullopt);
    };
    ports.recordWindow = [&recorder = m.recorder] { recorder.setTarget(ScreenRecorder::Target::window); };
    ports.pickRegion = hooks.pickRegion;
    ports.recordRegion = [&recorder = m.recorder](const QRectF& rect, uint32_t displayID) {
        recorder.recordRegionOnce(rect, displayID);
    };
    ports.startRecording = [&recorder = m.recorder] { return recorder.start(); };
    ports.stopRecording = [&recorder = m.recorder] { return recorder.stop(); };
    ports.save = [&library = m.library](const CapturedAsset& movie) { library.save(movie); };
    ports.refreshGallery = [&gallery = m.gallery] { gallery.refresh(); };
    // Wrapped because calling an empty std::function throws; this way the port can be called
    // whether or not the hook was given. The activate and quit ports do the same.
    ports.publish = [publish = hooks.publish] {
        if (publish) publish();
    };
    ports.closePanel = [&controller] { controller.closePanel(); };
    ports.takeShot = [&screenshot = m.screenshot](Screenshot::Shape shape) { screenshot.take(shape); };
    ports.reveal = hooks.reveal ? hooks.reveal : [](const QString& file) { return FileManagerReveal::reveal(file); };
    ports.activate = [activate = hooks.activate] {
        if (activate) activate();
    };
    ports.setLastTab = [&preferences = m.preferences](NavTab tab) { preferences.setLastTab(tab); };
    ports.postOpenSettings = [&commands = m.commands] { commands.post(AppNotification::tamselOpenSettings); };
    ports.quit = [quit = hooks.quit] {
        if (quit) quit();
    };
    ports.notify = [&notifications = m.notifications](const QString& text) {
        notifications.notify(text);
    };
    return ports;
}

}  // namespace

// hostPresent_ reads the member hooks_, since the parameter has been moved from by then. This
// relies on hooks_ being declared before hostPresent_ in the class.
MenuBarController::MenuBarController(const MenuBarModels& models, Hooks hooks, QObject* parent)
    : QObject(parent), models_(models), hooks_(std::move(hooks)), hostPresent_(hooks_.hostPresent) {
    // Made before anything can open the panel, as togglePanel() dereferences actions_.
    actions_ = std::make_unique<MenuBarActions>(portsFor(models_, hooks_, *this), models_.profiles);
    // No one can be connected to itemChanged yet, so an owner learns the first state from item().
    install();
    models_.commands.observe(
        AppNotification::orluneMenuBarIconChanged, this, [this] { refreshIcon(); }, Qt::QueuedConnection);
    // Queued: the flag is read back once the recorder has stored it.
    connect(&models_.recorder, &ScreenRecorder::isRecordingChanged, this, [this] { refreshIcon(); },
            Qt::QueuedConnection);
}

// Closing the panel here takes the event filter off the application and emits panelChanged(false)
// while the members are still intact.
MenuBarController::~MenuBarController() {
    closePanel();
    item_.reset();
}

// Made at first use and then kept across removals of the item, so frames already drawn serve the
// next item too. As a child of the controller it is deleted with it.
MenuBarAnimator& MenuBarController::animator() {
    if (!animator_) {
        auto draw = [this](MenuBarIcon runner, int index, bool recording, bool facingLeft) {
            // Colours are read at each drawing, not when the animator is made, so dropping the
            // drawn frames is enough to pick up new ones.
            const QColor foreground = hooks_.foreground ? hooks_.foreground() : QColor(Qt::white);
            const std::optional<QColor> tint =
                recording ? std::nullopt : RunnerGlyphs::chosenTint(models_.preferences);
            return RunnerGlyphs::draw(runner, index, recording, facingLeft, tint, foreground);
        };
        auto apply = [this](const QIcon& icon) {
            // The animator can outlive the item, hence the test at every picture.
            if (item_) item_->setIcon(icon);
        };
        animator_ = new MenuBarAnimator(std::move(draw), std::move(apply), this);
    }
    return *animator_;
}

// Does nothing when an item is already up, so it may be called again at any time; the setting and
// the host are checked afresh at each call.
void MenuBarController::install() {
    if (!models_.preferences.menuBarEnabled() || item_ || !hostPresent_) return;
    item_ = hooks_.makeItem ? hooks_.makeItem() : loadStatusItem();
    // Without an item nothing is connected or announced, and a later install() tries again.
    if (!item_) return;
    connect(item_.get(), &StatusItem::activated, this, &MenuBarController::itemActivated);
    connect(item_.get(), &StatusItem::openRequested, this, [this] {
        if (hooks_.activate) hooks_.activate();
    });
    connect(item_.get(), &StatusItem::quitRequested, this, [this] {
        if (hooks_.quit) hooks_.quit();
    });
    // The item gets its glyph and tooltip before listeners hear of it.
    refreshIcon();
    Q_EMIT itemChanged(true);
}

void MenuBarController::refreshIcon() {
    if (!item_) return;
    const bool recording = models_.recorder.isRecording();
    item_->setToolTip(recording ? tr("Orlune — recording") : tr("Orlune"));
    const AppPreferences& preferences = models_.preferences;
    const MenuBarIcon runner = preferences.menuBarIcon();
    // The tint goes along as text so that a new colour makes a different look, for which the
    // animator draws new frames.
    animator().show(runner, recording, preferences.menuBarAnimates(), preferences.menuBarFacesLeft(),
                    RunnerGlyphs::tintString(preferences));
}

void MenuBarController::remove() {
    if (animator_) animator_->stop();
    // Remembered before the reset, so removing when no item is up emits no itemChanged.
    const bool had = item_ != nullptr;
    item_.reset();
    closePanel();
    if (had) Q_EMIT itemChanged(false);
}

void MenuBarController::setHostPresent(bool present) {
    // A repeated report of the same state ends here. The field has to be set before the branch,
    // because install() reads hostPresent_.
    if (!setField(this, hostPresent_, present, &MenuBarController::hostPresentChanged)) return;
    if (present) {
        install();
    } else {
        remove();
    }
}

// The frames have their colours painted in, so they cannot be recoloured. With no item up,
// refreshIcon() returns at once and the new frames are drawn after the next install().
void MenuBarController::foregroundChanged() {
    if (animator_) animator_->forgetDrawn();
    // Shown again from scratch: the same look would otherwise keep its old frames.
    if (animator_) animator_->stop();
    refreshIcon();
}

void MenuBarController::itemActivated() {
    // Example: an outside click closes the panel, and an activation 120 ms later is swallowed,
    // while one after 300 ms or more opens the panel again. The clock is invalid until the first
    // outside close, and is made invalid after swallowing one activation, so the next one counts
    // even within the 300 ms.
    if (!panel_ && closedByOutsideClick_.isValid() &&
        closedByOutsideClick_.elapsed() < kReopenGuardMilliseconds) {
        // The press on the tray icon closed the panel already.
        closedByOutsideClick_.invalidate();
        return;
    }
    togglePanel();
}

void MenuBarController::togglePanel() {
    if (panel_) {
        closePanel();
        return;
    }
    FloatingPanel::Options options;
    options.level = FloatingPanel::Level::status;
    options.allDesktops = true;
    options.ignoresCycling = true;
    options.cornerRadius = 13;
    options.movableByBackground = false;
    options.session = hooks_.session;
    auto* panel = new FloatingPanel(options);
    // If the window is closed by other means it deletes itself, and the QPointer panel_ turns
    // null, which reads as closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("menuBarPanel"));
    panel->setWindowTitle(QStringLiteral("Orlune tray panel"));
    Palette::applyColorScheme(panel, models_.preferences.panelColorScheme());
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new MenuBarPanel(models_, *actions_, panel);
    layout->addWidget(view);
    // Sized before it is placed, because panelOrigin() needs the final size.
    panel->adjustSize();
    panel->move(panelOrigin(panel->size()));
    panel_ = panel;
    panelView_ = view;
    panel->show();

    // A filter on the application sees presses in all of its widgets, not just the panel's.
    qApp->installEventFilter(this);
    watchingLocalClicks_ = true;
    if (hooks_.watchOutsideClicks) {
        // The callback belongs to the watcher, so it holds the controller weakly and checks it at
        // each press.
        QPointer<MenuBarController> self(this);
        globalClicks_ = hooks_.watchOutsideClicks([self] {
            // Presses inside the panel are heard too; only those elsewhere close it.
            if (!self || !self->panel_) return;
            const QPoint pointer = self->hooks_.pointer ? self->hooks_.pointer() : QCursor::pos();
            if (self->panel_->frameGeometry().contains(pointer)) return;
            self->closeFromOutside();
        });
    }
    Q_EMIT panelChanged(true);
}

QPoint MenuBarController::panelOrigin(QSize size) const {
    std::vector<MenuBarPlacement::Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry()});
    std::optional<MenuBarPlacement::Screen> primary;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        primary = MenuBarPlacement::Screen{screen->geometry(), screen->availableGeometry()};
    std::optional<QRect> itemRect;
    // An item that reports an empty rectangle counts as having no known place, which leaves the
    // pointer for the placement to go by.
    if (item_ && !item_->geometry().isEmpty()) itemRect = item_->geometry();
    const QPoint pointer = hooks_.pointer ? hooks_.pointer() : QCursor::pos();
    return MenuBarPlacement::origin(itemRect, pointer, size, screens, primary).value_or(QPoint(0, 0));
}

// The only way of closing that starts the reopen clock. One press can be heard by both the event
// filter and the desktop watcher; the second report finds no panel and does not restart the clock.
void MenuBarController::closeFromOutside() {
    if (!panel_) return;
    closePanel();
    closedByOutsideClick_.start();
}

void MenuBarController::closePanel() {
    // Watching ends before the test for a panel, so it also ends when the window has already
    // deleted itself.
    globalClicks_.reset();
    if (watchingLocalClicks_) {
        qApp->removeEventFilter(this);
        watchingLocalClicks_ = false;
    }
    if (!panel_) return;
    FloatingPanel* panel = panel_;
    // Cleared before hide(), so code that runs during hiding sees the panel as closed and a nested
    // closePanel() returns early.
    panel_ = nullptr;
    panelView_ = nullptr;
    panel->hide();
    // Deleted later, not at once, because the call may come from a click on a row inside this very
    // panel.
    panel->deleteLater();
    Q_EMIT panelChanged(false);
}

bool MenuBarController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && panel_) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        // The same press can also arrive at a QWindow, where the cast gives null, so only widgets
        // count. window() maps a child widget to its top-level window, which keeps presses on the
        // panel's own rows from closing it.
        if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) && widget &&
            widget->window() != panel_.data()) {
            // A press in another of our windows.
            QMetaObject::invokeMethod(this, [this] { closeFromOutside(); }, Qt::QueuedConnection);
        }
    }
    // The press is never consumed, and the close above is queued, so the clicked widget still gets
    // its press first.
    return QObject::eventFilter(watched, event);
}
