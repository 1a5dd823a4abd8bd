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
#include "screen/screen_recorder.h"
#include "support/screen/system_screen_recorder.h"
#include "screen/screenshot.h"
#include "support/fakes/fake_desktop_notifications.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_photos_backend.h"
#include "support/fakes/fake_screen_capture_service.h"
#include "updates/update_check.h"

#include <memory>

// The models that the window and the tray item are both made with, in the
// test's isolated home: the real coordinator over a camera that is not
// running, a photo library in memory, sounds that are only recorded, screen
// grabs from a stand-in and notifications that are only listed. The shell's
// and the tray's fixtures add what only they need.
struct CaptureModels {
    // `scheme`: what the desktop says its colour scheme is.
    explicit CaptureModels(ColorScheme scheme);
    ~CaptureModels();
    CaptureModels(const CaptureModels&) = delete;
    CaptureModels& operator=(const CaptureModels&) = delete;

    const AppPreferences::DesktopScheme desktop;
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
    SystemScreenRecorder systemScreen;
    ScreenRecorder& recorder = systemScreen.recorder;
    ThumbnailCache thumbnails;
    FakeDesktopNotifications notifications;
    UpdateCheck updates{preferences, notifications};
    FakeScreenCaptureService screenCapture;
    Screenshot screenshot;
};
