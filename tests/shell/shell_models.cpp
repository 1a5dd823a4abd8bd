/*
 * Wires the shell tests' models together and bundles them for the root view, with callbacks that
 * count or keep in this object what they are asked.
 */
#include "shell_models.h"

// The folders are read from preferences whenever the gallery asks, so a later change of directory
// is seen.
ShellModels::ShellModels()
    : gallery([this] { return QStringList{preferences.screenshotDirectory(), preferences.recordingDirectory()}; }),
      screenshot(preferences) {}

// The callbacks hold this, so the object must stay in place and outlive them.
ShutterActions ShellModels::shutter() {
    return {[this] { ++triggers; }, [this] { ++countdownCancels; }, [this] { return lastCapture; }};
}

// The hook handed over is kept in afterCapture, where a test can call it to play the end of a
// capture.
RootViewModels ShellModels::rootViewModels() {
    return {capture,
            state,
            profiles,
            nullptr,
            gallery,
            shutter(),
            [this](std::function<void()> hook) { afterCapture = std::move(hook); },
            recorder,
            thumbnails,
            preferences,
            updates,
            hotkeys,
            feedback,
            screenshot};
}
