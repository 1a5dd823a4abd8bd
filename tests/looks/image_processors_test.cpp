/*
 * Checks night mode, portrait blur and cinematic face detection on small synthetic pictures.
 * Numeric settings are compared with tables of expected values, while picture results are checked
 * by a few telling pixels, by means or against a reference rendering. The face tests rely on
 * LooksTest pictures with and without a drawn face. The cinematic processor keeps state between
 * calls, so its tests look at both what detectFaces returns and what faces() holds afterwards.
 */
#include "imaging/blur_filters.h"
#include "looks/cinematic_processor.h"
#include "looks/night_mode.h"
#include "looks/portrait_processor.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

namespace {

// The rows lie on straight lines in the strength s: the second curve point is 0.25 + 0.16 s, so
// 0.33 at 0.5 and 0.41 at 1. Strength 3 repeats the row of 1, which shows the upper limit.
// Sharpness and the curve's x positions do not depend on the strength.
TEST(NightModeTest, SettingsFollowTheStrengthUpToOne) {
    const struct {
        double strength;
        float points[5];
        float noise, saturation, contrast;
    } rows[] = {
        {0.5, {0.03f, 0.33f, 0.55f, 0.77f, 1.f}, 0.006f, 1.06f, 1.02f},
        {1.0, {0.06f, 0.41f, 0.6f, 0.79f, 1.f}, 0.012f, 1.12f, 1.04f},
        {3.0, {0.06f, 0.41f, 0.6f, 0.79f, 1.f}, 0.012f, 1.12f, 1.04f},
    };
    const float xs[5] = {0.f, 0.25f, 0.5f, 0.75f, 1.f};
    for (const auto& row : rows) {
        const NightMode::Settings settings = NightMode::settings(row.strength);
        for (int i = 0; i < 5; ++i) {
            EXPECT_FLOAT_EQ(settings.curve[i].x, xs[i]);
            EXPECT_NEAR(settings.curve[i].y, row.points[i], 1e-6) << row.strength << " point " << i;
        }
        EXPECT_NEAR(settings.noiseLevel, row.noise, 1e-7);
        EXPECT_FLOAT_EQ(settings.sharpness, 0.42f);
        EXPECT_NEAR(settings.saturation, row.saturation, 1e-6);
        EXPECT_NEAR(settings.contrast, row.contrast, 1e-6);
    }
}

TEST(NightModeTest, WeakStrengthsDoNothingAndStrongOnesActAsOne) {
    // Dimmed to 0.3 of its brightness, so that there are shadows to lift.
    const cv::Mat picture = LooksTest::testPicture({160, 90}, false) * 0.3;
    // Equal data pointers mean the input's own buffer came back, neither processed nor copied. A
    // caller must therefore not take the result for an independent picture.
    EXPECT_EQ(NightMode::apply(picture, 0.01).data, picture.data);
    EXPECT_EQ(NightMode::apply(picture, 0).data, picture.data);
    const cv::Mat full = NightMode::apply(picture, 1.0);
    EXPECT_EQ(cv::norm(NightMode::apply(picture, 3.0), full, cv::NORM_INF), 0);
    EXPECT_EQ(full.size(), picture.size());
    EXPECT_GT(cv::mean(full)[1], cv::mean(picture)[1] + 10);  // the shadows come up
}

// The values follow 0.18 times the radius, but at least 1.5: radius 8 would give 1.44 and is
// raised to 1.5, radius 10 gives 1.8.
TEST(PortraitProcessorTest, FeatherSigmaIsAFractionOfTheRadiusWithAFloor) {
    const struct {
        float radius, sigma;
    } rows[] = {{5, 1.5f}, {8, 1.5f}, {10, 1.8f}, {14, 2.52f}, {30, 5.4f}};
    for (const auto& row : rows) EXPECT_NEAR(PortraitProcessor::featherSigma(row.radius), row.sigma, 1e-5) << row.radius;
}

TEST(PortraitProcessorTest, MasksAreStretchedOverTheImage) {
    cv::Mat mask(384, 512, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(256, 0, 256, 384)).setTo(255);  // right half
    // The width grows by 1920 / 512 = 3.75, so the edge at column 256 lands on column 960. The
    // samples lie 60 columns to either side, clear of any interpolated pixels at the edge.
    const cv::Mat scaled = PortraitProcessor::scaledToCover(mask, {1920, 1080});
    ASSERT_EQ(scaled.size(), cv::Size(1920, 1080));
    EXPECT_EQ(scaled.at<uchar>(540, 900), 0);    // 3.75 × 240
    EXPECT_EQ(scaled.at<uchar>(540, 1020), 255);  // 3.75 × 272
}

TEST(PortraitProcessorTest, CompositeKeepsMarkedPeopleAndBlursTheRest) {
    const cv::Mat picture = LooksTest::testPicture({320, 180}, false);
    const float radius = 6;
    // The reference for the background is a plain blur of the same radius; an all-zero mask must
    // give this and a mask of 255 the original. One level of difference is left for rounding in
    // the blend.
    const cv::Mat blurred = Imaging::gaussianBlurClamped(Imaging::Image(picture), radius).render();
    const cv::Mat nobody(picture.size(), CV_8UC1, cv::Scalar(0));
    EXPECT_LE(cv::norm(PortraitProcessor::composite(picture, nobody, radius), blurred, cv::NORM_INF), 1);
    const cv::Mat everybody(picture.size(), CV_8UC1, cv::Scalar(255));
    EXPECT_LE(cv::norm(PortraitProcessor::composite(picture, everybody, radius), picture, cv::NORM_INF), 1);
}

TEST(PortraitProcessorTest, NoFaceGivesNoMask) {
    const cv::Mat picture = LooksTest::testPicture({640, 360}, false);
    EXPECT_FALSE(PortraitProcessor::personMask(picture, PortraitProcessor::Quality::fast));
    EXPECT_FALSE(PortraitProcessor::personMask(picture, PortraitProcessor::Quality::balanced));
    // An empty picture is valid input and gives the same answer as a picture without a face: no
    // mask at all, not a black one.
    EXPECT_FALSE(PortraitProcessor::personMask(cv::Mat(), PortraitProcessor::Quality::fast));
}

TEST(PortraitProcessorTest, ADrawnFaceGivesAMaskOverThePerson) {
    const cv::Size size(640, 360);
    const cv::Mat picture = LooksTest::testPicture(size, true);  // face centred at (426, 144), 120 high
    for (const auto quality : {PortraitProcessor::Quality::fast, PortraitProcessor::Quality::balanced}) {
        const std::optional<cv::Mat> mask = PortraitProcessor::personMask(picture, quality);
        ASSERT_TRUE(mask) << static_cast<int>(quality);
        ASSERT_EQ(mask->size(), size);
        ASSERT_EQ(mask->type(), CV_8UC1);
        // at() takes the row before the column, so the face centre (426, 144) is read as (144,
        // 426).
        EXPECT_EQ(mask->at<uchar>(144, 426), 255);  // the face
        EXPECT_EQ(mask->at<uchar>(20, 20), 0);      // far corner
        EXPECT_EQ(mask->at<uchar>(144, 250), 0);    // beside the head
    }
}

TEST(CinematicProcessorTest, StartsNeutralAndFindsNoFaceInAnEmptyScene) {
    CinematicProcessor processor;
    EXPECT_TRUE(processor.faces().empty());
    EXPECT_EQ(processor.focusTarget(), 0);
    // A new processor reports its transition as 1.0, before any frame has been seen.
    EXPECT_EQ(processor.transition(), 1.0);
    EXPECT_TRUE(processor.detectFaces(LooksTest::testPicture({640, 360}, false)).empty());
    EXPECT_TRUE(processor.faces().empty());
}

TEST(CinematicProcessorTest, FacesComeLargestFirstInImageCoordinates) {
    cv::Mat picture = LooksTest::testPicture({960, 540}, false);
    // The smaller face is drawn first and further left, so neither drawing order nor a
    // left-to-right scan would pass for largest first.
    LooksTest::drawFace(picture, {250, 250}, 120);
    LooksTest::drawFace(picture, {700, 260}, 220);
    CinematicProcessor processor;
    const std::vector<cv::Rect> faces = processor.detectFaces(picture);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_GT(faces[0].area(), faces[1].area());
    // These points lie close to the drawn centres in full-picture pixels; rectangles left in the
    // coordinates of a reduced copy would miss them.
    EXPECT_TRUE(faces[0].contains({700, 250}));
    EXPECT_TRUE(faces[1].contains({250, 245}));
    EXPECT_EQ(processor.faces(), faces);

    // A later frame without faces clears what was stored.
    processor.detectFaces(LooksTest::testPicture({960, 540}, false));
    EXPECT_TRUE(processor.faces().empty());
}

}  // namespace
