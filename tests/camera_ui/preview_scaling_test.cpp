/*
 * Follows a camera frame through the preview, from geometry alone up to the first paint of a
 * window. PreviewPlacement works out which part of the frame is shown and how large, PreviewScaler
 * turns that part into a picture, and Viewfinder does both for frames published on a FrameStream.
 * The synthetic frames have known colours at known places, so a wrong cut, scale or mirror shows
 * up as a wrong colour. Viewfinder pictures arrive some time after a frame is published, so the
 * tests wait for them with spinUntil before looking. The last tests drive a whole camera tab, with
 * a delayed camera search that holds the start open long enough to inspect it.
 */
#include "support/media/synthetic_frames.h"
#include "support/spin_until.h"

#include "camera_tab_rig.h"

#include "camera/devices/test_camera.h"
#include "camera/stream/frame_stream.h"
#include "camera_ui/viewfinder/preview_scaler.h"
#include "camera_ui/viewfinder/viewfinder.h"
#include "camera_ui/viewfinder/viewfinder_fallback.h"
#include "camera_ui/viewfinder/viewfinder_stack.h"
#include "core/time_scale.h"

#include <opencv2/imgproc.hpp>

#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>

namespace {

// Channels are in OpenCV's order, blue, green, red, alpha, so red has its 255 in the third place.
const cv::Scalar kRed(0, 0, 255, 255), kBlue(255, 0, 0, 255), kGreen(0, 255, 0, 255), kYellow(0, 255, 255, 255),
    kWhite(255, 255, 255, 255);

// A 1920 × 1080 frame: red top left, blue top right, green bottom left,
// yellow bottom right, and a white square 200 pixels wide at the centre.
cv::Mat quadrantFrame() {
    // Red fills the whole frame first and stays only in the top left quarter, which nothing below
    // covers apart from the square's corner.
    cv::Mat frame(1080, 1920, CV_8UC4, kRed);
    frame(cv::Rect(960, 0, 960, 540)).setTo(kBlue);
    frame(cv::Rect(0, 540, 960, 540)).setTo(kGreen);
    frame(cv::Rect(960, 540, 960, 540)).setTo(kYellow);
    // Drawn last because it overlaps all four quarters: it spans 860 to 1059 across and 440 to 639
    // down, around the centre at 960, 540.
    frame(cv::Rect(860, 440, 200, 200)).setTo(kWhite);
    return frame;
}

// Takes x before y, while at() wants the row first. The picture must have four 8-bit channels and
// the point must lie inside it. Alpha is dropped, so the result compares equal to an opaque colour
// from qColour.
QColor colourAt(const cv::Mat& bgra, int x, int y) {
    const cv::Vec4b pixel = bgra.at<cv::Vec4b>(y, x);
    return {pixel[2], pixel[1], pixel[0]};
}

// Reverses the channel order as colourAt does, so that expected and found colours can be compared
// directly.
QColor qColour(const cv::Scalar& bgra) {
    return {static_cast<int>(bgra[2]), static_cast<int>(bgra[1]), static_cast<int>(bgra[0])};
}

TEST(PreviewPlacementTest, ThePartShownFillsTheViewAndFollowsTheZoom) {
    struct Case {
        const char* what;
        QSize view;
        double zoom;
        cv::Rect source;
        cv::Size output;
        double wholeScale;
    };
    // The source has the view's proportions and is centred. For the 1020 × 1000 view at full
    // height, the width is 1080 × 1020 / 1000 = 1101.6, rounded to 1102, and the left edge is
    // (1920 - 1102) / 2 = 409. Zooming in shrinks the source, while zooming out below the whole
    // frame shrinks the output instead. wholeScale is the view's scale times the zoom, but stops
    // at 1: the 3840 × 2160 view would need 2 and gets 1.
    const Case cases[] = {
        {"same proportions", {960, 540}, 1, {0, 0, 1920, 1080}, {960, 540}, 0.5},
        {"a taller view cuts the sides", {1020, 1000}, 1, {409, 0, 1102, 1080}, {1020, 1000}, 1000.0 / 1080},
        {"a portrait view keeps the middle", {270, 480}, 1, {656, 0, 608, 1080}, {270, 480}, 480.0 / 1080},
        {"a wider view cuts top and bottom", {960, 270}, 1, {0, 270, 1920, 540}, {960, 270}, 0.5},
        {"zoom 2 shows the middle half", {960, 540}, 2, {480, 270, 960, 540}, {960, 540}, 1},
        {"zoom 0.5 shows it all, smaller", {960, 540}, 0.5, {0, 0, 1920, 1080}, {480, 270}, 0.25},
        {"a view larger than the camera", {3840, 2160}, 1, {0, 0, 1920, 1080}, {3840, 2160}, 1},
    };
    for (const Case& c : cases) {
        const PreviewPlacement placement =
            PreviewPlacement::of({1920, 1080}, PreviewGeometry{.pixels = c.view, .zoom = c.zoom});
        EXPECT_EQ(placement.source, c.source) << c.what;
        EXPECT_EQ(placement.output, c.output) << c.what;
        EXPECT_NEAR(placement.wholeScale, c.wholeScale, 1e-9) << c.what;
    }
    // A default geometry has no size to fit, so neither a cut nor a scale can be derived from it.
    const PreviewPlacement none = PreviewPlacement::of({1920, 1080}, PreviewGeometry{});
    EXPECT_EQ(none.source, cv::Rect(0, 0, 1920, 1080)) << "a view with no size takes the frame as it is";
    EXPECT_EQ(none.output, cv::Size(1920, 1080));
}

TEST(PreviewPlacementTest, TheSamePartIsFoundInARenderedCopyOfAnotherSize) {
    const PreviewPlacement placement =
        PreviewPlacement::of({1920, 1080}, PreviewGeometry{.pixels = {270, 480}, .zoom = 1});
    // The copy is 853 / 1920 = 0.444 times the frame, so the source at 656, 608 wide, lands at 291
    // and is 270 wide, exactly the view's width.
    EXPECT_EQ(placement.sourceIn({853, 480}, {1920, 1080}), cv::Rect(291, 0, 270, 480));
    // A copy of the frame's own size must give back the source unchanged, without rounding drift.
    EXPECT_EQ(placement.sourceIn({1920, 1080}, {1920, 1080}), placement.source);
}

TEST(PreviewScalerTest, MarksLandWhereTheViewShowsThem) {
    const cv::Mat frame = quadrantFrame();
    struct Case {
        const char* what;
        PreviewGeometry geometry;
        // Points of the picture and the colour each must have.
        std::vector<std::tuple<int, int, cv::Scalar>> marks;
    };
    // Marks sit just inside and just outside the white square, to catch small errors of scale. In
    // the plain case the frame shrinks four times, so the square spans 215 to 265 across: 210 is
    // already red and 270 already yellow. At zoom 2 it spans 190 to 290, so 195 and 285 are white
    // while 185 and 295 are not.
    const Case cases[] = {
        {"plain", {.pixels = {480, 270}},
         {{10, 10, kRed}, {470, 10, kBlue}, {10, 260, kGreen}, {470, 260, kYellow}, {240, 135, kWhite},
          {240 - 30, 120, kRed}, {240 + 30, 140, kYellow}}},
        {"mirrored", {.pixels = {480, 270}, .mirrored = true},
         {{10, 10, kBlue}, {470, 10, kRed}, {10, 260, kYellow}, {470, 260, kGreen}, {240, 135, kWhite}}},
        {"zoomed in twice: the white square is twice as wide", {.pixels = {480, 270}, .zoom = 2},
         {{240 - 45, 135, kWhite}, {240 + 45, 135, kWhite}, {240 - 55, 100, kRed}, {240 + 55, 170, kYellow}}},
        {"portrait: the middle of the frame, full height", {.pixels = {270, 480}},
         {{5, 5, kRed}, {265, 5, kBlue}, {5, 475, kGreen}, {265, 475, kYellow}, {135, 240, kWhite}}},
    };
    // One scaler serves all the cases, so it must also cope with output sizes and mirroring that
    // change from one picture to the next.
    PreviewScaler scaler;
    for (const Case& c : cases) {
        const PreviewPlacement placement = PreviewPlacement::of(frame.size(), c.geometry);
        const cv::Mat picture = scaler.place(frame, placement);
        ASSERT_EQ(picture.size(), placement.output) << c.what;
        for (const auto& [x, y, colour] : c.marks)
            EXPECT_EQ(colourAt(picture, x, y), qColour(colour)) << c.what << " at " << x << ", " << y;
    }
}

// A 1080p test chart of what a camera shows and scaling spoils: smooth
// gradients, flat colour patches, rings of fine lines, small and large text,
// slanted edges and a band of stripes a few pixels apart.
cv::Mat testChart() {
    // The parts are drawn over a mid grey background, which also shows between the stripes and
    // rings.
    cv::Mat chart(1080, 1920, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 1920; ++x) {
            // Dividing by 1919, the last column, makes the ramp run over the full range: 0 at the
            // left edge and exactly 255 at the right.
            const auto level = static_cast<uchar>(x * 255 / 1919);
            chart.at<cv::Vec4b>(y, x) = cv::Vec4b(level, static_cast<uchar>(y), static_cast<uchar>(255 - level), 255);
        }
    }
    // The last patch starts at 40 + 11 × 150 = 1690 and ends at 1810, inside the frame. The
    // remainders keep each channel within 0 to 255.
    for (int i = 0; i < 12; ++i) {
        chart(cv::Rect(40 + i * 150, 240, 120, 120))
            .setTo(cv::Scalar((i * 53) % 256, (i * 97) % 256, (i * 151) % 256, 255));
    }
    // Radii run from 10 to 298 in steps of 8, so the largest ring reaches down to about 1050 and
    // stays whole within the 1080 rows.
    for (int radius = 10; radius < 300; radius += 8)
        cv::circle(chart, {500, 750}, radius, cv::Scalar(0, 0, 0, 255), 3, cv::LINE_AA);
    for (int line = 0; line < 6; ++line) {
        cv::putText(chart, "Orlune 0123456789 The quick brown fox", {880, 450 + line * 60}, cv::FONT_HERSHEY_SIMPLEX,
                    0.6 + line * 0.25, cv::Scalar(20, 20, 20, 255), 1 + line / 2, cv::LINE_AA);
    }
    const std::vector<cv::Point> slanted{{1500, 700}, {1800, 650}, {1850, 1000}, {1550, 1050}};
    cv::fillConvexPoly(chart, slanted, cv::Scalar(240, 240, 240, 255), cv::LINE_AA);
    // Three dark columns, then three of background. At half size each stripe is 1.5 pixels wide,
    // so a scaler that skips pixels instead of averaging them gives uneven stripes.
    for (int x = 880; x < 1400; x += 6) chart(cv::Rect(x, 820, 3, 200)).setTo(cv::Scalar(30, 30, 30, 255));
    return chart;
}

// The high-quality picture of `placement`: the part averaged over exactly the
// area each view pixel covers (interpolated when growing), in floating point.
cv::Mat referencePicture(const cv::Mat& frame, const PreviewPlacement& placement) {
    // Floating point keeps the scaling free of intermediate rounding; the values are rounded once,
    // at the end.
    cv::Mat part;
    frame(placement.source).convertTo(part, CV_32F);
    // Area averaging suits shrinking only: when growing it would give blocky pixels, so Lanczos
    // interpolation takes over. The width alone decides, as both directions scale by nearly the
    // same factor.
    const bool growing = placement.output.width > part.cols;
    cv::Mat scaled;
    cv::resize(part, scaled, placement.output, 0, 0, growing ? cv::INTER_LANCZOS4 : cv::INTER_AREA);
    if (placement.mirrored) cv::flip(scaled, scaled, 1);
    cv::Mat picture;
    // The conversion clamps to 0 to 255, which matters because Lanczos can overshoot at sharp
    // edges.
    scaled.convertTo(picture, CV_8U);
    return picture;
}

// Alpha is left out because a channel that is equal in both pictures would dilute the error:
// averaging over four channels instead of three would raise the result by about 1.2 dB.
double colourPsnr(const cv::Mat& bgra, const cv::Mat& otherBgra) {
    cv::Mat colour, other;
    cv::cvtColor(bgra, colour, cv::COLOR_BGRA2BGR);
    cv::cvtColor(otherBgra, other, cv::COLOR_BGRA2BGR);
    return cv::PSNR(colour, other);
}

// The preview scales at a cost that fits a frame's time, and the picture is
// still as sharp and clean as a slow, exact scaling of the same part.
TEST(PreviewScalerTest, ThePictureMatchesAHighQualityScalingOfTheSamePart) {
    const cv::Mat chart = testChart();
    const struct {
        const char* what;
        PreviewGeometry geometry;
    } cases[] = {
        {"the application's window on a 1080p screen (1.27 times smaller)", {.pixels = {1020, 853}}},
        {"1.5 times smaller", {.pixels = {1280, 720}}},
        {"exactly half", {.pixels = {960, 540}}},
        {"2.7 times smaller", {.pixels = {700, 394}}},
        {"3 times smaller", {.pixels = {640, 360}}},
        {"4 times smaller, mirrored", {.pixels = {480, 270}, .mirrored = true}},
        {"a high-density screen (grown)", {.pixels = {2040, 1706}}},
        {"zoomed in a little", {.pixels = {1020, 853}, .zoom = 1.2}},
        {"zoomed out", {.pixels = {1020, 853}, .zoom = 0.6}},
        {"zoomed in past the camera's pixels", {.pixels = {1020, 853}, .zoom = 2}},
    };
    PreviewScaler scaler;
    for (const auto& c : cases) {
        const PreviewPlacement placement = PreviewPlacement::of(chart.size(), c.geometry);
        const cv::Mat picture = scaler.place(chart, placement);
        ASSERT_EQ(picture.size(), placement.output) << c.what;
        // With a peak of 255, 35 dB means a root mean square error of about 4.5 levels per
        // channel.
        EXPECT_GE(colourPsnr(picture, referencePicture(chart, placement)), 35.0) << c.what;
    }
}

TEST(PreviewScalerTest, APictureStillHeldIsNeverWrittenOverAndFreedBuffersAreReused) {
    const PreviewPlacement placement =
        PreviewPlacement::of({640, 360}, PreviewGeometry{.pixels = {320, 180}});
    const cv::Mat red(360, 640, CV_8UC4, kRed), blue(360, 640, CV_8UC4, kBlue);
    PreviewScaler scaler;

    // Keeping this matrix alive stands for a picture still on screen; its buffer must stay out of
    // use for the whole loop.
    const cv::Mat held = scaler.place(red, placement);
    std::set<const uchar*> buffers;
    for (int i = 0; i < 20; ++i) {
        const cv::Mat next = scaler.place(blue, placement);  // let go at the end of the turn
        buffers.insert(next.data);
        EXPECT_NE(next.data, held.data);
    }
    EXPECT_EQ(colourAt(held, 100, 100), qColour(kRed)) << "the shown picture keeps its pixels";
    // Each blue picture is released before the next is made, so the same address must come back
    // every turn, next to the one still held.
    EXPECT_EQ(buffers.size(), 1U) << "a steady stream reuses one free buffer";
}

// Buffers made ready before the first frame hold nothing of their own: the
// pictures are those of a scaler that was not prepared, whether the view kept
// the size it was prepared for or not.
TEST(PreviewScalerTest, APreparedScalerMakesTheSamePictures) {
    const cv::Mat frame = quadrantFrame();
    const struct {
        const char* what;
        PreviewGeometry geometry;
        cv::Size prepared;
    } cases[] = {
        {"prepared for the view", {.pixels = {480, 270}}, {480, 270}},
        {"prepared for a view since zoomed out", {.pixels = {480, 270}, .zoom = 0.5}, {480, 270}},
        {"prepared for a view since mirrored", {.pixels = {480, 270}, .mirrored = true}, {480, 270}},
        {"prepared for nothing", {.pixels = {480, 270}}, {0, 0}},
    };
    for (const auto& c : cases) {
        const PreviewPlacement placement = PreviewPlacement::of(frame.size(), c.geometry);
        PreviewScaler plain;
        const cv::Mat expected = plain.place(frame, placement).clone();
        PreviewScaler prepared;
        prepared.prepare(c.prepared);
        // Several pictures in a row cover the prepared buffers as well as those that come back for
        // reuse.
        for (int picture = 0; picture < 3; ++picture) {
            const cv::Mat made = prepared.place(frame, placement);
            ASSERT_EQ(made.size(), expected.size()) << c.what;
            // The largest difference of any channel must be 0, so the pictures match exactly and
            // not just closely.
            EXPECT_EQ(cv::norm(made, expected, cv::NORM_INF), 0) << c.what << ", picture " << picture;
        }
    }
    EXPECT_EQ(PreviewPlacement::outputFor(PreviewGeometry{.pixels = {480, 270}, .zoom = 0.5}), cv::Size(240, 135));
    EXPECT_TRUE(PreviewPlacement::outputFor(PreviewGeometry{}).empty());
}

// ---- The viewfinder's prepared pictures ----

class PreviewPicturesTest : public ::testing::Test {
protected:
    // The frame is published from a thread of its own, and the join means that publish has
    // returned when this does. The picture may still be on its way, so callers wait for it.
    void publishFromCameraThread(const cv::Mat& pixels) {
        std::thread camera([&] { frames.publish(CameraFrame{pixels, std::chrono::steady_clock::now()}); });
        camera.join();
    }
    // The sizes the renderer was handed, and the thread it ran on.
    void recordRenders(Viewfinder& view) {
        // Called on the preview's thread while the test reads the lists from its own, hence the
        // lock. The clone keeps the size it was handed, so the view gets a valid picture.
        view.setRenderer([this](const cv::Mat& frame, const CaptureContext&) {
            std::lock_guard lock(mutex);
            rendered.push_back(frame.size());
            threads.insert(QThread::currentThread()->objectName());
            return frame.clone();
        });
    }
    // Returns a copy made under the lock, so the caller can look at it while rendering goes on.
    std::vector<cv::Size> renderedSizes() {
        std::lock_guard lock(mutex);
        return rendered;
    }

    // Outlives the views: they are locals of the test bodies and are destroyed before the
    // fixture's members, which they and the recording renderer point to.
    FrameStream frames;
    std::mutex mutex;
    std::vector<cv::Size> rendered;
    std::set<QString> threads;
};

TEST_F(PreviewPicturesTest, EveryPathHandsTheViewAPictureOfItsOwnPixelSize) {
    Viewfinder view(&frames);
    view.resize(240, 135);
    for (const PreviewLook& look : {PreviewLook{}, PreviewLook{.filterID = "noir"}, PreviewLook{.effectID = "twirl"},
                                    PreviewLook{.effectID = "comic"}}) {
        view.apply(look);
        view.setZoom(1);
        // The picture of the previous look is remembered, so that the wait below ends only when
        // its cache key has changed.
        QImage before = view.picture();
        publishFromCameraThread(quadrantFrame());
        ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull() && view.picture().cacheKey() != before.cacheKey(); }))
            << look.filterID.toStdString() << look.effectID.toStdString();
        EXPECT_EQ(view.picture().size(), QSize(240, 135)) << look.filterID.toStdString() << look.effectID.toStdString();
        EXPECT_EQ(view.pictureGeometry(), view.geometry());
    }
}

// Each size tells which path a look took. An 853 wide render is the whole frame at the view's
// scale, 1920 × 480 / 1080 = 853.3, needed by looks that depend on the frame's layout. Night and
// portrait looks get the full camera frame.
TEST_F(PreviewPicturesTest, LooksRenderAtTheViewsSizeWhenTheyAllowItAndAtTheCamerasOnThePartShownOtherwise) {
    struct Case {
        PreviewLook look;
        cv::Size rendered;
    };
    // The view is 270 × 480 (portrait) on a 1920 × 1080 camera.
    const Case cases[] = {
        {PreviewLook{.filterID = "noir"}, {270, 480}},
        {PreviewLook{.styleID = "warm", .exposure = 1}, {270, 480}},
        {PreviewLook{.effectID = "thermal"}, {270, 480}},
        {PreviewLook{.effectID = "mirror"}, {853, 480}},  // the whole frame at the view's scale
        {PreviewLook{.effectID = "kaleidoscope"}, {853, 480}},
        // The 608 × 1080 part shown with its margin, centred and aligned, at the camera's size.
        {PreviewLook{.effectID = "comic"}, {768, 1080}},
        {PreviewLook{.effectID = "pixellate"}, {768, 1080}},
        {PreviewLook{.nightStrength = 0.5}, {1920, 1080}},
        {PreviewLook{.portraitBlur = 12}, {1920, 1080}},
    };
    for (const Case& c : cases) {
        Viewfinder view(&frames);
        recordRenders(view);
        view.resize(270, 480);
        view.apply(c.look);
        // Starts the count afresh, so that exactly one render must follow from the one frame
        // published.
        rendered.clear();
        publishFromCameraThread(quadrantFrame());
        ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
        ASSERT_EQ(renderedSizes().size(), 1U);
        EXPECT_EQ(renderedSizes().front(), c.rendered)
            << c.look.filterID.toStdString() << " " << c.look.effectID.toStdString();
        EXPECT_EQ(view.picture().size(), QSize(270, 480));
    }
    // The set gathers names over all the cases, so a single render on another thread would add a
    // second name and fail here.
    EXPECT_EQ(threads, std::set<QString>{QStringLiteral("orlune.camera.preview")});
}

TEST_F(PreviewPicturesTest, ALookThatPlacesThingsInTheFrameIsRenderedBeforeTheMirror) {
    // The mirror effect makes the picture left-right symmetric from the
    // frame's left half: mirrored or not, the preview shows the left half's
    // colours on both sides, as the capture will.
    Viewfinder view(&frames);
    view.resize(480, 270);
    view.setMirrored(true);
    view.apply(PreviewLook{.effectID = "mirror"});
    publishFromCameraThread(quadrantFrame());
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
    const QImage picture = view.picture();
    // Had the frame been mirrored before the effect, its left half would be the blue and yellow
    // one, and this point would be blue.
    EXPECT_EQ(picture.pixelColor(10, 10), qColour(kRed));
    EXPECT_EQ(picture.pixelColor(470, 10), qColour(kRed));
    EXPECT_EQ(picture.pixelColor(10, 260), qColour(kGreen));
}

TEST_F(PreviewPicturesTest, TheViewPaintsThePictureOneToOneAndRedrawsAChangedZoomAtOnce) {
    Viewfinder view(&frames);
    view.resize(480, 270);
    view.show();
    publishFromCameraThread(quadrantFrame());
    ASSERT_TRUE(spinUntil([&] { return !view.picture().isNull(); }));
    // Images in different formats never compare equal, so both are brought to one that also
    // ignores alpha.
    const QImage shown = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, view.picture().convertToFormat(QImage::Format_RGB32)) << "painted one to one";

    // Until a picture for the new zoom and mirror comes, the last one is drawn transformed.
    view.setMirrored(true);
    view.setZoom(2);
    QImage transformed = view.grab().toImage();
    EXPECT_EQ(transformed.pixelColor(240 - 45, 135), qColour(kWhite));
    EXPECT_EQ(transformed.pixelColor(240 + 45, 135), qColour(kWhite));
    // This point lies to the right of the doubled square, which ends at 290. Without the mirror it
    // would be blue.
    EXPECT_EQ(transformed.pixelColor(240 + 55, 100), qColour(kRed)) << "mirrored";

    publishFromCameraThread(quadrantFrame());
    ASSERT_TRUE(spinUntil([&] { return view.pictureGeometry() == view.geometry(); }));
    const QImage fresh = view.grab().toImage();
    for (const QPoint point : {QPoint(240 - 45, 135), QPoint(240 + 45, 135), QPoint(240 + 55, 100), QPoint(240 - 55, 170)})
        EXPECT_EQ(fresh.pixelColor(point), transformed.pixelColor(point)) << point.x() << ", " << point.y();
}

// ---- The view made while the camera starts ----

using namespace std::chrono_literals;

// While a start is under way on screen, the view that will show its picture is
// already there, hidden and taking frames, so that the first frame's picture
// is made while the start is being published; once the camera runs, that same
// view is shown. A start that finds no camera leaves no view behind.
TEST(ViewMadeForAStart, TakesFramesHiddenWhileTheCameraStartsAndIsTheViewShownOnceItRuns) {
    for (const bool withCamera : {true, false}) {
        SCOPED_TRACE(withCamera ? "a camera" : "no camera");
        CameraTabRig rig;
        if (withCamera) rig.discovery->setCameras({*TestCamera::fromDescription(QStringLiteral("videotestsrc is-live=true"))});
        rig.discovery->setAnswerDelay(1500ms);  // long enough to look at the start under way
        rig.screen->resize(900, 700);
        rig.screen->show();
        ViewfinderStack* stack = rig.screen->viewfinderStack();
        ASSERT_TRUE(spinUntil([&] { return rig.capture->status() == CaptureStatus::searching(); }));

        // The pointer clears itself when the view is deleted, which lets the case without a camera
        // watch for that deletion without touching a dead object.
        QPointer<Viewfinder> view = stack->viewfinder();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isHidden());
        EXPECT_TRUE(view->isFollowingFrames());
        EXPECT_EQ(view->size(), stack->size());
        EXPECT_TRUE(stack->fallback()->isVisible()) << "the stand-in shows while the camera starts";

        // No camera is running yet, so the test supplies the frame itself.
        rig.capture->frames().publish(CameraFrame{cv::Mat(720, 1280, CV_8UC4, kGreen), std::chrono::steady_clock::now()});
        ASSERT_TRUE(spinUntil([&] { return view && !view->picture().isNull(); }))
            << "a hidden view made for a start takes frames";
        // Were the start already over, the picture could have come from the camera and would prove
        // nothing about the hidden view.
        ASSERT_EQ(rig.capture->status(), CaptureStatus::searching()) << "the start ended before the test could look";
        EXPECT_EQ(view->picture().size(), view->geometry().pixels);

        ASSERT_TRUE(spinUntil([&] { return rig.capture->status() != CaptureStatus::searching(); }, 10s));
        if (withCamera) {
            ASSERT_TRUE(rig.capture->status().isRunning()) << describe(rig.capture->status()).toStdString();
            EXPECT_EQ(stack->viewfinder(), view.data());
            EXPECT_TRUE(view->isVisible());
            EXPECT_FALSE(stack->fallback()->isVisible());
        } else {
            EXPECT_EQ(rig.capture->status(), CaptureStatus::noCamera());
            EXPECT_EQ(stack->viewfinder(), nullptr);
            // The stack lets go of the view at once, but the object itself may be deleted a little
            // later, so this waits.
            EXPECT_TRUE(spinUntil([&] { return view.isNull(); }));
        }
    }
}

// Records, at the first paint of anything in a window, whether the camera's
// picture was there to be painted one to one.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget& window, ViewfinderStack& stack) : window_(window), stack_(stack) {
        // A filter on the application sees events before their receivers do, so the state is read
        // just before the first paint takes place.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~FirstPaintWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
    FirstPaintWatch(const FirstPaintWatch&) = delete;
    FirstPaintWatch& operator=(const FirstPaintWatch&) = delete;

    bool painted = false;
    bool hadPicture = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Objects that are not widgets pass through here too and give null.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !painted && widget && widget->window() == &window_) {
            painted = true;
            const Viewfinder* view = stack_.viewfinder();
            // A visible view with a picture is not enough: a picture made for another size, zoom
            // or mirror would be drawn transformed, not one to one.
            hadPicture = view && view->isVisible() && !view->picture().isNull() &&
                         view->pictureGeometry() == view->geometry();
        }
        // The event always goes on to its receiver, so watching does not alter the painting.
        return false;
    }

private:
    QWidget& window_;
    ViewfinderStack& stack_;
};

TEST(FirstPaintHeldForTheCamera, AWindowShownWhileTheCameraStartsPaintsFirstWithItsPicture) {
    CameraTabRig rig;
    // The hold's limit becomes 10 s: here it ends only with the picture or the start.
    const ScopedTimeScale patient(200);
    rig.discovery->setCameras({*TestCamera::fromDescription(QStringLiteral("videotestsrc is-live=true"))});
    rig.screen->resize(900, 700);
    rig.capture->startAhead(60s);  // as the application starts the camera before its window shows
    ASSERT_EQ(rig.capture->status(), CaptureStatus::searching());
    // Installed before the window is shown, so that no paint can come first. Declared after the
    // rig, it is destroyed before the window and stack it refers to.
    FirstPaintWatch watch(*rig.screen, *rig.screen->viewfinderStack());
    rig.screen->show();

    // Waits longer than the hold's 10 s limit, so a hold that merely ran out is reported as a
    // paint without a picture and not as a missing paint.
    ASSERT_TRUE(spinUntil([&] { return watch.painted; }, 20s));
    EXPECT_TRUE(watch.hadPicture) << "the first paint came before the camera's picture";
    EXPECT_TRUE(rig.capture->status().isRunning()) << describe(rig.capture->status()).toStdString();
}

TEST(FirstPaintHeldForTheCamera, AStartThatFindsNoCameraPaintsTheStandInAtOnce) {
    CameraTabRig rig;
    const ScopedTimeScale patient(200);
    // Keeps the search unanswered long enough to see the hold below, yet far shorter than the
    // hold's limit.
    rig.discovery->setAnswerDelay(300ms);
    rig.screen->resize(900, 700);
    rig.capture->startAhead(60s);
    rig.screen->show();
    // The hold works by switching off the screen's updates, which keeps Qt from painting it.
    EXPECT_FALSE(rig.screen->updatesEnabled()) << "held while the start is under way";

    ASSERT_TRUE(spinUntil([&] { return rig.capture->status() != CaptureStatus::searching(); }, 10s));
    EXPECT_EQ(rig.capture->status(), CaptureStatus::noCamera());
    // Checked without a further wait: the failed start itself must release the hold, as the limit
    // is still seconds away.
    EXPECT_TRUE(rig.screen->updatesEnabled()) << "still held once the start found nothing";
}

}  // namespace
