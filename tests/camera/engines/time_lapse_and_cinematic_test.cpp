/*
 * Records synthetic camera frames through the time-lapse and cinematic engines, then reads the
 * finished movies back with MovieProbe, so the checks cover what reached the file as well as the
 * engines' own counters. The remaining tests need no recording: they call the static radius
 * functions, pass one picture straight to transform, or read the settings of freshly built
 * engines.
 */
#include "camera/engines/cinematic_engine.h"
#include "camera/engines/slo_mo_engine.h"
#include "camera/engines/time_lapse_engine.h"
#include "recording.h"
#include "support/media/movie_probe.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

namespace {

TEST(TimeLapse, KeepsOneFrameInStrideAtThirtyPerSecondWithoutSound) {
    TimeLapseEngine engine(5);
    // Frames 51 to 54 do not complete a stride and are never written.
    const auto asset = recordFrames(engine, SyntheticCamera{}, 54, /*withSound=*/true);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    EXPECT_EQ(asset->mode, CaptureMode::timeLapse);
    // The source count takes in the four trailing frames too, although they lead to no picture.
    EXPECT_EQ(engine.sourceFrameCount(), 54);
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoPackets, 10);
    // The ten kept pictures play back at 30 per second, so 54 captured frames shrink to a third of
    // a second.
    EXPECT_NEAR(probe->videoSeconds, 10 / 30.0, 0.001);
    EXPECT_FALSE(probe->audioSampleRate);
}

TEST(TimeLapse, FewerFramesThanOneStrideRecordNothing) {
    TimeLapseEngine engine(5);
    // Four frames fall short of the stride of five, so finishing reports an error instead of
    // giving an empty movie.
    const auto result = recordFrames(engine, SyntheticCamera{}, 4);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CaptureEngineError::encodingFailed(QStringLiteral("No frames were recorded.")));
}

TEST(Cinematic, BlurRadiusIsLimitedToTwoToThirty) {
    // Both limits are inclusive, and zero or negative radii rise to 2. The first row names
    // std::pair to fix the element type for the braced rows after it.
    for (const auto& [given, used] : {std::pair{0.0f, 2.0f}, {-5.0f, 2.0f}, {2.0f, 2.0f}, {14.0f, 14.0f},
                                      {30.0f, 30.0f}, {50.0f, 30.0f}})
        EXPECT_FLOAT_EQ(CinematicEngine::clampedRadius(given), used) << given;
}

TEST(Cinematic, FocusPullEasesTheRadiusUpToItsFullSize) {
    EXPECT_FLOAT_EQ(CinematicEngine::focusPullRadius(14, 1.0), 14);
    EXPECT_FLOAT_EQ(CinematicEngine::focusPullRadius(14, 0.0), 6);
    // Halfway through the pull the radius is halfway between 6 and 14: 6 + 8 * 0.5 = 10.
    EXPECT_FLOAT_EQ(CinematicEngine::focusPullRadius(14, 0.5), 10);
}

TEST(Cinematic, AFrameWithNobodyInItIsWrittenAsRendered) {
    CinematicEngine engine;
    CaptureContext context;
    const cv::Mat empty(48, 64, CV_8UC4, cv::Scalar(30, 90, 150, 255));
    const auto pictures = engine.transform(empty, context);
    ASSERT_EQ(pictures.size(), 1u);
    // NORM_INF is the largest difference in any channel, so zero means the picture is unchanged.
    EXPECT_EQ(cv::norm(pictures[0], empty, cv::NORM_INF), 0.0);
    // transform does the counting itself, as neither begin nor receive is called here.
    EXPECT_EQ(engine.frameCount(), 1);
}

TEST(Cinematic, RecordsSoundAndLiveTiming) {
    CinematicEngine engine;
    const auto asset = recordFrames(engine, SyntheticCamera{}, 30, /*withSound=*/true);
    ASSERT_TRUE(asset) << asset.error().errorDescription().toStdString();
    EXPECT_EQ(asset->mode, CaptureMode::cinematic);
    EXPECT_EQ(engine.frameCount(), 30);
    const auto probe = MovieProbe::read(asset->url);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->videoPackets, 30);
    EXPECT_EQ(probe->audioSampleRate, 48000);
    EXPECT_NEAR(probe->videoSeconds, 1.0, 0.001);
}

TEST(EngineDefaults, EachModeStartsWithItsSettings) {
    const SloMoEngine sloMo;
    EXPECT_EQ(sloMo.factor(), 4);
    EXPECT_TRUE(sloMo.flowDisabled());
    EXPECT_EQ(sloMo.strategy(), SloMoEngine::Strategy::opticalFlow);
    EXPECT_TRUE(sloMo.producesSynthesisedFrames());
    const TimeLapseEngine timeLapse;
    EXPECT_EQ(timeLapse.stride(), 15);
    EXPECT_EQ(timeLapse.frameStride(), 15);
    const CinematicEngine cinematic;
    EXPECT_FLOAT_EQ(cinematic.pullSeconds(), 1.2f);
    EXPECT_FLOAT_EQ(cinematic.blurRadius(), 14.0f);
    EXPECT_TRUE(cinematic.wantsAudio());
    const VideoEngine video;
    EXPECT_EQ(video.format(), QStringLiteral("mov"));
    EXPECT_EQ(video.mode(), CaptureMode::video);
}

}  // namespace
