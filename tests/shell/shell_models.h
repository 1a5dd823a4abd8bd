#pragma once

#include "app/app_preferences.h"
#include "app/orlune_state.h"
#include "app/profile_store.h"
#include "app/root_view_models.h"
#include "camera/capture_core.h"
#include "library/gallery.h"
#include "library/thumbnail_cache.h"
#include "menubar/hotkeys.h"
#include "screen/screen_recorder.h"
#include "screen/screenshot.h"
#include "services/feedback_store.h"
#include "updates/update_check.h"

#include <QString>

#include <functional>
#include <optional>

// Every model the root view and the menus are made with, in the test's
// isolated home, and a coordinator stand-in that counts what it is asked.
struct ShellModels {
    ShellModels();

    RootViewModels rootViewModels();

    CaptureCore capture;
    OrluneState state;
    ProfileStore profiles;
    AppPreferences preferences;
    Gallery gallery;
    ScreenRecorder recorder;
    ThumbnailCache thumbnails;
    UpdateCheck updates;
    Hotkeys hotkeys;
    FeedbackStore feedback;
    Screenshot screenshot;

    int triggers = 0;
    int countdownCancels = 0;
    std::optional<QString> lastCapture;
    std::function<void()> afterCapture;
    ShutterActions shutter();
};
