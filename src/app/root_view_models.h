#pragma once

#include "app/shutter_actions.h"

#include <functional>

class AppPreferences;
class CaptureCore;
class FeedbackStore;
class Gallery;
class Hotkeys;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class ScreenRecorder;
class Screenshot;
class ThumbnailCache;
class UpdateCheck;

// The long-lived models the root view is made with. The application owns
// them all; the root view and everything it makes only borrow them.
struct RootViewModels {
    CaptureCore& capture;
    OrluneState& state;
    ProfileStore& profiles;
    PhotoLibrary* library;  // none until the photo library exists
    Gallery& gallery;
    ShutterActions shutter;
    // Installs the hook the coordinator calls after each stored capture.
    std::function<void(std::function<void()> afterCapture)> installAfterCaptureHook;
    ScreenRecorder& recorder;
    ThumbnailCache& thumbnails;
    AppPreferences& preferences;
    UpdateCheck& updates;
    Hotkeys& hotkeys;
    FeedbackStore& feedback;
    Screenshot& screenshot;
};
