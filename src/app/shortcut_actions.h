#pragma once

#include "core/hotkeys.h"
#include "screen/screenshot.h"

#include <QObject>

#include <functional>

class AppCommands;

// What the system-wide shortcuts do, for the life of the application rather
// than of a window: each acts from anywhere, the window open, closed or on
// any tab, and never raises it. The recording commands ("orlune.toggleRecording",
// "orlune.recordRegion", posted by the shortcuts, the capture bar and the
// URL commands, and the capture bar's "orlune.recordWindow") are carried out
// by the screen tab while it is there and here otherwise, through the tray's
// own recording actions.
class ShortcutActions : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Whether a screen tab exists to carry out the recording commands.
        std::function<bool()> screenTabPresent;
        // A photo with the self-timer as set, starting the camera when needed.
        std::function<void()> takePhoto;
        // Recording without the screen tab: the display under the pointer,
        // or a region the user draws; either stops a running recording.
        std::function<void()> toggleRecording;
        std::function<void()> recordRegion;
        // Starts a recording of a window; nothing while one runs.
        std::function<void()> recordWindow;
        std::function<void(Screenshot::Shape shape)> takeShot;
        // Shows the floating capture bar, or hides it when it is shown.
        std::function<void()> toggleCaptureBar;
    };

    ShortcutActions(AppCommands& commands, Hooks hooks, QObject* parent = nullptr);

public Q_SLOTS:
    // Carries out one shortcut's action: connected to Hotkeys::triggered.
    void perform(Hotkeys::Action action);

private:
    void takePhoto();
    void postToggleRecording();
    void postRecordRegion();
    void takeShot(Screenshot::Shape shape);
    void toggleCaptureBar();

    AppCommands& commands_;
    Hooks hooks_;
};
