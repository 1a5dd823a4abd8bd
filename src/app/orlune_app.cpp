#include "app/orlune_app.h"

#include "app/camera_choices_keeper.h"
#include "app/camera_settings_adapter.h"
#include "app/current_window_session.h"
#include "app/menu_actions.h"
#include "app/orderly_quit.h"
#include "app/orlune_commands.h"
#include "app/orlune_window.h"
#include "app/recording_end_notice.h"
#include "app/root_view.h"
#include "app/root_view_wiring.h"
#include "app/shortcut_actions.h"
#include "app/startup_gate.h"
#include "app/startup_recovery.h"
#include "app/text_field_shortcut_guard.h"
#include "app/url_capture_commands.h"
#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "camera_ui/notices/countdown_presenter.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/boot_trace.h"
#include "core/capture_file_naming.h"
#include "core/hotkeys.h"
#include "core/icon_switcher.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "core/time_scale.h"
#include "core/url_commands.h"
#include "editing/audio_cleanup.h"
#include "gallery_ui/capture_shelf_view.h"
#include "gallery_ui/photos_access_dialog.h"
#include "gallery_ui/photos_delete_dialog.h"
#include "imaging/codecs/heif_functions.h"
#include "library/gallery.h"
#include "library/local_photo_library.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "media/movies/ffmpeg_functions.h"
#include "menubar/menu_bar_actions.h"
#include "menubar/menu_bar_controller.h"
#include "menubar/menu_bar_countdown.h"
#include "menubar/menu_bar_holder.h"
#include "menubar/menu_bar_models.h"
#include "platform/desktop/activation_policy.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/desktop/desktop_notifications.h"
#include "platform/desktop/tray_host_watch.h"
#include "platform/session/key_grabber_loader.h"
#include "platform/session/screen_capture_loader.h"
#include "platform/session/session_facts.h"
#include "platform/system/launch_arguments.h"
#include "platform/system/process_runner.h"
#include "platform/x11/x11_pointer_watch.h"
#include "platform/x11/xembed_tray_watch.h"
#include "screen/capture_insight.h"
#include "screen/screen_recorder.h"
#include "screen/screen_stream_loader.h"
#include "screen/screenshot.h"
#include "screen/scrolling_capture.h"
#include "screen_ui/capture_bar_controller.h"
#include "screen_ui/desktop_hygiene.h"
#include "screen_ui/region_picker.h"
#include "services/backend/backend_client.h"
#include "services/problem_reports/feedback_delivery_notice.h"
#include "services/problem_reports/feedback_store.h"
#include "services/transcription/transcription.h"
#include "ui/controls/colour_panel.h"
#include "ui/painting/palette.h"
#include "updates/finish_move.h"
#include "updates/homebrew_record.h"
#include "updates/update_check.h"
#include "updates/update_installer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QThreadPool>
#include <QtConcurrent>
#include <QTimer>

Q_LOGGING_CATEGORY(lcApp, "com.renholt.tamsel.app")

namespace {

// How long a camera started with the launch waits for the camera tab to take it over.
constexpr std::chrono::milliseconds kCameraStartLease{3000};
// How long work that the first picture does not need waits for that picture at most.
constexpr std::chrono::milliseconds kStartupGateLimit{3000};
// How long after launching the libraries left out of the start-up are opened.
constexpr std::chrono::milliseconds kDeferredLibrariesDelay{5000};

}  // namespace

OrluneApp::OrluneApp(QObject* parent) : QObject(parent) {
    Boot::begin();
    Boot::installCrashHandlers();

    // The services every model and view may borrow. Making them reads and
    // writes no setting.
    desktopScheme_ = std::make_unique<DesktopColorScheme>(QDBusConnection::sessionBus());
    preferences_ = std::make_unique<AppPreferences>([&desktop = *desktopScheme_] { return desktop.effective(); });
    connect(desktopScheme_.get(), &DesktopColorScheme::changed, preferences_.get(),
            &AppPreferences::desktopSchemeChanged);
    commands_ = std::make_unique<AppCommands>();
    activation_ = std::make_unique<ActivationPolicy>();
    menuBarHolder_ = std::make_unique<MenuBarHolder>(*activation_, *preferences_);
    menuActions_ = std::make_unique<MenuActions>(*commands_, *preferences_, MenuActions::desktopBrowser());
    colourPanel_ = std::make_unique<ColourPanel>();
    delegate_ = std::make_unique<AppDelegate>(*preferences_, *activation_, *menuBarHolder_, [this] { requestQuit(); });

    IconSwitcher::applySavedAtLaunch(*preferences_);
    // Asked now, the desktop's shortcuts portal (Wayland only) answers while
    // the rest starts, instead of while the window waits for its shortcuts.
    keyFacts_ = QtConcurrent::run(&KeyChoiceFacts::ask, SessionFacts::current(), QDBusConnection::sessionBus(),
                                  kShortcutsPortalLimit);

    Boot::mark(QStringLiteral("creating CaptureCore"));
    CaptureCore::Dependencies cameraDependencies;
    cameraDependencies.settings = std::make_shared<CameraSettingsAdapter>(*preferences_);
    capture_ = std::make_unique<CaptureCore>(std::move(cameraDependencies));
    // GStreamer and the cameras are made ready on the camera's own thread
    // while the models and the window are built here.
    capture_->prepare();
    // When the window opens on the camera, the camera starts now: its session
    // is set up as soon as the window has been built, ahead of the first paint,
    // and the camera tab takes this start over when it comes on screen.
    // What the first picture does not need waits until it is on screen: the
    // camera's first frame, or the window's first paint on another tab.
    startupGate_ = std::make_unique<StartupGate>();
    startupGate_->close(TimeScale::scaled(kStartupGateLimit));
    if (opensOnCamera()) {
        connect(capture_.get(), &CaptureCore::aheadPictureWaitOver, startupGate_.get(), &StartupGate::open);
        capture_->startAhead(TimeScale::scaled(kCameraStartLease));
    } else {
        // Opened elsewhere, the camera is not started, but the settings and
        // the tray name the one that is connected: the cameras are listed,
        // none opened, once the first picture is on screen.
        startupGate_->whenOpen(capture_.get(), [capture = capture_.get()] { capture->discoverDevices(); });
    }

    Boot::mark(QStringLiteral("creating OrluneState"));
    state_ = std::make_unique<OrluneState>();

    Boot::mark(QStringLiteral("creating ProfileStore"));
    profiles_ = std::make_unique<ProfileStore>();

    choicesKeeper_ = std::make_unique<CameraChoicesKeeper>(*state_, *profiles_, *preferences_);

    Boot::mark(QStringLiteral("creating PhotoLibrary"));
    // Access to the photo library is asked for over the window when a capture first needs it.
    photosBackend_ = std::make_unique<LocalPhotoLibrary>(
        [this](PhotosAccessLevel level) { return PhotosAccessDialog::ask(level, window_); });
    photosBackend_->setDeletionPrompt([this](int count) { return PhotosDeleteDialog::ask(count, window_); });
    library_ = std::make_unique<PhotoLibrary>(*photosBackend_);
    // Its index (and SQLite with it) is opened once the first picture is on screen.
    startupGate_->whenOpen(this, [backend = photosBackend_.get()] { backend->openInBackground(); });

    Boot::mark(QStringLiteral("wiring state objects"));
    AppPreferences::migrateFromContainer();
    preferences_->migrateMenuBarIcon();
    gallery_ = std::make_unique<Gallery>([preferences = preferences_.get()] {
        return QStringList{preferences->screenshotDirectory(), preferences->recordingDirectory()};
    });
    {
        const SessionFacts& facts = SessionFacts::current();
        ScreenRecorder::Hooks hooks;
        hooks.isWaylandSession = [seesNothing = recordingSeesNothing(facts)] { return seesNothing; };
        recorder_ = std::make_unique<ScreenRecorder>(screenCapture(), loadScreenStreamSource(facts), std::move(hooks));
    }
    // One tidying object for the life of the process: whatever ends a
    // recording, or the process, puts the desktop back; what a crash left
    // hidden is put back now.
    Boot::mark(QStringLiteral("creating DesktopHygiene"));
    processes_ = std::make_unique<SystemProcessRunner>();
    hygiene_ = std::make_unique<DesktopHygiene>(*processes_, DesktopHygiene::defaultStateFile(),
                                                qgetenv("XDG_CURRENT_DESKTOP"));
    hygiene_->restoreAll();
    hygiene_->restoreAround(*recorder_);
    UpdateCheck::Hooks updateHooks;
    updateHooks.mainWindowShown = [this] { return window_ && window_->isVisible() && !window_->isMinimized(); };
    // The relaunch after an armed update ends the process as Quit does.
    updateHooks.quit = [this] { requestQuit(); };
    updates_ = std::make_unique<UpdateCheck>(*preferences_, notifications(), std::move(updateHooks));
    coordinator_ = std::make_unique<CaptureCoordinator>(*capture_, *state_, *profiles_, *library_);

    // Unfinished movies are listed now, before this run can start a
    // recording of its own; what they hold is published in the background.
    Boot::mark(QStringLiteral("recovering interrupted captures"));
    QStringList writtenFolders{CaptureFileNaming::outputDirectory(), preferences_->screenshotDirectory(),
                               preferences_->recordingDirectory()};
    if (QDir(CaptureFileNaming::fallbackOutputDirectory()).exists())
        writtenFolders << CaptureFileNaming::fallbackOutputDirectory();
    startupRecovery_ = std::make_unique<StartupRecovery>(writtenFolders);
    // What a clean-up of the last run was writing, or cleaned and never saved.
    AudioCleanup::discardLeftovers();
    // The sound of a transcription the last run was sending.
    Transcription::discardLeftovers();
    // The staged copies and download parts of an update cut short.
    UpdateInstaller::sweepLeftovers();
    connect(startupRecovery_.get(), &StartupRecovery::finished, this,
            [this](const RecordingRecovery::Outcome& movies, const QStringList&) {
                coordinator_->announceRecoveredRecordings(int(movies.recovered.size()));
            });
    orderlyQuit_ = std::make_unique<OrderlyQuit>(*coordinator_, *recorder_,
                                                 OrderlyQuit::Hooks{{}, [this](bool shown) {
                                                     if (window_)
                                                         window_->showNotice(shown ? OrderlyQuit::kSavingText
                                                                                   : QString());
                                                 },
                                                                   [this] {
                                                                       if (screenCapture_) screenCapture_->abandonWaits();
                                                                   }});

    recordingEndNotice_ = std::make_unique<RecordingEndNotice>(*recorder_, notifications(), [this] {
        const RootView* root = rootView();
        return root && root->tab() == NavTab::screen && window_->isVisible() && !window_->isMinimized();
    });

    installMenuBarController();
    installShortcutActions();
    urlCaptures_ = std::make_unique<UrlCaptureCommands>(*commands_, screenshot());

    connect(delegate_.get(), &AppDelegate::launched, this, &OrluneApp::launchHook);

    // Keys that the menus leave to a text field being edited.
    shortcutGuard_ = std::make_unique<TextFieldShortcutGuard>();
    qApp->installEventFilter(shortcutGuard_.get());
    QApplication::setQuitOnLastWindowClosed(false);
    connect(commands_.get(), &AppCommands::posted, this,
            [](const QString& name) { qCInfo(lcApp).noquote() << "command posted:" << name; });

    Boot::mark(QStringLiteral("App.init finished"));
}

bool OrluneApp::opensOnCamera() const {
    return preferences_->hasOnboarded() && RootView::initialTab(*preferences_) == RootView::Tab::camera;
}

OrluneApp::~OrluneApp() {
    // The window borrows every model: it goes first.
    delete window_.data();
    menuBarHolder_->setController(nullptr);
    menuBar_.reset();
}

// ---- Start-up steps ----

void OrluneApp::installMenuBarController() {
    // The tray panel sees the camera's countdown through a small link.
    menuBarCountdown_ = std::make_unique<MenuBarCountdown>(
        MenuBarCountdown::Hooks{[this] { return countdown().remaining(); },
                                [this](int seconds) { countdown().begin(seconds); }});
    connect(&countdown(), &CountdownPresenter::remainingChanged, menuBarCountdown_.get(),
            &MenuBarCountdown::remainingChanged);
    // The tray item lives while a tray host does: a StatusNotifierItem host,
    // or an XEmbed tray found at start-up.
    trayHosts_ = std::make_unique<TrayHostWatch>(QDBusConnection::sessionBus());
    if (SessionFacts::current().toolkit == SessionFacts::Toolkit::x11) xembedTray_ = XEmbedTrayWatch::open();
    MenuBarController::Hooks hooks;
    // Known from our own watches, not the toolkit's, which decides once and
    // for good at its first look where items go: asked before a host runs,
    // it would never show the item in a host that starts later.
    hooks.hostPresent = trayHostPresent();
    hooks.foreground = [this] {
        return desktopScheme_->effective() == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    };
    hooks.cameraOnScreen = [this] { return cameraTabOnScreen(); };
    hooks.pickRegion = [this](RegionPicking::Completion done) {
        recordingPicker().pick(false, RegionPicking::Confirmation::explicitVerb(QStringLiteral("Record")),
                               std::move(done));
    };
    hooks.activate = [this] { reopen(); };
    hooks.publish = RootViewWiring::refreshAndPublish(*profiles_, *gallery_);
    hooks.quit = [this] { requestQuit(); };
    hooks.watchOutsideClicks = [](std::function<void()> onClick) -> std::unique_ptr<QObject> {
        return X11PointerWatch::open(std::move(onClick));
    };
    hooks.session = windowSession();
    menuBar_ = std::make_unique<MenuBarController>(
        MenuBarModels{*coordinator_, *recorder_, *gallery_, *capture_, *updates_, *library_, *profiles_,
                      *preferences_, *state_, *menuBarCountdown_, screenshot(), *commands_, thumbnails(),
                      notifications()},
        std::move(hooks));
    const auto followHosts = [this] { menuBar_->setHostPresent(trayHostPresent()); };
    connect(trayHosts_.get(), &TrayHostWatch::presentChanged, menuBar_.get(), followHosts);
    if (xembedTray_) connect(xembedTray_.get(), &XEmbedTrayWatch::presentChanged, menuBar_.get(), followHosts);
    connect(desktopScheme_.get(), &DesktopColorScheme::changed, menuBar_.get(),
            [this] { menuBar_->foregroundChanged(); });
    // Without a tray item the application must stay in the taskbar.
    connect(menuBar_.get(), &MenuBarController::itemChanged, this,
            [this] { menuBarHolder_->applyDockVisibility(preferences_->menuBarOnly()); });
    menuBarHolder_->setController(menuBar_.get());
    Boot::mark(QStringLiteral("menu bar item installed"));
    menuBarHolder_->applyDockVisibility(preferences_->menuBarOnly());
}

void OrluneApp::installShortcutActions() {
    ShortcutActions::Hooks hooks;
    hooks.screenTabPresent = [this] {
        const RootView* root = rootView();
        return root && root->tab() == NavTab::screen;
    };
    hooks.takePhoto = [this] { menuBar_->actions().takePhotoWithSelfTimer(); };
    hooks.toggleRecording = [this] { menuBar_->actions().toggleRecording(); };
    hooks.recordRegion = [this] { menuBar_->actions().recordRegion(); };
    hooks.recordWindow = [this] { menuBar_->actions().recordWindow(); };
    hooks.takeShot = [this](Screenshot::Shape shape) { screenshot().take(shape); };
    hooks.toggleCaptureBar = [this] {
        CaptureBarController& bar = captureBar();
        if (bar.hasPanel()) {
            bar.hide();
        } else {
            bar.show();
        }
    };
    shortcutActions_ = std::make_unique<ShortcutActions>(*commands_, std::move(hooks));
}

CaptureBarController& OrluneApp::captureBar() {
    if (!captureBar_) {
        CaptureBarController::Hooks hooks;
        hooks.session = windowSession();
        captureBar_ =
            std::make_unique<CaptureBarController>(screenshot(), *recorder_, *preferences_, *commands_, std::move(hooks));
    }
    return *captureBar_;
}

RegionPicker& OrluneApp::recordingPicker() {
    if (!recordingPicker_)
        recordingPicker_ = std::make_unique<RegionPicker>(screenCapture(), *preferences_, hygiene_->canHideIcons(),
                                                           windowSession());
    return *recordingPicker_;
}

bool OrluneApp::trayHostPresent() const {
    return trayHosts_->present() || (xembedTray_ && xembedTray_->present());
}

bool OrluneApp::cameraTabOnScreen() const {
    const RootView* root = rootView();
    return root && root->tab() == NavTab::camera && window_->isVisible() && !window_->isMinimized();
}

void OrluneApp::launchHook() {
    menuBarHolder_->applyDockVisibility(preferences_->menuBarOnly());
    // The movie and HEIF libraries are not loaded with the application; they
    // are opened in the background once it has settled, so that the first
    // recording (whose start checks its encoder on the main thread) or photo
    // does not wait for them.
    QTimer::singleShot(TimeScale::scaled(kDeferredLibrariesDelay), this, [] {
        QThreadPool::globalInstance()->start(
            [] {
                Ffmpeg::functions();
                Heif::functions();
            },
            QThread::LowestPriority);
    });
    const QString version = QApplication::applicationVersion();
    if (version.isEmpty()) return;
    QThreadPool::globalInstance()->start([version, root = installRoot()] { HomebrewRecord::syncVersion(version, root); },
                                         QThread::LowPriority);
}

// ---- First-use members ----

ThumbnailCache& OrluneApp::thumbnails() {
    if (!thumbnails_) {
        // Movie pictures sized to the grid's largest tile on the screens of this moment.
        thumbnails_ = std::make_unique<ThumbnailCache>(
            nullptr, ThumbnailCache::kDefaultBudgetBytes, 0,
            ThumbnailCache::loaderWithMovieSide(CaptureShelfView::largestMoviePictureSide()));
    }
    return *thumbnails_;
}

Hotkeys& OrluneApp::hotkeys() {
    if (!hotkeys_) {
        keyGrabber_ = loadKeyGrabber(keyFacts_.result());
        hotkeys_ = std::make_unique<Hotkeys>(preferences(), *keyGrabber_);
        // A press after the actions went does nothing: the connection goes with them.
        connect(hotkeys_.get(), &Hotkeys::triggered, shortcutActions_.get(), &ShortcutActions::perform);
    }
    return *hotkeys_;
}

URLCommands& OrluneApp::urls() {
    if (!urls_) {
        // A recording asked for from outside is carried out by the screen tab
        // or, without it, by ShortcutActions: it is always heard.
        URLCommands::Hooks hooks;
        // The commands a desktop binds in place of system-wide keys.
        hooks.runShortcut = [this](Hotkeys::Action action) { hotkeys().fire(action); };
        urls_ = std::make_unique<URLCommands>(*commands_, std::move(hooks));
    }
    return *urls_;
}

DesktopNotifications& OrluneApp::notifications() {
    if (!notifications_) notifications_ = DesktopNotifications::system();
    return *notifications_;
}

Screenshot& OrluneApp::screenshot() {
    if (!screenshot_) {
        screenshot_ = std::make_unique<Screenshot>(*preferences_, screenCapture(), notifications());
        screenshot_->setPicker(std::make_unique<RegionPicker>(screenCapture(), *preferences_, hygiene_->canHideIcons(),
                                                             windowSession()));
        screenshot_->setScrolling(std::make_unique<ScrollingCapture>(screenCapture()));
        screenshot_->setInsight(std::make_unique<CaptureInsight>());
    }
    return *screenshot_;
}

ScreenCaptureService& OrluneApp::screenCapture() {
    if (!screenCapture_) screenCapture_ = loadScreenCapture();
    return *screenCapture_;
}

CountdownPresenter& OrluneApp::countdown() {
    if (!countdown_) countdown_ = std::make_unique<CountdownPresenter>(windowSession());
    return *countdown_;
}

FeedbackStore& OrluneApp::feedback() {
    if (!feedback_) {
        feedback_ = std::make_unique<FeedbackStore>(backend());
        announceFailedDeliveries(*feedback_, notifications());
    }
    return *feedback_;
}

BackendClient& OrluneApp::backend() {
    if (!backend_) backend_ = std::make_unique<BackendClient>();
    return *backend_;
}

// ---- Windows ----

OrluneWindow* OrluneApp::window() const { return window_; }

RootView* OrluneApp::rootView() const { return rootView_; }

OrluneWindow* OrluneApp::showWindow() {
    if (window_) {
        window_->show();
        return window_;
    }
    Boot::mark(QStringLiteral("WindowGroup content building"));
    // The palette is in place before the first widget is made. Set once the
    // widgets exist, it reaches each of them as a change, and the menus and
    // popovers not yet on screen take theirs only after the first paint,
    // which then makes the controls over the picture draw themselves again.
    applyAppearance();
    auto* window = new OrluneWindow;
    window_ = window;

    RootViewModels models{*capture_,
                          *state_,
                          *profiles_,
                          *library_,
                          *gallery_,
                          *coordinator_,
                          *recorder_,
                          thumbnails(),
                          *preferences_,
                          *updates_,
                          hotkeys(),
                          feedback(),
                          backend(),
                          screenshot(),
                          *commands_,
                          *menuActions_,
                          *menuBarHolder_,
                          *colourPanel_,
                          screenCapture(),
                          *photosBackend_,
                          *hygiene_,
                          *startupGate_};
    rootView_ = new RootView(models, RootView::initialTab(*preferences_), window);
    window->setCentralWidget(rootView_);

    OrluneCommands::Hooks menuHooks = OrluneCommands::systemHooks();
    menuHooks.quit = [this] { requestQuit(); };
    auto* menu = new OrluneCommands(*state_, *coordinator_, *capture_, *gallery_, *updates_, *commands_,
                                    *menuActions_, std::move(menuHooks), window);
    menu->populate(window->menuBar());

    // The window's scheme follows the appearance setting and, while that
    // follows the system, the desktop: both arrive as a panel-scheme change.
    connect(preferences_.get(), &AppPreferences::panelColorSchemeChanged, window, [this] { applyAppearance(); });
    connect(preferences_.get(), &AppPreferences::accentChoiceChanged, window, [this] { applyAppearance(); });
    connect(preferences_.get(), &AppPreferences::accentCustomChanged, window, [this] { applyAppearance(); });
    connect(window, &OrluneWindow::closed, this, [this] {
        // Decided once the window is gone, as the last window closing.
        QTimer::singleShot(0, this, &OrluneApp::lastWindowClosed);
    });

    // The camera started with the launch is usually running by now: taken
    // here, its picture is part of the window from the first paint instead
    // of waiting behind it.
    capture_->takeReadyAheadStart();
    window->show();
    Boot::mark(QStringLiteral("window shown"));
    // A window on the camera ends its start-up with the first camera picture.
    if (!opensOnCamera()) {
        Boot::startupDone();
        startupGate_->openAfterFirstPaint(window);
    }
    return window;
}

void OrluneApp::applyAppearance() {
    Palette::setColorScheme(preferences_->panelColorScheme());
    const QVariant custom = preferences_->storedValue(QLatin1String(PreferenceKeys::accentCustom));
    Palette::setAccentSettings(preferences_->accentChoice(),
                               custom.isValid() ? std::optional<QString>(custom.toString()) : std::nullopt);
}

void OrluneApp::lastWindowClosed() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window) return;
    }
    if (delegate_->applicationShouldTerminateAfterLastWindowClosed()) requestQuit();
}

void OrluneApp::requestQuit() { orderlyQuit_->request(); }

void OrluneApp::reopen() {
    bool hasVisibleWindows = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowType() == Qt::Window) hasVisibleWindows = true;
    }
    delegate_->applicationShouldHandleReopen(hasVisibleWindows);
    if (!window_ || !window_->isVisible()) showWindow();
    activation_->activate();
}

void OrluneApp::handleLaunchArguments(const QStringList& arguments, bool fromLaterLaunch) {
    FinishMove::handle(arguments, fromLaterLaunch, installRoot(), [](const QString& path) { return QFile::moveToTrash(path); });
    const QList<QUrl> urls = LaunchArguments::urls(arguments);
    for (const QUrl& url : urls) openUrl(url);
    if (urls.isEmpty() && fromLaterLaunch) reopen();
}

QString OrluneApp::installRoot() {
    return QDir::cleanPath(QApplication::applicationDirPath() + QStringLiteral("/.."));
}

void OrluneApp::openUrl(const QUrl& url) { urls().handle(url); }
