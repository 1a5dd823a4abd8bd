/*
 * Pins down the texts that media errors show and the errors that failing movie writers and readers
 * return. The first test builds errors of three types directly and compares their descriptions
 * with fixed sentences. The second provokes real failures in a temporary folder and checks the
 * kind of error that comes back, which ties the sentences to the situations they describe.
 */
#include "media/gstreamer/gst_camera_pipeline.h"
#include "media/gstreamer/microphone_error.h"
#include "media/movies/movie_error.h"
#include "media/movies/movie_frame_reader.h"
#include "media/movies/movie_writer.h"
#include "support/media/test_media.h"

#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(MediaErrorsTest, EveryErrorHasItsOwnSentence) {
    using Kind = MovieError::Kind;
    using Stage = CameraPipelineBuildError::Stage;
    // Rows with a detail string show how it is used. For a failed read, a camera build error or a
    // failed microphone, the detail replaces the standard sentence: readFailed alone gives "The
    // movie could not be read.", with "End of file" it gives just that. For cannotOpen the detail
    // is a device name and is set into the sentence instead. The fromAverror row expects FFmpeg's
    // own text for the code.
    const struct {
        QString description;
        const char* expected;
    } table[] = {
        {MovieError::invalidSize(641, 480).errorDescription(), "The picture size 641 × 480 cannot be encoded."},
        {MovieError(Kind::outOfMemory).errorDescription(), "Out of memory."},
        {MovieError(Kind::noVideoEncoder).errorDescription(), "No H.264 encoder is available."},
        {MovieError(Kind::noAudioEncoder).errorDescription(), "No AAC encoder is available."},
        {MovieError(Kind::videoTrackRejected).errorDescription(), "The writer rejected the video input."},
        {MovieError(Kind::audioTrackRejected).errorDescription(), "The writer rejected the audio input."},
        {MovieError(Kind::emptyPicture).errorDescription(), "The processed frame was empty."},
        {MovieError(Kind::conversionFailed).errorDescription(), "The picture could not be converted."},
        {MovieError(Kind::soundUnreadable).errorDescription(), "The sound buffer could not be read."},
        {MovieError(Kind::noVideoTrack).errorDescription(), "The file has no video track."},
        {MovieError(Kind::noFrame).errorDescription(), "No frame could be decoded at that time."},
        {MovieError(Kind::noDecoder).errorDescription(), "No decoder is available for this movie."},
        {MovieError(Kind::readFailed).errorDescription(), "The movie could not be read."},
        {MovieError(Kind::readFailed, QStringLiteral("End of file")).errorDescription(), "End of file"},
        {MovieError(Kind::failed).errorDescription(), "The writer failed."},
        {MovieError::fromAverror(AVERROR_INVALIDDATA).errorDescription(), "Invalid data found when processing input"},
        {CameraPipelineBuildError{Stage::source, {}}.errorDescription(), "The camera source could not be made."},
        {CameraPipelineBuildError{Stage::sourceLink, {}}.errorDescription(),
         "The camera could not be connected to the pipeline."},
        {CameraPipelineBuildError{Stage::output, {}}.errorDescription(), "The BGRA video output could not be connected."},
        {CameraPipelineBuildError{Stage::source, QStringLiteral("The JPEG decoder is not installed.")}.errorDescription(),
         "The JPEG decoder is not installed."},
        {MicrophoneError(MicrophoneError::Kind::noMicrophone).errorDescription(), "No microphone was found."},
        {MicrophoneError(MicrophoneError::Kind::cannotOpen, QStringLiteral("USB Mic")).errorDescription(),
         "The microphone USB Mic could not be opened."},
        {MicrophoneError(MicrophoneError::Kind::noConversion).errorDescription(),
         "The sound conversion elements are not installed."},
        {MicrophoneError(MicrophoneError::Kind::cannotConnect).errorDescription(),
         "The microphone could not be connected to the sound conversion."},
        {MicrophoneError(MicrophoneError::Kind::notStarted).errorDescription(), "The microphone could not be started."},
        {MicrophoneError(MicrophoneError::Kind::failed).errorDescription(), "The microphone failed."},
        {MicrophoneError(MicrophoneError::Kind::failed, QStringLiteral("Could not connect to the sound server."))
             .errorDescription(),
         "Could not connect to the sound server."},
    };
    // Shared by the rows of all three error types, so a sentence used by both a movie and a
    // microphone error would fail too.
    QSet<QString> seen;
    for (const auto& row : table) {
        // The expected text is decoded as UTF-8 because the size sentence holds a × sign, which is
        // not ASCII.
        EXPECT_EQ(row.description, QString::fromUtf8(row.expected));
        // Must come before the insert below, or each row would find itself and fail.
        EXPECT_FALSE(seen.contains(row.description)) << row.expected;
        seen.insert(row.description);
    }
}

TEST(MediaErrorsTest, WritersAndReadersSayWhy) {
    // Removes the folder and the movies in it when the test ends.
    QTemporaryDir folder;
    MovieWriterSettings odd;
    odd.path = folder.filePath(QStringLiteral("odd.mov"));
    // The odd width is what gets this size refused; the path lies in an existing folder, so it
    // gives no other cause.
    odd.width = 641;
    odd.height = 480;
    const auto writer = MovieWriter::create(odd);
    // Stops the test here if a writer was made, since the next line reads an error that would not
    // exist.
    ASSERT_FALSE(writer.has_value());
    // Compares with an error built from the same width and height, not just the kind.
    EXPECT_EQ(writer.error(), MovieError::invalidSize(641, 480));

    // Nothing creates this file, so opening it has to fail.
    const auto missing = MovieFrameReader::open(folder.filePath(QStringLiteral("missing.mov")));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind(), MovieError::Kind::failed);
    // Only asks that there is some detail, as its wording comes from FFmpeg and is not this code's
    // to fix.
    EXPECT_FALSE(missing.error().detail().isEmpty()) << "FFmpeg's own words";

    const QString path = folder.filePath(QStringLiteral("short.mov"));
    // Three small pictures are enough: time 0 has a frame and time 60 lies beyond the last one.
    ASSERT_TRUE(TestMedia::writeMovie(path, QSize(64, 48), 3));
    auto reader = MovieFrameReader::open(path);
    ASSERT_TRUE(reader.has_value()) << reader.error().errorDescription().toStdString();
    // This success comes first to show that the file opens and decodes. The failure below, from
    // the same reader with the same box, is then due to the requested time alone.
    EXPECT_TRUE(reader->frameAt(0, QSize(32, 32), 0.05).has_value());
    const auto late = reader->frameAt(60, QSize(32, 32), 0.05);
    ASSERT_FALSE(late.has_value());
    // A time without a picture has its own kind, distinct from the general failure expected for
    // the missing file.
    EXPECT_EQ(late.error().kind(), MovieError::Kind::noFrame);
}

}  // namespace
