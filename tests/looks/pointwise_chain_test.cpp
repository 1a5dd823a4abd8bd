/*
 * Checks that per-pixel colour stages, matrices and tone curves, give the same picture fused into
 * one pass as they do one after another. Some tests chain filters on Image, which holds its stages
 * back until render(); others append stages to a PointwiseChain and call apply(). For the latter
 * referenceRender supplies the yardstick in floating point, and the largest difference in any
 * channel has to stay within one 8-bit step. The kernel variant is a setting shared by the whole
 * process, so a test that forces one has to release it at the end.
 */
#include "imaging/color_filters.h"
#include "imaging/fixed_point_kernel.h"
#include "imaging/image.h"
#include "imaging/pointwise_chain.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

namespace {

using Imaging::Image;

TEST(PointwiseChainTest, NeighbouringStagesOfOneKindBecomeOne) {
    Imaging::PointwiseChain chain;
    chain.append(Imaging::ColorMatrix::identity());
    chain.append(Imaging::ColorMatrix::identity());
    EXPECT_EQ(chain.stageCount(), 1u);
    chain.append(Imaging::ToneCurves::same([](float v) { return v * v; }));
    chain.append(Imaging::ToneCurves::same([](float v) { return 1 - v; }));
    EXPECT_EQ(chain.stageCount(), 2u);
    // An identity matrix is not dropped after a curve: it counts as a stage of its own. The
    // "curve, identity, curve" case further down needs this to keep its two curves apart.
    chain.append(Imaging::ColorMatrix::identity());
    EXPECT_EQ(chain.stageCount(), 3u);
}

TEST(PointwiseChainTest, OnePassGivesWhatStageByStageGives) {
    const cv::Mat picture = LooksTest::testPicture({240, 135}, true);
    using Step = Image (*)(const Image&);
    const Step steps[] = {
        [](const Image& i) { return Imaging::exposureAdjust(i, 0.7f); },
        [](const Image& i) { return Imaging::colorControls(i, 1.3f, 0.02f, 1.1f); },
        [](const Image& i) { return Imaging::temperatureAndTint(i, {6920, 0}, {6500, 0}); },
        [](const Image& i) { return Imaging::sepiaTone(i, 0.4f); },
        [](const Image& i) { return Imaging::gammaAdjust(i, 1.4f); },
        [](const Image& i) { return Imaging::colorInvert(i); },
    };
    Image fused(picture);
    cv::Mat stepwise = picture;
    // fused only collects stages here, while stepwise is rendered to 8 bits after every step and
    // wrapped in a new Image for the next.
    for (const Step step : steps) {
        fused = step(fused);
        stepwise = step(Image(stepwise)).render();
    }
    // Without this check the test would also pass if each filter rendered at once, and it would
    // then compare two stepwise results.
    EXPECT_TRUE(fused.hasPendingStages());
    // Only the 8-bit rounding and clamping between the separate passes differ.
    EXPECT_LE(cv::norm(fused.render(), stepwise, cv::NORM_INF), 6);
}

TEST(PointwiseChainTest, AlphaPassesThroughAndRenderingIsRepeatable) {
    cv::Mat picture = LooksTest::testPicture({64, 48}, false);
    picture.col(5).setTo(cv::Scalar(10, 20, 30, 77));
    const Image image = Imaging::colorControls(Imaging::exposureAdjust(Image(picture), -1.f), 0.5f, 0.f, 1.2f);
    const cv::Mat first = image.render();
    std::vector<cv::Mat> channels;
    cv::split(first, channels);
    // at() takes the row first, so this is a pixel of column 5, set to alpha 77 above, and the
    // next line reads its neighbour, which kept 255.
    EXPECT_EQ(channels[3].at<uchar>(10, 5), 77);
    EXPECT_EQ(channels[3].at<uchar>(10, 6), 255);
    // Rendering must not use up the pending stages: a second call on the same Image has to give
    // the same bytes.
    EXPECT_EQ(cv::norm(first, image.render(), cv::NORM_INF), 0);
}

TEST(PointwiseChainTest, EveryPixelOfARowGetsTheSameTreatment) {
    // 35 pixels: two blocks of 16 for the vector loop and three left over.
    cv::Mat row(2, 35, CV_8UC4, cv::Scalar(30, 140, 220, 255));
    const struct {
        const char* name;
        Image (*look)(const Image&);
    } chains[] = {
        {"matrix", [](const Image& i) { return Imaging::colorControls(i, 1.4f, -0.05f, 1.3f); }},
        {"matrix, curve", [](const Image& i) { return Imaging::photoEffectNoir(i); }},
        {"curve, matrix", [](const Image& i) { return Imaging::colorControls(Imaging::exposureAdjust(i, 0.5f), 0.7f, 0, 1); }},
        {"matrix, curve, matrix", [](const Image& i) { return Imaging::colorMonochrome(Imaging::xRay(i), {0.4f, 1, 0.4f}, 0.9f); }},
    };
    for (const auto& chain : chains) {
        const cv::Mat out = chain.look(Image(row)).render();
        // Row 1 is held against the first pixel of row 0, which shows a difference between the
        // vector blocks and the leftover pixels as well as one between rows.
        for (int x = 1; x < out.cols; ++x) EXPECT_EQ(out.at<cv::Vec4b>(1, x), out.at<cv::Vec4b>(0, 0)) << chain.name << " at " << x;
    }
}

// Every pixel through the stages one by one in floating point, rounded once.
cv::Mat referenceRender(const cv::Mat& src, const std::vector<Imaging::PointwiseStage>& stages) {
    cv::Mat out(src.size(), CV_8UC4);
    for (int y = 0; y < src.rows; ++y) {
        for (int x = 0; x < src.cols; ++x) {
            const cv::Vec4b in = src.at<cv::Vec4b>(y, x);
            // Pixels are stored blue, green, red, while stages count red as channel 0. The order
            // is turned round here and turned back by the index 2 - c when writing.
            float rgb[3] = {in[2] / 255.f, in[1] / 255.f, in[0] / 255.f};
            for (const auto& stage : stages) {
                if (const auto* matrix = std::get_if<Imaging::ColorMatrix>(&stage)) {
                    // The results go to a separate array because each output needs all three old
                    // values; writing into rgb directly would feed the new red into green and
                    // blue.
                    float mixed[3];
                    for (int o = 0; o < 3; ++o) {
                        // The fourth column is a constant offset on the 0 to 1 scale, so 0.02 adds
                        // about 5 of 255 levels.
                        mixed[o] = matrix->m[o][3];
                        for (int c = 0; c < 3; ++c) mixed[o] += matrix->m[o][c] * rgb[c];
                    }
                    std::copy(std::begin(mixed), std::end(mixed), std::begin(rgb));
                } else {
                    // Nothing is clamped between stages, so a curve may be asked for values below
                    // 0 or above 1 that a matrix has produced.
                    for (int c = 0; c < 3; ++c) rgb[c] = std::get<Imaging::ToneCurves>(stage).evaluate(c, rgb[c]);
                }
            }
            // saturate_cast rounds to the nearest level and clamps: 1.2 becomes 306 and is stored
            // as 255, and a negative value is stored as 0.
            for (int c = 0; c < 3; ++c) out.at<cv::Vec4b>(y, x)[2 - c] = cv::saturate_cast<uchar>(rgb[c] * 255.f);
            out.at<cv::Vec4b>(y, x)[3] = in[3];
        }
    }
    return out;
}

TEST(PointwiseChainTest, FusedShapesMatchFloatingPointWithinOneStep) {
    // Noise reaches every byte value; 67 columns leave a ragged end to every row.
    cv::Mat picture(41, 67, CV_8UC4);
    // The upper bound of randu is exclusive for integers, so 256 is needed for 255 to occur. Alpha
    // is random too.
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    const auto strongMatrix = [] {
        Imaging::ColorMatrix m;
        // Strong enough to leave the range at both ends: white gives red 1.6 - 0.4 + 0.1 - 0.05 =
        // 1.25, and pure green gives red -0.4 - 0.05 = -0.45.
        m.m = {{{1.6f, -0.4f, 0.1f, -0.05f}, {-0.3f, 1.5f, -0.2f, 0.02f}, {0.2f, -0.5f, 1.7f, 0.f}}};
        return m;
    }();
    // Every output alike, with the offset of a brightened picture.
    const auto grey = [] {
        Imaging::ColorMatrix m;
        for (auto& row : m.m) row = {0.2126f, 0.7152f, 0.0722f, 0.03f};
        return m;
    }();
    // Curves as steep as the looks' own (slopes up to 2): steeper ones magnify
    // the rounding between stages beyond one step.
    const Imaging::ToneCurves steep = Imaging::ToneCurves::same([](float v) { return v * v * (3.f - 2.f * v); });
    const Imaging::ToneCurves perChannel = Imaging::ToneCurves::smooth([](int channel, float v) {
        // Each channel has a different curve so that mixed-up channels show: 0.5 becomes 0.75 in
        // red, 0.5 in green and 0.6 in blue. Blue also passes white, reaching 1.2.
        return channel == 0 ? 1.f - (1.f - v) * (1.f - v) : (channel == 1 ? 0.1f + 0.8f * v : 1.2f * v);
    });
    // Far beyond white: first-curve values up to eight times white, where the fixed-point values stop.
    const Imaging::ToneCurves overexposed = Imaging::ToneCurves::same([](float v) { return 8.f * v; });
    const struct {
        const char* name;
        std::vector<Imaging::PointwiseStage> stages;
    } cases[] = {
        {"curve", {perChannel}},
        {"matrix", {strongMatrix}},
        {"matrix, curve", {strongMatrix, steep}},
        {"grey matrix, curve", {grey, perChannel}},
        {"curve, matrix", {perChannel, strongMatrix}},
        {"curve beyond white, matrix", {overexposed, strongMatrix}},
        {"curve, matrix, curve", {perChannel, strongMatrix, steep}},
        {"curve, identity, curve", {steep, Imaging::ColorMatrix::identity(), perChannel}},
    };
    // Opaque pictures, as cameras give, take a path of their own in some variants.
    cv::Mat opaque = picture.clone();
    cv::Mat alpha(opaque.size(), CV_8UC1, cv::Scalar(255));
    // Copies channel 0 of alpha into channel 3 of opaque. The vectors hold cv::Mat headers that
    // share their pixels, so opaque itself is changed; picture keeps its random alpha because
    // opaque was cloned from it.
    cv::mixChannels(std::vector<cv::Mat>{alpha}, std::vector<cv::Mat>{opaque}, {0, 3});
    // Every kernel variant this processor can run.
    for (const auto variant : Imaging::FixedPointKernel::variantsOnThisMachine()) {
        Imaging::FixedPointKernel::forceVariant(variant);
        // The list copies only the headers, so input.data still equals opaque.data for the second
        // picture, and the failure message below relies on that.
        for (const cv::Mat& input : {picture, opaque}) {
            for (const auto& c : cases) {
                Imaging::PointwiseChain chain;
                for (const auto& stage : c.stages) chain.append(stage);
                // If append() merged some of these stages, the case would run a different shape
                // from the one its name gives.
                ASSERT_EQ(chain.stageCount(), c.stages.size()) << c.name;
                cv::Mat fused;
                chain.apply(input, fused);
                // Identical alpha, and colour within one step of 8-bit rounding.
                EXPECT_LE(cv::norm(fused, referenceRender(input, c.stages), cv::NORM_INF), 1)
                    << c.name << ", variant " << Imaging::FixedPointKernel::nameOf(variant) << (input.data == opaque.data ? ", opaque" : "");
                // The bound above would let alpha be off by one, so the alpha plane is compared
                // again on its own and must match exactly.
                std::vector<cv::Mat> fusedPlanes, inputPlanes;
                cv::split(fused, fusedPlanes);
                cv::split(input, inputPlanes);
                EXPECT_EQ(cv::norm(fusedPlanes[3], inputPlanes[3], cv::NORM_INF), 0) << c.name;
            }
        }
    }
    // Lifts the forced choice; otherwise the last variant of the loop would stay in force for
    // tests that run later in this process.
    Imaging::FixedPointKernel::forceVariant(std::nullopt);
}

TEST(PointwiseChainTest, TablesKeptFromEarlierFramesServeOnlyTheirOwnStages) {
    // Looks rebuild their stages for every frame, and the tables built from
    // them are kept and found again: stages that differ in one coefficient,
    // one offset or one channel of one curve must each get their own.
    cv::Mat picture(23, 45, CV_8UC4);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::Mat alpha(picture.size(), CV_8UC1, cv::Scalar(255));
    cv::mixChannels(std::vector<cv::Mat>{alpha}, std::vector<cv::Mat>{picture}, {0, 3});
    const auto matrix = [](float blueFromRed, float offset) {
        Imaging::ColorMatrix m;
        m.m = {{{1.2f, -0.1f, -0.1f, offset}, {-0.1f, 1.2f, -0.1f, 0.f}, {blueFromRed, -0.1f, 1.2f, 0.f}}};
        return m;
    };
    // The curves as looks build them, and the same sampled at every point
    // without anything kept, for the reference.
    bool forReference = false;
    // forReference is captured by reference, so its value at the moment the stages are built
    // decides which of the two constructions is used.
    const auto curves = [&forReference](float blueLift, float redPower) {
        const auto f = [=](int channel, float v) {
            // With a lift of 0 and a power of 1 all three curves return v itself. A lift of 0.15
            // raises black to 0.15 and leaves white at 1, so 0.5 becomes 0.575.
            return channel == 0 ? std::pow(v, redPower) : (channel == 1 ? v : blueLift + (1.f - blueLift) * v);
        };
        return forReference ? Imaging::ToneCurves::fromFunction(f) : Imaging::ToneCurves::smooth(f);
    };
    const struct {
        const char* name;
        // Functions rather than finished stages, so that each use builds new objects with equal
        // contents; kept tables must then be found by value.
        std::function<std::vector<Imaging::PointwiseStage>()> stages;
    } cases[] = {
        {"matrix, curve", [&] { return std::vector<Imaging::PointwiseStage>{matrix(-0.1f, 0.f), curves(0.f, 1.f)}; }},
        {"one coefficient other", [&] { return std::vector<Imaging::PointwiseStage>{matrix(0.3f, 0.f), curves(0.f, 1.f)}; }},
        {"offset other", [&] { return std::vector<Imaging::PointwiseStage>{matrix(-0.1f, 0.1f), curves(0.f, 1.f)}; }},
        {"blue curve other", [&] { return std::vector<Imaging::PointwiseStage>{matrix(-0.1f, 0.f), curves(0.15f, 1.f)}; }},
        {"red curve other", [&] { return std::vector<Imaging::PointwiseStage>{matrix(-0.1f, 0.f), curves(0.f, 1.4f)}; }},
        {"curve first", [&] { return std::vector<Imaging::PointwiseStage>{curves(0.f, 1.f), matrix(-0.1f, 0.f)}; }},
        {"curve alone", [&] { return std::vector<Imaging::PointwiseStage>{curves(0.15f, 1.4f)}; }},
    };
    // Twice round, with more chains than are kept, so that tables are both
    // found again and built anew.
    std::vector<cv::Mat> first;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            Imaging::PointwiseChain chain;
            for (const auto& stage : cases[i].stages()) chain.append(stage);
            cv::Mat out;
            chain.apply(picture, out);
            // Switched on only after the chain has been built and applied, and off again before
            // the next case; left on, later chains would be built from the reference curves.
            forReference = true;
            EXPECT_LE(cv::norm(out, referenceRender(picture, cases[i].stages()), cv::NORM_INF), 1) << cases[i].name << ", round " << round;
            forReference = false;
            // The one-step tolerance belongs to the reference only. The second round has to repeat
            // the first byte for byte, whether its tables were found or rebuilt.
            if (round == 0) first.push_back(out.clone());
            else EXPECT_EQ(cv::norm(out, first[i], cv::NORM_INF), 0) << cases[i].name;
        }
    }
}

TEST(PointwiseChainTest, AMatrixAfterACurveOfGreyBecomesPartOfTheCurve) {
    cv::Mat picture(23, 45, CV_8UC4);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
    Imaging::ColorMatrix grey;
    grey.m = {{{0.2126f, 0.7152f, 0.0722f, 0.f}, {0.2126f, 0.7152f, 0.0722f, 0.f}, {0.2126f, 0.7152f, 0.0722f, 0.f}}};
    Imaging::ColorMatrix tint;
    tint.m = {{{0.4f, 0.3f, 0.1f, 0.05f}, {0.1f, 0.9f, 0.f, 0.f}, {0.2f, 0.2f, 0.5f, -0.02f}}};
    const Imaging::ToneCurves curve = Imaging::ToneCurves::smooth([](int channel, float v) { return (1.f - v) * (0.8f + 0.1f * channel); });
    // After the grey matrix all channels hold one value, so the curve and the tint together depend
    // on that value alone and fit into one curve per channel. For grey 0.5 the curve gives 0.4,
    // 0.45 and 0.5, and the tint makes red 0.16 + 0.135 + 0.05 + 0.05 = 0.395.
    const std::vector<Imaging::PointwiseStage> stages{grey, curve, tint};
    Imaging::PointwiseChain chain;
    for (const auto& stage : stages) chain.append(stage);
    EXPECT_EQ(chain.stageCount(), 2u);
    cv::Mat fused;
    chain.apply(picture, fused);
    EXPECT_LE(cv::norm(fused, referenceRender(picture, stages), cv::NORM_INF), 1);

    // A matrix that leaves colour in keeps the three stages.
    Imaging::PointwiseChain coloured;
    // Here the first matrix gives three different values, and the last one mixes them again, which
    // no curve of a single channel can express.
    for (const auto& stage : {Imaging::PointwiseStage(tint), Imaging::PointwiseStage(curve), Imaging::PointwiseStage(tint)}) coloured.append(stage);
    EXPECT_EQ(coloured.stageCount(), 3u);
}

TEST(ColorFiltersTest, KnownValues) {
    const cv::Mat grey(1, 1, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    const cv::Mat black(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    const auto value = [](const Image& image) { return image.render().at<cv::Vec4b>(0, 0); };
    // One stop up doubles linear light: sRGB 128 (linear 0.216) → linear 0.432 → sRGB 176.
    EXPECT_NEAR(value(Imaging::exposureAdjust(Image(grey), 1.f))[1], 176, 1);
    // Exposure multiplies linear light, so black stays black however many stops are added.
    EXPECT_EQ(value(Imaging::exposureAdjust(Image(black), 3.f))[1], 0);
    EXPECT_EQ(value(Imaging::colorInvert(Image(grey)))[0], 127);
    // Contrast pivots on mid grey; brightness adds.
    EXPECT_NEAR(value(Imaging::colorControls(Image(grey), 1.f, 0.f, 2.f))[0], 129, 1);
    // A tenth of the range is 25.5 levels, so the tolerance covers rounding either way.
    EXPECT_NEAR(value(Imaging::colorControls(Image(black), 1.f, 0.1f, 1.f))[0], 26, 1);
    // Equal neutral and target temperatures change nothing.
    EXPECT_EQ(cv::norm(Imaging::temperatureAndTint(Image(grey), {5000, 0}, {5000, 0}).render(), grey, cv::NORM_INF), 0);
}

}  // namespace
