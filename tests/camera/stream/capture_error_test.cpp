#include "camera/stream/capture_error.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(CaptureErrorTest, EveryErrorHasItsOwnSentence) {
    const struct {
        CaptureError error;
        const char* description;
    } table[] = {
        {CaptureError::cannotAddInput(), "The camera could not be added to the capture session."},
        {CaptureError::cannotAddOutput(), "The video output could not be added to the capture session."},
        {CaptureError::accessDenied(), "Access to the camera was refused."},
        // The media framework's own sentence, shown word for word.
        {CaptureError::platform(QStringLiteral("Cannot identify device '/dev/video0'.")),
         "Cannot identify device '/dev/video0'."},
    };
    QSet<QString> seen;
    for (const auto& row : table) {
        const QString description = row.error.errorDescription();
        EXPECT_EQ(description, QString::fromUtf8(row.description));
        EXPECT_FALSE(seen.contains(description)) << row.description;
        seen.insert(description);
    }
}

}  // namespace
