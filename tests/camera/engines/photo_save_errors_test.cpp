/*
 * Makes a photo fail at the write instead of in the codec, and checks that the engine reports the
 * folder and the system's reason. A replacement JPEG encoder swaps the descriptor under the
 * engine's open file, then runs the real encoder on it.
 */
#include "camera/engines/photo_engine.h"

#include "core/capture_file_naming.h"
#include "imaging/codecs/jpeg_encoder.h"

#include <opencv2/core.hpp>

#include <QDir>
#include <QFileDevice>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

CameraFrame grayFrame() { return {cv::Mat(120, 160, CV_8UC4, cv::Scalar(90, 90, 90, 255)), std::chrono::steady_clock::now()}; }

// An encoder whose file turns into a full disk before the picture is written:
// the bytes go to /dev/full, as they would to a disk with no space left.
std::expected<void, CodecError> encodeOntoAFullDisk(const cv::Mat& image, QIODevice& output) {
    // Only a file device has a descriptor to redirect, so any other output is refused.
    auto* const file = dynamic_cast<QFileDevice*>(&output);
    if (!file) return std::unexpected(CodecError::encodingFailed(QStringLiteral("not a file")));
    // Writes to this device fail with ENOSPC. Duplicating it onto the file's handle keeps the
    // handle number, so the encoder notices nothing until its data is written out.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) return std::unexpected(CodecError::encodingFailed(QStringLiteral("no /dev/full")));
    ::dup2(full, file->handle());
    ::close(full);
    return JpegEncoder::encode(image, output, JpegEncoder::kDefaultQuality);
}

TEST(PhotoSaveErrorsTest, AFailedWriteNamesTheFolderAndTheSystemsReason) {
    auto encoders = StillEncoders::standard();
    encoders.jpeg = &encodeOntoAFullDisk;
    PhotoEngine engine(CaptureMode::photo, encoders);
    engine.receive(grayFrame());

    const auto asset = engine.snapNow(CaptureContext{}, PhotoFormat::jpeg);

    ASSERT_FALSE(asset.has_value());
    const QString folder = QDir::toNativeSeparators(CaptureFileNaming::outputDirectory());
    // The engine has to tell a failed write from a failed encode.
    EXPECT_EQ(asset.error().kind(), CaptureEngineError::Kind::saveFailed);
    // Built with strerror, so the expected text follows the C library's wording and locale.
    EXPECT_EQ(asset.error().errorDescription(), QStringLiteral("The capture could not be saved to ") + folder +
                                                    QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no partial file is left";
}

}  // namespace
