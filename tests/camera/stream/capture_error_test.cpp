/*
 * Checks the sentence of each listed CaptureError by handing pairs of error and expected text to
 * expectOwnSentences: three have a fixed sentence, while platform() must give back exactly the
 * text it was made with.
 */
#include "camera/stream/capture_error.h"
#include "support/error_sentences.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptureErrorTest, EveryErrorHasItsOwnSentence) {
    expectOwnSentences<CaptureError>({
        {CaptureError::cannotAddInput(), "The camera could not be added to the capture session."},
        {CaptureError::cannotAddOutput(), "The video output could not be added to the capture session."},
        {CaptureError::accessDenied(), "Access to the camera was refused."},
        // The media framework's own sentence, shown word for word.
        {CaptureError::platform(QStringLiteral("Cannot identify device '/dev/video0'.")),
         "Cannot identify device '/dev/video0'."},
    });
}

}  // namespace
