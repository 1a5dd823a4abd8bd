#pragma once

class AppCommands;
class AppPreferences;
class CaptureCoordinator;
class CaptureCore;
class DesktopHygiene;
class ColourPanel;
class BackendClient;
class FeedbackStore;
class Gallery;
class Hotkeys;
class MenuActions;
class MenuBarHolder;
class OrluneState;
class PhotoLibrary;
class PhotosBackend;
class ProfileStore;
class ScreenCaptureService;
class ScreenRecorder;
class StartupGate;
class Screenshot;
class ThumbnailCache;
class UpdateCheck;

// The long-lived models and services the root view is made with. The
// application owns them all; the root view and everything it makes only
// borrow them.
struct RootViewModels {
    CaptureCore& capture;
    OrluneState& state;
    ProfileStore& profiles;
    PhotoLibrary& library;
    Gallery& gallery;
    CaptureCoordinator& coordinator;
    ScreenRecorder& recorder;
    ThumbnailCache& thumbnails;
    AppPreferences& preferences;
    UpdateCheck& updates;
    Hotkeys& hotkeys;
    FeedbackStore& feedback;
    BackendClient& backend;
    Screenshot& screenshot;
    AppCommands& commands;
    MenuActions& menuActions;
    MenuBarHolder& menuBar;
    ColourPanel& colours;
    ScreenCaptureService& screenCapture;
    PhotosBackend& photos;
    DesktopHygiene& hygiene;
    // Holds back what the first picture does not need while it is made.
    StartupGate& startup;
};
