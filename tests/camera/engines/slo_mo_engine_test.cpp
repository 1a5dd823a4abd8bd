/*
 * Tests how SloMoEngine multiplies pictures, how it words its disclosure and what it does when it
 * can't keep up. Some tests record whole movies and probe the file, others call transform and
 * complete directly to look at single pictures. The engine remembers the previous picture and the
 * strategy last used, so the order of calls within a test matters. By default transform passes a
 * frame on alone and complete adds the in-betweens; with optical flow switched on, transform makes
 * them itself.
 */
#include "camera/engines/slo_mo_engine.h"

#include "recording.h"
#include "support/media/movie_probe.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

namespace {

// The first frame has no predecessor and gives one picture, each later one gives factor pictures:
// 1 + 9 × 4 = 37 for ten frames at factor 4. A factor of 0 behaves like 1, so five frames stay
// five.
struct FactorCase {
    int factor;
    int frames;
    int pictures;
};

class SloMoFactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(SloMoFactorTest, EveryFrameAfterTheFirstBecomesFactorPicturesAtThirtyPerSecond) {
    const auto [factor, frames, pictures] = GetParam();
    SloMoEngine engine({.factor = factor});
    // Sound is fed in on purpose, to prove below that it is left out of the movie.
    const auto asset = recordFrames(engine, SyntheticCamera{}, frames, /*withSound=*/true);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    EXPECT_EQ(asset->mode, CaptureMode::sloMo);
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoPackets, pictures);
    // The length follows from the picture count alone: 37 pictures last about 1.233 seconds.
    EXPECT_NEAR(probe->videoSeconds, pictures / 30.0, 0.001);
    EXPECT_FALSE(probe->audioSampleRate) << "slow motion records no sound";
}

INSTANTIATE_TEST_SUITE_P(Factors, SloMoFactorTest,
                         ::testing::Values(FactorCase{4, 10, 37}, FactorCase{2, 10, 19}, FactorCase{1, 10, 10},
                                           FactorCase{0, 5, 5}),
                         [](const ::testing::TestParamInfo<FactorCase>& info) {
                             return "factor" + std::to_string(info.param.factor);
                         });

cv::Mat plain(int value, cv::Size size = {64, 48}) { return cv::Mat(size, CV_8UC4, cv::Scalar::all(value)); }

// A picture in the movie's format, every plane at `value`.
PlanarPicture planar(int value, cv::Size size = {64, 48}) {
    // The two colour planes have half the width and height, 32 by 24 for the default size. The
    // division drops a remainder, so sizes should be even.
    const cv::Size half(size.width / 2, size.height / 2);
    return {cv::Mat(size, CV_8UC1, cv::Scalar(value)), cv::Mat(half, CV_8UC1, cv::Scalar(value)),
            cv::Mat(half, CV_8UC1, cv::Scalar(value))};
}

TEST(SloMoPictures, InBetweenPicturesDissolveAtEvenSteps) {
    SloMoEngine engine;
    EXPECT_EQ(engine.transform(plain(0), CaptureContext{}).size(), 1u) << "in-betweens are made for the writer";
    EXPECT_EQ(engine.complete({planar(0)}).size(), 1u) << "the first frame stands alone";
    // At factor 4 the steps from 0 to 200 are 50, 100 and 150, and the fourth picture is the new
    // frame itself.
    const auto pictures = engine.complete({planar(200)});
    ASSERT_EQ(pictures.size(), 4u);
    const std::array expected{50, 100, 150, 200};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(pictures[i].luma.at<std::uint8_t>(10, 10), expected[i]) << i;
        // A colour plane is checked too, since dissolving the luma alone would leave the colours
        // jumping.
        EXPECT_EQ(pictures[i].v.at<std::uint8_t>(5, 5), expected[i]) << i;
    }
    EXPECT_EQ(engine.strategy(), SloMoEngine::Strategy::blend);
}

TEST(SloMoPictures, FramesThatCannotBeMixedAreHeldLonger) {
    SloMoEngine engine;
    engine.complete({planar(0)});
    // The sizes differ, so no mix is possible. The count must still be four to keep the timing, so
    // the earlier frame fills the three in-between places.
    const auto pictures = engine.complete({planar(200, {32, 32})});
    ASSERT_EQ(pictures.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(pictures[i].luma.at<std::uint8_t>(10, 10), 0) << i;
    EXPECT_EQ(engine.strategy(), SloMoEngine::Strategy::timeStretch);
    EXPECT_EQ(engine.disclosure(), QStringLiteral("4× slow motion · Time stretch. Captured frames are held longer. "
                                                  "No frames were invented."));
}

TEST(SloMoDisclosure, NamesTheFactorAndHowFramesWereMade) {
    // Before any frame arrives, the disclosure names optical flow, the strategy the engine starts
    // with.
    SloMoEngine untouched;
    EXPECT_EQ(untouched.disclosure(), QStringLiteral("4× slow motion · Optical flow. In-between frames were "
                                                     "synthesised from motion between captured frames."));

    SloMoEngine engine({.factor = 8});
    // The recording changes the strategy to blending, so the wording is final only once frames
    // have been processed.
    ASSERT_TRUE(recordFrames(engine, SyntheticCamera{}, 3));
    EXPECT_EQ(engine.disclosure(), QStringLiteral("8× slow motion · Frame blend. In-between frames were blended "
                                                  "from neighbours. Fast motion may ghost."));
}

TEST(SloMoStrategy, RawValuesRoundTrip) {
    for (const auto strategy :
         {SloMoEngine::Strategy::opticalFlow, SloMoEngine::Strategy::blend, SloMoEngine::Strategy::timeStretch})
        EXPECT_EQ(SloMoEngine::strategyFromRaw(SloMoEngine::toRaw(strategy)), strategy);
    EXPECT_EQ(SloMoEngine::toRaw(SloMoEngine::Strategy::blend), QStringLiteral("Frame blend"));
    EXPECT_FALSE(SloMoEngine::strategyFromRaw(QStringLiteral("frame blend")));
}

// A textured square on a grey field, its left edge at `left`.
cv::Mat squareAt(int left) {
    cv::Mat image(96, 128, CV_8UC4, cv::Scalar(60, 60, 60, 255));
    cv::Mat texture(32, 32, CV_8UC4);
    // The fixed seed gives the same texture on each call, so two pictures differ only in the
    // square's place. The values run from 150 to 255, well above the grey of 60.
    cv::RNG rng(7);
    rng.fill(texture, cv::RNG::UNIFORM, 150, 256);
    texture.copyTo(image(cv::Rect(left, 32, 32, 32)));
    return image;
}

TEST(SloMoOpticalFlow, MovesContentAlongItsMotionWhenSwitchedOn) {
    SloMoEngine engine({.factor = 2, .flowDisabled = false});
    const CaptureContext context;
    // The first call only supplies the starting picture. The second, with the square 8 pixels
    // further right, gives the halfway picture and the new frame.
    engine.transform(squareAt(40), context);
    const auto pictures = engine.transform(squareAt(48), context);
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(engine.strategy(), SloMoEngine::Strategy::opticalFlow);
    EXPECT_FALSE(engine.flowDisabled());
    // Halfway, the square's left edge sits near x = 44: the strip it left
    // behind is background again (a plain dissolve would show it half lit).
    const cv::Mat halfway = pictures[0];
    // Columns 40 to 42 are covered by the square in the first picture only. Moved content leaves
    // them near 60, while a dissolve would average about 131, so 90 separates the two.
    const cv::Scalar leftBehind = cv::mean(halfway(cv::Rect(40, 40, 3, 16)));
    EXPECT_LT(leftBehind[0], 90) << "left strip " << leftBehind[0];
    // Columns 50 to 69 lie well inside the halfway square, which spans about 44 to 75.
    const cv::Scalar inside = cv::mean(halfway(cv::Rect(50, 40, 20, 16)));
    EXPECT_GT(inside[0], 150);
}

TEST(SloMoOpticalFlow, FailureSwitchesItOffAndFallsBack) {
    SloMoEngine engine({.flowDisabled = false});
    const CaptureContext context;
    engine.transform(plain(0), context);
    // Flow can't compare pictures of different sizes, so the frame comes out alone and flow stays
    // off. The in-betweens then fall to complete, which holds frames here because its sizes differ
    // as well.
    EXPECT_EQ(engine.transform(plain(200, {32, 32}), context).size(), 1u);
    EXPECT_TRUE(engine.flowDisabled());
    engine.complete({planar(0)});
    EXPECT_EQ(engine.complete({planar(200, {32, 32})}).size(), 4u);
    EXPECT_EQ(engine.strategy(), SloMoEngine::Strategy::timeStretch);
}

// A live camera's frames come a frame time apart whatever the encoder's
// speed. Slow motion writes four pictures for each, which a busy machine
// cannot always encode as fast: the frames wait in the movie's format
// instead of being dropped, and the movie is finished after the stop.
TEST(SloMoBacklog, AWriterBehindTheCameraKeepsEveryFrame) {
    SyntheticCamera camera;
    camera.width = 1280;
    camera.height = 720;
    SloMoEngine engine;
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = camera.rate;
    ASSERT_TRUE(engine.begin(context));
    constexpr int kFrames = 40;
    for (int i = 0; i < kFrames; ++i) {
        // Only rendering is waited for; the writer may fall behind.
        ASSERT_TRUE(blockUntil([&engine] { return engine.framesAwaitingRender() < 2; }));
        engine.receive(camera.frame(i));
    }
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    ASSERT_TRUE(future.result()) << future.result().error().errorDescription().toStdString();
    EXPECT_EQ(engine.framesDropped(), 0);
    const auto probe = MovieProbe::read(future.result()->url);
    ASSERT_TRUE(probe);
    // Forty frames give 1 + 39 × 4 = 157 pictures, the same as 40 × 4 - 3; one lost frame would
    // make it 153.
    EXPECT_EQ(probe->videoPackets, kFrames * 4 - 3);
    EXPECT_FALSE(engine.disclosure().contains(QStringLiteral("could not keep")));
}

// Frames handed over faster than they can even be rendered are lost; the
// disclosure says how many, since the movie is that much shorter.
TEST(SloMoBacklog, LostFramesAreTold) {
    SyntheticCamera camera;
    camera.width = 1920;
    camera.height = 1080;
    // Drawn before the recording, so that the loop below hands frames over without the delay of
    // making them.
    const std::vector<CameraFrame> frames = {camera.frame(0), camera.frame(1), camera.frame(2)};
    SloMoEngine engine;
    CaptureContext context;
    context.dimensions = QSizeF(camera.width, camera.height);
    context.frameRate = camera.rate;
    ASSERT_TRUE(engine.begin(context));
    for (int i = 0; i < 60; ++i) {
        CameraFrame frame = frames[std::size_t(i) % frames.size()];
        // The three pictures are reused, so each copy needs its own time, or the times would jump
        // back every third frame.
        frame.capturedAt = camera.timeOf(i);
        engine.receive(frame);
    }
    // The rest of the test means nothing unless frames were really lost, so it stops here if none
    // were.
    ASSERT_GT(engine.framesDropped(), 0);
    QFuture<VideoEngine::FinishResult> future = engine.finish();
    future.waitForFinished();
    ASSERT_TRUE(future.result()) << future.result().error().errorDescription().toStdString();
    EXPECT_TRUE(engine.disclosure().endsWith(
        QStringLiteral(" The recording could not keep %1 of 60 camera frames, so the movie is shorter.")
            .arg(engine.framesDropped())))
        << engine.disclosure().toStdString();
    const auto probe = MovieProbe::read(future.result()->url);
    ASSERT_TRUE(probe);
    // Only kept frames are multiplied: with 20 of 60 lost, 40 × 4 - 3 = 157 pictures remain.
    EXPECT_EQ(probe->videoPackets, (60 - engine.framesDropped()) * 4 - 3);
}

}  // namespace
