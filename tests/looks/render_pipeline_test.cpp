/*
 * Runs Looks::process on generated pictures with different CaptureContext settings and compares
 * the result with a picture built independently, from OpenCV crops, single filters or an earlier
 * call. The geometry tests come first, then neutral settings, single stages, the order of the
 * looks, formats handed back untouched and several threads at once. Pixel comparisons go through
 * maxDifference, so a tolerance of 0 asks for identical pixels and a larger one states how far the
 * worst channel value may be off.
 */
#include "imaging/color_filters.h"
#include "looks/look_recipes.h"
#include "looks/render_pipeline.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The largest absolute difference in any channel of any pixel, so one bad pixel is enough to
// exceed a limit. cv::norm throws on pictures of different sizes; 1e9 makes such a pair fail an
// upper limit instead.
double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

TEST(RenderPipelineTest, GeometryFollowsZoomThenAspect) {
    const struct {
        const char* name;
        cv::Size frame;
        // The rows with 1.001 and 0.5 expect the whole frame with exact pixels: neither a zoom
        // that close to 1 nor one below it may cause a resampling.
        double zoom;
        std::optional<double> ratio;
        bool mirrored;
        // Always centred. Zoom 2 shows 1920 / 2 = 960 by 540 pixels, starting at (1920 - 960) / 2
        // = 480 and (1080 - 540) / 2 = 270. 16:9 on 1440x1080 keeps the width, takes 1440 * 9 / 16
        // = 810 rows and starts at (1080 - 810) / 2 = 135.
        cv::Rect shown;  // the part of the frame the result shows
        // A zoom is scaled back up to the frame's size, while an aspect crop keeps the pixels it
        // cut out. Only the rows with zoom 2 therefore differ in size from the part they show.
        cv::Size size;   // the result's size
    } rows[] = {
        {"zoom 2", {1920, 1080}, 2.0, {}, false, {480, 270, 960, 540}, {1920, 1080}},
        {"zoom 1.001", {1920, 1080}, 1.001, {}, false, {0, 0, 1920, 1080}, {1920, 1080}},
        {"zoom 0.5", {1920, 1080}, 0.5, {}, false, {0, 0, 1920, 1080}, {1920, 1080}},
        {"square", {1920, 1080}, 1.0, 1.0, false, {420, 0, 1080, 1080}, {1080, 1080}},
        {"16:9 on 16:9", {1920, 1080}, 1.0, 16.0 / 9.0, false, {0, 0, 1920, 1080}, {1920, 1080}},
        {"16:9 on 4:3", {1440, 1080}, 1.0, 16.0 / 9.0, false, {0, 135, 1440, 810}, {1440, 810}},
        {"mirrored", {1920, 1080}, 1.0, {}, true, {0, 0, 1920, 1080}, {1920, 1080}},
        {"mirrored zoom 2", {1920, 1080}, 2.0, {}, true, {480, 270, 960, 540}, {1920, 1080}},
    };
    for (const auto& row : rows) {
        const cv::Mat frame = LooksTest::testPicture(row.frame, true);
        CaptureContext context;
        context.zoom = row.zoom;
        context.aspectRatio = row.ratio;
        context.mirrored = row.mirrored;
        const cv::Mat out = Looks::process(frame, context);
        // Has to stop the test on a mismatch, because cutting the inner rectangle out of a smaller
        // result below would throw.
        ASSERT_EQ(out.size(), row.size) << row.name;
        EXPECT_TRUE(out.isContinuous()) << row.name;
        cv::Mat expected = frame(row.shown);
        const bool scaled = row.shown.size() != row.size;
        if (scaled) cv::resize(expected, expected, row.size, 0, 0, cv::INTER_LINEAR);
        // Without a resize, expected is still a view of the frame's own pixels, and this flip
        // turns them in place. It may only happen after process has read the frame, and each row
        // needs a fresh one.
        if (row.mirrored) cv::flip(expected, expected, 1);
        // Crops are exact. A zoom resamples the frame itself, so its outermost
        // pixels may blend in the frame just outside the zoomed region, which
        // resizing a cut-out cannot see; inside, they agree to rounding.
        const cv::Rect inner = scaled ? cv::Rect(2, 2, row.size.width - 4, row.size.height - 4) : cv::Rect({}, row.size);
        EXPECT_LE(maxDifference(out(inner), expected(inner)), scaled ? 2 : 0) << row.name;
    }
}

TEST(RenderPipelineTest, AspectCropIsTakenFromTheZoomedPicture) {
    const cv::Mat frame = LooksTest::testPicture({1920, 1080}, false);
    CaptureContext zoomOnly;
    zoomOnly.zoom = 2;
    CaptureContext zoomAndSquare = zoomOnly;
    zoomAndSquare.aspectRatio = 1.0;
    const cv::Mat zoomed = Looks::process(frame, zoomOnly);
    // The square is the middle 1080 columns of the zoomed picture, from x = 420. In the frame that
    // is a 540 pixel square starting at x = 480 + 420 / 2 = 690. The tolerance of 0 means the crop
    // may not resample the picture again.
    EXPECT_EQ(maxDifference(Looks::process(frame, zoomAndSquare), zoomed(cv::Rect(420, 0, 1080, 1080))), 0);
}

TEST(RenderPipelineTest, NeutralSettingsAndUnknownLooksLeaveTheFrameAlone) {
    const cv::Mat frame = LooksTest::testPicture({320, 180}, false);
    CaptureContext context;
    EXPECT_EQ(maxDifference(Looks::process(frame, context), frame), 0);
    context.styleID = QStringLiteral("noSuchStyle");
    context.effectID = QStringLiteral("noSuchEffect");
    context.filterID = QStringLiteral("noSuchFilter");
    // The same context has just passed as neutral, so a difference here can only come from an id
    // that was not found.
    EXPECT_EQ(maxDifference(Looks::process(frame, context), frame), 0);
}

TEST(RenderPipelineTest, ExposureAloneIsTheExposureFilter) {
    const cv::Mat frame = LooksTest::testPicture({320, 180}, false);
    CaptureContext context;
    context.exposureBias = -0.5;
    const cv::Mat expected = Imaging::exposureAdjust(Imaging::Image(frame), -0.5f).render();
    // With no other stage active there is no extra rounding, so the match has to be exact.
    EXPECT_EQ(maxDifference(Looks::process(frame, context), expected), 0);
}

TEST(RenderPipelineTest, PortraitBlurWithoutAPersonChangesNothingAndLaterStagesStillRun) {
    const cv::Mat frame = LooksTest::testPicture({640, 360}, false);
    CaptureContext withBlur;
    withBlur.portraitBlur = 14;
    // Gives a stage after the blur something visible to do. Without it, the last check could not
    // tell whether a missing person ends the whole pipeline or just the blur.
    withBlur.filterID = QStringLiteral("noir");
    CaptureContext without = withBlur;
    without.portraitBlur = 0;
    const cv::Mat out = Looks::process(frame, withBlur);
    EXPECT_EQ(maxDifference(out, Looks::process(frame, without)), 0);
    EXPECT_GT(maxDifference(out, frame), 0);
}

TEST(RenderPipelineTest, PortraitBlurSoftensTheBackgroundBehindAFace) {
    const cv::Mat frame = LooksTest::testPicture({640, 360}, true);
    CaptureContext context;
    context.portraitBlur = 10;
    const cv::Mat out = Looks::process(frame, context);
    // The grey ramp in the top-left corner is background: its steps get blurred.
    const cv::Rect ramp(20, 20, 160, 20);
    // The measure takes the worst pixel, so this asks for at least one step of the ramp to move by
    // more than 10 levels, not for all of them.
    EXPECT_GT(maxDifference(out(ramp), frame(ramp)), 10);
    // The face stays sharp.
    const cv::Rect face(400, 120, 50, 50);
    EXPECT_LE(maxDifference(out(face), frame(face)), 2);
}

TEST(RenderPipelineTest, LooksRunInOrderOnEachOthersResult) {
    const cv::Mat frame = LooksTest::testPicture({320, 180}, false);
    CaptureContext context;
    context.exposureBias = 0.4;
    context.styleID = QStringLiteral("warm");
    context.filterID = QStringLiteral("instant");
    context.effectID = QStringLiteral("mirror");

    // Exposure, style, filter, effect: each look reads the finished picture of the one before, so
    // a pipeline that swaps two stages drifts away from this result.
    cv::Mat expected = Imaging::exposureAdjust(Imaging::Image(frame), 0.4f).render();
    expected = Looks::render(PhotographicStyle::style(QStringLiteral("warm")), expected);
    expected = Looks::render(FilterPreset::preset(QStringLiteral("instant")), expected);
    expected = Looks::render(CreativeEffect::effect(QStringLiteral("mirror")), expected);
    // Stage by stage rounds and clamps to 8 bits in between; the pipeline runs
    // the colour stages in one pass in floating point.
    EXPECT_LE(maxDifference(Looks::process(frame, context), expected), 8);
}

TEST(RenderPipelineTest, OtherFormatsPassThrough) {
    const cv::Mat frame(40, 60, CV_8UC3, cv::Scalar(1, 2, 3));
    CaptureContext context;
    context.zoom = 2;
    // Equal data pointers show that the very same buffer comes back: the zoom is not applied and
    // no copy is made.
    EXPECT_EQ(Looks::process(frame, context).data, frame.data);
    EXPECT_TRUE(Looks::process(cv::Mat(), context).empty());
}

}  // namespace

namespace {

// Preview, movie writers and the photo task render at the same time; each
// thread must get exactly what a lone caller gets (face detection included).
TEST(RenderPipelineTest, ConcurrentCallersGetTheSameResult) {
    const cv::Mat frame = LooksTest::testPicture({480, 270}, true);
    CaptureContext context;
    context.portraitBlur = 8;
    context.styleID = QStringLiteral("vibrant");
    context.effectID = QStringLiteral("halftone");
    const cv::Mat expected = Looks::process(frame, context);
    // Sized before the threads start, because each thread keeps a reference to its own element and
    // growing the vector would leave it dangling. The frame and the context are shared but only
    // read.
    std::vector<cv::Mat> results(4);
    std::vector<std::thread> threads;
    for (cv::Mat& result : results) {
        threads.emplace_back([&frame, &context, &result] {
            // Repeating the call makes overlaps likely even when the threads start one after
            // another. Only the last round's picture is compared.
            for (int round = 0; round < 3; ++round) result = Looks::process(frame, context);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const cv::Mat& result : results) EXPECT_EQ(maxDifference(result, expected), 0);
}

}  // namespace
