#pragma once

#include "app/root_view_models.h"
#include "camera/capture_coordinator.h"
#include "camera/stream/capture_core.h"
#include "core/app_preferences.h"
#include "core/orlune_state.h"
#include "core/profile_store.h"
#include "library/gallery.h"
#include "library/photo_library.h"
#include "library/thumbnail_cache.h"
#include "menubar/hotkeys.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"
#include "services/feedback_store.h"
#include "support/fakes/fake_event_sounds.h"
#include "support/fakes/fake_photos_backend.h"
#include "updates/update_check.h"

#include <memory>

// Every model the root view and the menus are made with, in the test's
// isolated home: the real coordinator over a camera that is not running, a
// photo library in memory and sounds that are only recorded.
struct ShellModels {
    ShellModels();
    ~ShellModels();

    RootViewModels rootViewModels();

    CaptureCore capture;
    OrluneState state;
    ProfileStore profiles;
    FakePhotosBackend photosBackend;
    PhotoLibrary library;
    std::shared_ptr<FakeEventSounds> sounds = std::make_shared<FakeEventSounds>();
    CaptureCoordinator coordinator;
    AppPreferences preferences;
    Gallery gallery;
    ScreenRecorder recorder;
    ThumbnailCache thumbnails;
    UpdateCheck updates;
    Hotkeys hotkeys;
    FeedbackStore feedback;
    Screenshot screenshot;
};
