#pragma once

class AppCommands;
class AppPreferences;
class CaptureCore;
class CaptureCoordinator;
class DesktopNotifications;
class Gallery;
class MenuBarCountdown;
class OrluneState;
class PhotoLibrary;
class ProfileStore;
class ScreenRecorder;
class Screenshot;
class ThumbnailSource;
class UpdateCheck;

// The long-lived models the tray item and its panel read and act on; the
// application owns them all for the life of the process.
struct MenuBarModels {
    CaptureCoordinator& coordinator;
    ScreenRecorder& recorder;
    Gallery& gallery;
    CaptureCore& capture;
    UpdateCheck& updates;
    PhotoLibrary& library;
    ProfileStore& profiles;
    AppPreferences& preferences;
    OrluneState& state;
    MenuBarCountdown& countdown;
    Screenshot& screenshot;
    AppCommands& commands;
    ThumbnailSource& thumbnails;
    DesktopNotifications& notifications;
};
