#pragma once

#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "core/app_commands.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "menubar/menu_bar_countdown.h"
#include "menubar/menu_bar_models.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "updates/update_check.h"

#include <memory>

// The models the tray item and its panel are made with, in the test's
// isolated home: a camera that is not running, a photo library in memory, a
// countdown that only counts its beginnings and notifications that are only
// listed. The recorder is the real one unless the test hands its own.
struct MenubarModels {
    explicit MenubarModels(std::unique_ptr<ScreenRecorder> recorder = std::make_unique<ScreenRecorder>());
    ~MenubarModels();

    MenuBarModels models();

    const AppPreferences::DesktopScheme desktop = [] { return ColorScheme::dark; };
    AppPreferences preferences{desktop};
    AppCommands commands;
    CaptureCore capture;
    OrluneState state;
    ProfileStore profiles;
    FakePhotosBackend photosBackend;
    PhotoLibrary library;
    std::shared_ptr<FakeEventSounds> sounds = std::make_shared<FakeEventSounds>();
    CaptureCoordinator coordinator;
    Gallery gallery;
    std::unique_ptr<ScreenRecorder> recorder;
    ThumbnailCache thumbnails;
    FakeDesktopNotifications notifications;
    UpdateCheck updates{notifications};
    FakeScreenCaptureService screenCapture;
    Screenshot screenshot;
    int countdownRemaining = 0;
    QList<int> countdownsBegun;
    MenuBarCountdown countdown;
};
