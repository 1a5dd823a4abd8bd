#pragma once

#include "app/menu_actions.h"
#include "app/root_view_models.h"
#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "core/hotkeys.h"
#include "menubar/menu_bar_holder.h"
#include "platform/activation_policy.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"
#include "screen_ui/desktop_hygiene.h"
#include "services/feedback_store.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_global_key_grabber.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_process_runner.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "ui/colour_panel.h"
#include "updates/update_check.h"

#include <memory>

// Every model and service the root view and the menus are made with, in the
// test's isolated home: the real coordinator over a camera that is not
// running, a photo library in memory, sounds that are only recorded, a
// desktop without a settings portal and web pages that are only listed.
struct ShellModels {
    ShellModels();
    ~ShellModels();

    RootViewModels rootViewModels();

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::light; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    ActivationPolicy activation;
    MenuBarHolder menuBar{activation, preferences};
    QList<QUrl> openedPages;
    MenuActions menuActions{commands, preferences, [this](const QUrl& url) { openedPages.append(url); }};
    ColourPanel colours;
    CaptureCore capture;
    OrluneState state;
    ProfileStore profiles;
    FakePhotosBackend photosBackend;
    PhotoLibrary library;
    std::shared_ptr<FakeEventSounds> sounds = std::make_shared<FakeEventSounds>();
    CaptureCoordinator coordinator;
    Gallery gallery;
    ScreenRecorder recorder;
    ThumbnailCache thumbnails;
    FakeDesktopNotifications notifications;
    UpdateCheck updates{notifications};
    FakeGlobalKeyGrabber keyGrabber;
    Hotkeys hotkeys{preferences, keyGrabber};
    FeedbackStore feedback;
    FakeScreenCaptureService screenCapture;
    Screenshot screenshot;
    FakeProcessRunner processes;
    DesktopHygiene hygiene{processes, DesktopHygiene::defaultStateFile(), ""};
};
