#include "app/root_view_wiring.h"

#include "app/current_window_session.h"
#include "app/startup_gate.h"
#include "camera/capture_coordinator.h"
#include "core/app_preferences.h"
#include "core/boot_trace.h"
#include "core/hotkeys.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/when_ready.h"
#include "library/gallery.h"
#include "library/widget_bridge.h"
#include "platform/screen/display_map.h"
#include "platform/screen/screen_capture_service.h"
#include "screen/screenshot.h"
#include "screen/shot_examining.h"
#include "screen_ui/pinned_window_controller.h"
#include "screen_ui/preview_window_controller.h"
#include "screen_ui/scrolling_capture_bar.h"
#include "updates/update_check.h"

#include <QGuiApplication>
#include <QThreadPool>

#include <memory>

RootViewWiring::RootViewWiring(const RootViewModels& models, QObject* parent) : QObject(parent), models_(models) {}

PreviewWindowController* RootViewWiring::previewWindow() const { return previewWindow_; }
PinnedWindowController* RootViewWiring::pinned() const { return pinned_; }
ScrollingCaptureBar* RootViewWiring::scrollingBar() const { return scrollingBar_; }

std::optional<WidgetCounts> RootViewWiring::currentCounts(const ProfileStore& profiles) {
    const auto& current = profiles.current();
    if (!current) return std::nullopt;
    return WidgetCounts{current->stats.photoCount, current->stats.videoCount, current->stats.lastCapture};
}

std::function<void()> RootViewWiring::refreshAndPublish(ProfileStore& profiles, Gallery& gallery) {
    // The snapshot is published once the refresh has landed, so that it lists
    // the capture that prompted it. Reading the captures and writing their
    // thumbnails is file work for a worker; one queue keeps publications in
    // order, so two never share the thumbnails folder at once.
    auto queue = std::make_shared<QThreadPool>();
    queue->setMaxThreadCount(1);
    queue->setObjectName(QStringLiteral("orlune.widget.snapshot"));
    return [profiles = QPointer<ProfileStore>(&profiles), gallery = QPointer<Gallery>(&gallery), queue] {
        if (!gallery) return;
        whenFinished(gallery->refresh(), gallery.data(), [profiles, gallery, queue](const QFuture<void>&) {
            queue->start([counts = profiles ? currentCounts(*profiles) : std::nullopt, items = gallery->items()] {
                WidgetBridge::publish(counts, items);
            });
        });
    };
}

void RootViewWiring::appear() {
    if (appeared_) return;
    appeared_ = true;
    Boot::mark(QStringLiteral("RootView appeared — window exists"));

    // The update check's first request loads the TLS library and its
    // certificates, and its answer comes much later anyway: it waits until
    // the window's first picture is on screen.
    models_.startup.whenOpen(this, [this] { startUpdateTasks(); });
    // The shortcuts' actions belong to the application, so that they outlive
    // this view; they are placed once a window has been seen and its first
    // picture is on screen (each X grab waits for the server's answer; a
    // portal session is a conversation on the bus).
    models_.startup.whenOpen(this, [&hotkeys = models_.hotkeys] { hotkeys.registerShortcuts(); });
    connectScreenshot();

    if (const auto& profile = models_.profiles.current()) models_.state.apply(*profile);
    const auto publish = refreshAndPublish(models_.profiles, models_.gallery);
    publish();
    connect(&models_.coordinator, &CaptureCoordinator::captureStored, this, publish);
}

void RootViewWiring::startUpdateTasks() {
    UpdateCheck& updates = models_.updates;
    AppPreferences& preferences = models_.preferences;
    updates.watchForReleases();
    // With checks off nothing is asked of the feed until the user asks (Check
    // for Updates…, What's New): the notes of this version wait for a launch
    // with checks on, as notes that could not be read do.
    if (!preferences.checkForUpdates()) {
        Boot::mark(QStringLiteral("update tasks: checks off, the feed is not asked"));
        return;
    }
    Boot::mark(QStringLiteral("update tasks: checking"));
    updates.performCheck(UpdateCheck::CheckReason::scheduled);

    const QString running = UpdateCheck::currentVersion();
    if (preferences.notesShownFor() == running) return;
    // Not tied to the view: the notes setting moves on even if the window closes first.
    // Notes that could not be read are tried again on the next launch.
    updates.loadNotesForCurrentVersion().then(
        &updates, [&updates, preferences = QPointer<AppPreferences>(&preferences), running,
                   self = QPointer<RootViewWiring>(this)](const std::expected<void, UpdateError>& loaded) {
            if (!preferences || !loaded) return;
            if (updates.installedNotes() && !preferences->notesShownFor().isEmpty() && self) {
                Q_EMIT self->whatsNewDue();
            }
            preferences->setNotesShownFor(running);
        });
}

void RootViewWiring::connectScreenshot() {
    Screenshot& screenshot = models_.screenshot;
    AppPreferences& preferences = models_.preferences;
    screenshot.photos = &models_.library;
    connect(&screenshot, &Screenshot::saved, this, [gallery = QPointer<Gallery>(&models_.gallery)] {
        if (gallery) gallery->refresh();
    });

    // The panels' windows are placed by whoever the session says.
    const WindowSession session = windowSession();
    PreviewWindowController::Hooks previewHooks;
    previewHooks.session = session;
    previewWindow_ = new PreviewWindowController(screenshot, preferences, std::move(previewHooks), this);
    previewWindow_->build();
    if (ShotExamining* insight = screenshot.insight()) {
        // The newest findings become the chip on the newest card.
        connect(insight, &ShotExamining::findingsChanged, previewWindow_->layer(), &ShotPreviewLayer::setFindings);
        previewWindow_->layer()->setFindings(insight->findings());
    }

    PinnedWindowController::Hooks pinnedHooks;
    pinnedHooks.session = session;
    pinned_ = new PinnedWindowController(preferences, std::move(pinnedHooks), this);
    connect(&screenshot, &Screenshot::takingScrollingShotChanged, pinned_, &PinnedWindowController::standAside);
    connect(&screenshot, &Screenshot::pinRequested, pinned_,
            [pinned = pinned_.data(), &preferences](const Screenshot::Shot& shot) {
                pinned->pin(shot, preferences.panelColorScheme());
            });

    ScrollingCaptureBar::Hooks scrollingHooks;
    scrollingHooks.screenOf = [&capture = models_.screenCapture](uint32_t displayID) -> QScreen* {
        const auto content = capture.shareableContent();
        if (!content) return nullptr;
        return DisplayMap(content->monitors, QGuiApplication::screens()).screen(displayID);
    };
    scrollingHooks.session = session;
    scrollingBar_ = new ScrollingCaptureBar(screenshot, preferences, std::move(scrollingHooks), this);
    connect(&screenshot, &Screenshot::scrollingBegan, scrollingBar_, &ScrollingCaptureBar::show);
}
