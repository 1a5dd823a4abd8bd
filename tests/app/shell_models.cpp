#include "shell_models.h"

ShellModels::ShellModels()
    : library(photosBackend),
      coordinator(capture, state, profiles, library,
                  [this] {
                      CaptureCoordinator::Options options;
                      options.sounds = sounds;
                      return options;
                  }()),
      gallery([this] { return QStringList{preferences.screenshotDirectory(), preferences.recordingDirectory()}; }),
      screenshot(preferences, screenCapture, notifications) {
    updates.setReleaseFeed(QStringLiteral("http://127.0.0.1:1"));  // no test reaches the real feed
}

ShellModels::~ShellModels() {
    capture.stop();
    library.waitForIdle();
}

RootViewModels ShellModels::rootViewModels() {
    return {capture,    state,       profiles, library, gallery,  coordinator, recorder,   thumbnails,
            preferences, updates,    hotkeys,  feedback, screenshot, commands, menuActions, menuBar, colours,
            screenCapture, photosBackend, hygiene};
}
