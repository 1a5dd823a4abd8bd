/*
 * Pins the full user-facing sentence of capture errors, built by passing each error and its
 * expected text to a shared helper.
 */
#include "camera/engines/capture_engine_error.h"
#include "support/error_sentences.h"

#include <gtest/gtest.h>

namespace {

// Folder and reason must appear unchanged in the sentence. A reason is placed last with nothing
// added after it, so one that brings its own full stop, as the H.264 text does, ends with just
// that one.
TEST(EngineErrorsTest, EveryErrorHasItsOwnSentence) {
    expectOwnSentences<CaptureEngineError>({
        {CaptureEngineError::encodingFailed(QStringLiteral("disk full")), "The capture could not be encoded: disk full"},
        {CaptureEngineError::saveFailed(QStringLiteral("/home/ada/Pictures/Tamsel"), QStringLiteral("Permission denied")),
         "The capture could not be saved to /home/ada/Pictures/Tamsel: Permission denied"},
        {CaptureEngineError::writerSetupFailed(QStringLiteral("No H.264 encoder is available.")),
         "The video writer could not start: No H.264 encoder is available."},
        {CaptureEngineError::noFrameAvailable(), "No camera frame was available to capture."},
        {CaptureEngineError::notCapturing(), "There is no capture in progress to finish."},
        {CaptureEngineError::cannotWrite(QStringLiteral("/media/card"), QStringLiteral("Permission denied")),
         "The movie could not be written to /media/card: Permission denied"},
    });
}

}  // namespace
