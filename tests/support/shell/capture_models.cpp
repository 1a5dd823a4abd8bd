/*
 * Wires one set of models over fakes and, on the way out, quiets what works in the background
 * before the members go.
 */
#include "support/shell/capture_models.h"

CaptureModels::CaptureModels(ColorScheme scheme)
    : desktop([scheme] { return scheme; }),
      library(photosBackend),
      coordinator(capture, state, profiles, library,
                  [this] {
                      // Reads `sounds` while the members are still being made: it must stay
                      // declared before `coordinator`.
                      CaptureCoordinator::Options options;
                      options.sounds = sounds;
                      return options;
                  }()),
      gallery([this] { return QStringList{preferences.screenshotDirectory(), preferences.recordingDirectory()}; }),
      screenshot(preferences, screenCapture, notifications) {
    preferences.setReleaseFeed(QStringLiteral("http://127.0.0.1:1"));  // no test reaches the real feed
}

CaptureModels::~CaptureModels() {
    capture.stop();
    library.waitForIdle();
}
