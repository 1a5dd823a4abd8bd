/*
 * Builds the models that the tray tests share, fakes and real ones together, and hands them to a
 * controller as one MenuBarModels.
 */
#include "menubar_models.h"

MenubarModels::MenubarModels(std::unique_ptr<ScreenRecorder> ownRecorder)
    : library(photosBackend),
      coordinator(capture, state, profiles, library,
                  [this] {
                      // Runs while the coordinator is being initialised; sounds is declared before
                      // it in the header and therefore already set.
                      CaptureCoordinator::Options options;
                      options.sounds = sounds;
                      return options;
                  }()),
      gallery([this] { return QStringList{preferences.screenshotDirectory(), preferences.recordingDirectory()}; }),
      recorder(std::move(ownRecorder)),
      screenshot(preferences, screenCapture, notifications),
      countdown(MenuBarCountdown::Hooks{[this] { return countdownRemaining; },
                                        [this](int seconds) { countdownsBegun.append(seconds); }}) {
    updates.setReleaseFeed(QStringLiteral("http://127.0.0.1:1"));  // no test reaches the real feed
}

MenubarModels::~MenubarModels() {
    // The members are still alive in this body, so library work under way can finish before its
    // backend goes.
    capture.stop();
    library.waitForIdle();
}

MenuBarModels MenubarModels::models() {
    // Matched by position, so the order matters; the recorder must not be null here.
    return {coordinator, *recorder,  gallery,  capture,   updates,  library,    profiles,
            preferences, state,      countdown, screenshot, commands, thumbnails, notifications};
}
