// How movies are encoded for what they are: the editor's copies with the
// preset's look-ahead and key pictures, for a smaller file at the same quality
// (a plain trim keeps the source's own); live recordings with nothing held
// back and a key picture each second, so that a crash keeps all but the last
// second. Read back with ffprobe.
#include "editing/video_editor.h"
#include "media/movies/movie_writer.h"

#include "support/media/ffprobe.h"
#include "support/media/test_clips.h"

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kFrameRate = 30;

// A ball crossing a textured field: motion an encoder predicts from both sides.
void paintMoving(cv::Mat& bgra, int index) {
    bgra.setTo(cv::Scalar(90, 110, 70, 255));
    for (int stripe = 0; stripe < bgra.cols; stripe += 16)
        cv::line(bgra, {stripe, 0}, {stripe + 40, bgra.rows}, cv::Scalar(140, 160, 120, 255), 3);
    cv::circle(bgra, {20 + index * 4 % (bgra.cols - 40), bgra.rows / 3}, 18, cv::Scalar(40, 60, 230, 255), cv::FILLED);
}

TEST(CopyEncoding, EditorCopiesUseTheLookAheadAndKeepEveryFrame) {
    const QTemporaryDir sources;
    const QTemporaryDir output;
    TestClips::Plan plan;
    plan.seconds = 3;
    plan.paint = paintMoving;
    const QString source = QDir(sources.path()).filePath(QStringLiteral("clip.mov"));
    ASSERT_TRUE(TestClips::make(source, plan));

    ImageAdjustments brighter;
    brighter.exposure = 0.3f;
    const struct {
        const char* name;
        ImageAdjustments adjustments;
        std::size_t keyPictures;
    } cases[] = {
        // A plain trim copies the stored pictures between the source's key
        // pictures (one each second here) and encodes only the head before them.
        {"trimmed", {}, 3},
        {"graded", brighter, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        VideoEditor::Edit edit;
        edit.start = 0.5;
        edit.end = 2.5;
        edit.adjustments = row.adjustments;
        const auto copy = VideoEditor::exportClipNow(source, edit, {}, output.path());
        ASSERT_TRUE(copy.has_value()) << qPrintable(copy.error().errorDescription());
        const auto probe = Ffprobe::read(*copy);
        ASSERT_TRUE(probe) << "ffprobe reads the copy";
        // Reordered pictures would end the QuickTime track away from the
        // last picture's end, so a copy keeps them in order too.
        EXPECT_EQ(probe->reorderDelay, 0) << "no B-pictures";
        EXPECT_TRUE(probe->timesRise());
        EXPECT_EQ(probe->videoTimes.size(), 2U * kFrameRate) << "the look-ahead gave every picture back";
        EXPECT_EQ(probe->keyTimes.size(), row.keyPictures) << "no key picture forced each second by the encoder";
    }
}

TEST(CopyEncoding, LiveRecordingsHoldNothingBackAndKeyEachSecond) {
    const QTemporaryDir folder;
    MovieWriterSettings settings;  // as the camera and the screen recorder write
    settings.path = folder.filePath(QStringLiteral("live.mov"));
    settings.width = 320;
    settings.height = 240;
    settings.timeBase = {1, kFrameRate};
    settings.frameRate = kFrameRate;
    auto writer = MovieWriter::create(settings);
    ASSERT_TRUE(writer.has_value()) << qPrintable(writer.error().errorDescription());
    cv::Mat picture(settings.height, settings.width, CV_8UC4);
    for (int index = 0; index < 3 * kFrameRate; ++index) {
        paintMoving(picture, index);
        ASSERT_TRUE((*writer)->appendVideo(picture, index).has_value()) << index;
    }
    ASSERT_TRUE((*writer)->finish().has_value());

    const auto probe = Ffprobe::read(settings.path);
    ASSERT_TRUE(probe) << "ffprobe reads the recording";
    EXPECT_EQ(probe->reorderDelay, 0) << "no B-pictures";
    EXPECT_TRUE(probe->timesRise()) << "pictures are stored as they came";
    EXPECT_EQ(probe->videoTimes.size(), 3U * kFrameRate);
    EXPECT_EQ(probe->keyTimes, (std::vector<double>{0, 1, 2})) << "a key picture each second";
}

}  // namespace
