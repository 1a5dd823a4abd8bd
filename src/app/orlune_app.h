#pragma once

#include "app/app_delegate.h"
#include "platform/session/key_backend_choice.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class ActivationPolicy;
class AppCommands;
class AppPreferences;
class BackendClient;
class CameraChoicesKeeper;
class CaptureBarController;
class CaptureCoordinator;
class CaptureCore;
class ColourPanel;
class CountdownPresenter;
class DesktopColorScheme;
class DesktopHygiene;
class DesktopNotifications;
class FeedbackStore;
class Gallery;
class GlobalKeyGrabber;
class Hotkeys;
class LocalPhotoLibrary;
class MenuActions;
class MenuBarController;
class MenuBarCountdown;
class MenuBarHolder;
class OrluneState;
class OrderlyQuit;
class OrluneWindow;
class PhotoLibrary;
class ProfileStore;
class RecordingEndNotice;
class RootView;
class RegionPicker;
class ScreenCaptureService;
class ShortcutActions;
class StartupGate;
class StartupRecovery;
class SystemProcessRunner;
class ScreenRecorder;
class Screenshot;
class TextFieldShortcutGuard;
class ThumbnailCache;
class TrayHostWatch;
class XEmbedTrayWatch;
class URLCommands;
class UrlCaptureCommands;
class UpdateCheck;

// The application: makes every long-lived model and service in a fixed order
// (each model's step written to the boot trace), owns them for the life of
// the process and hands them to the window's content, the main menu and the
// menu-bar item. Made once, on the main thread, after the application object
// and before any window.
class OrluneApp : public QObject {
    Q_OBJECT

public:
    explicit OrluneApp(QObject* parent = nullptr);
    ~OrluneApp() override;

    // ---- Windows ----

    // Makes a window with the main menu and the root view, and shows it.
    OrluneWindow* showWindow();
    OrluneWindow* window() const;
    RootView* rootView() const;
    // Brings the window back, or makes a new one when it was closed.
    void reopen();

    // The command line of this or a later launch: "orlune:" URLs are handled,
    // "--finish-move <old install>" only on this launch's own (FinishMove),
    // anything else is ignored; a later launch without URLs asks to reopen.
    void handleLaunchArguments(const QStringList& arguments, bool fromLaterLaunch);
    void openUrl(const QUrl& url);

    AppDelegate& delegate() { return *delegate_; }

    // Quit, the last window closing, SIGTERM and SIGHUP: the application
    // ends once every running recording is finished and published.
    void requestQuit();
    OrderlyQuit& orderlyQuit() const { return *orderlyQuit_; }
    // What a crash left in the folders the application writes to, dealt
    // with in the background from start-up on.
    StartupRecovery& startupRecovery() const { return *startupRecovery_; }

    // ---- Models ----
    CaptureCore& capture() const { return *capture_; }
    OrluneState& state() const { return *state_; }
    ProfileStore& profiles() const { return *profiles_; }
    PhotoLibrary& library() const { return *library_; }
    AppPreferences& preferences() const { return *preferences_; }
    Gallery& gallery() const { return *gallery_; }
    ScreenRecorder& recorder() const { return *recorder_; }
    UpdateCheck& updates() const { return *updates_; }
    DesktopHygiene& hygiene() const { return *hygiene_; }
    CaptureCoordinator& coordinator() const { return *coordinator_; }

    // ---- Services ----
    AppCommands& commands() const { return *commands_; }
    ActivationPolicy& activationPolicy() const { return *activation_; }
    MenuBarHolder& menuBarHolder() const { return *menuBarHolder_; }
    MenuActions& menuActions() const { return *menuActions_; }
    ColourPanel& colourPanel() const { return *colourPanel_; }

    // Made on first use.
    ThumbnailCache& thumbnails();
    Hotkeys& hotkeys();
    URLCommands& urls();
    DesktopNotifications& notifications();
    Screenshot& screenshot();
    ScreenCaptureService& screenCapture();
    CountdownPresenter& countdown();
    FeedbackStore& feedback();
    BackendClient& backend();

private:
    void installMenuBarController();
    void installShortcutActions();
    // The floating capture bar of the shortcut, and the picker of a region
    // recorded without the screen tab: made on first use, kept for the
    // application's life, so that they work with the window closed.
    CaptureBarController& captureBar();
    RegionPicker& recordingPicker();
    // A StatusNotifierItem host or an XEmbed tray runs now.
    bool trayHostPresent() const;
    // The camera tab is in a window that is shown and not minimised.
    bool cameraTabOnScreen() const;
    // The window opens on the camera tab, whose camera starts with the launch.
    bool opensOnCamera() const;
    void launchHook();
    // The folder the running program's bin/ lies in.
    static QString installRoot();
    void applyAppearance();
    void lastWindowClosed();

    // Declared before everything that borrows them, so that they go last.
    std::unique_ptr<DesktopColorScheme> desktopScheme_;
    std::unique_ptr<AppPreferences> preferences_;
    std::unique_ptr<AppCommands> commands_;
    std::unique_ptr<ActivationPolicy> activation_;
    std::unique_ptr<MenuBarHolder> menuBarHolder_;
    std::unique_ptr<MenuActions> menuActions_;
    std::unique_ptr<ColourPanel> colourPanel_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<StartupGate> startupGate_;
    std::unique_ptr<CaptureCore> capture_;
    std::unique_ptr<OrluneState> state_;
    std::unique_ptr<ProfileStore> profiles_;
    std::unique_ptr<CameraChoicesKeeper> choicesKeeper_;
    std::unique_ptr<LocalPhotoLibrary> photosBackend_;
    std::unique_ptr<PhotoLibrary> library_;
    std::unique_ptr<Gallery> gallery_;
    std::unique_ptr<ScreenCaptureService> screenCapture_;  // before the recorder, which borrows it
    std::unique_ptr<ScreenRecorder> recorder_;
    std::unique_ptr<SystemProcessRunner> processes_;
    std::unique_ptr<DesktopHygiene> hygiene_;
    std::unique_ptr<UpdateCheck> updates_;
    std::unique_ptr<CaptureCoordinator> coordinator_;
    std::unique_ptr<ThumbnailCache> thumbnails_;
    // How system-wide keys are taken, read on Qt's pool while the start-up goes on:
    // in a Wayland session it asks the desktop's portal, which may be slow to answer.
    QFuture<KeyChoiceFacts> keyFacts_;
    std::unique_ptr<GlobalKeyGrabber> keyGrabber_;  // before the shortcuts, which borrow it
    std::unique_ptr<Hotkeys> hotkeys_;
    std::unique_ptr<URLCommands> urls_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<Screenshot> screenshot_;
    std::unique_ptr<CountdownPresenter> countdown_;
    std::unique_ptr<BackendClient> backend_;  // before the store, which borrows it
    std::unique_ptr<FeedbackStore> feedback_;
    std::unique_ptr<MenuBarCountdown> menuBarCountdown_;
    std::unique_ptr<TrayHostWatch> trayHosts_;
    std::unique_ptr<XEmbedTrayWatch> xembedTray_;
    std::unique_ptr<MenuBarController> menuBar_;
    std::unique_ptr<CaptureBarController> captureBar_;
    std::unique_ptr<RegionPicker> recordingPicker_;
    std::unique_ptr<ShortcutActions> shortcutActions_;
    std::unique_ptr<UrlCaptureCommands> urlCaptures_;
    std::unique_ptr<TextFieldShortcutGuard> shortcutGuard_;
    std::unique_ptr<StartupRecovery> startupRecovery_;
    std::unique_ptr<OrderlyQuit> orderlyQuit_;
    std::unique_ptr<RecordingEndNotice> recordingEndNotice_;
    QPointer<OrluneWindow> window_;
    QPointer<RootView> rootView_;  // the window's content
};
