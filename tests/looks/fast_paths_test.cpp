// The faster paths of the looks hold to what they replace: every colour
// kernel variant gives the same bytes, the fast effects stay within a stated
// tolerance of the straight full-size versions, and a steady stream of frames
// reuses its buffers instead of asking the system for new memory.
#include "imaging/color_filters.h"
#include "imaging/fixed_point_kernel.h"
#include "imaging/image.h"
#include "imaging/scratch_pool.h"
#include "looks/look_recipes.h"
#include "previous_looks.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Imaging::FixedPointKernel;
using Imaging::Image;

cv::Mat rendered(const char* effect, const cv::Mat& picture) {
    return Looks::render(CreativeEffect::effect(QLatin1String(effect)), picture);
}

TEST(ScratchPoolTest, ABufferComesBackOnlyOnceNobodyHoldsIt) {
    Imaging::ScratchPool pool;
    const uchar* first = nullptr;
    {
        const cv::Mat a = pool.take({64, 32}, CV_8UC4);
        first = a.data;
        // Held: a second take of the same shape is another buffer.
        const cv::Mat b = pool.take({64, 32}, CV_8UC4);
        EXPECT_NE(b.data, first);
    }
    // Both let go: the same memory again, and no new buffer.
    EXPECT_EQ(pool.take({64, 32}, CV_8UC4).data, first);
    EXPECT_EQ(pool.count(), 2u);
    // Another shape or type is a buffer of its own.
    EXPECT_EQ(pool.take({64, 32}, CV_8UC1).size(), cv::Size(64, 32));
    EXPECT_EQ(pool.take({32, 64}, CV_8UC4).type(), CV_8UC4);
    EXPECT_EQ(pool.count(), 4u);
}

TEST(ScratchPoolTest, BuffersOfASizeNoLongerUsedAreLetGo) {
    Imaging::ScratchPool pool;
    for (int i = 0; i < 3; ++i) pool.take({100, 100}, CV_8UC4);
    const std::size_t afterOneSize = pool.bytes();
    // Long use of another size: the old buffer goes when a new one is made.
    for (int i = 0; i < 100; ++i) pool.take({10, 10}, CV_8UC4);
    pool.take({20, 20}, CV_8UC4);
    EXPECT_LT(pool.bytes(), afterOneSize);
    pool.clear();
    EXPECT_EQ(pool.count(), 0u);
}

// Scoped choice of the colour kernel.
class ForcedVariant {
public:
    explicit ForcedVariant(FixedPointKernel::Variant variant) { FixedPointKernel::forceVariant(variant); }
    ~ForcedVariant() { FixedPointKernel::forceVariant(std::nullopt); }
    ForcedVariant(const ForcedVariant&) = delete;
    ForcedVariant& operator=(const ForcedVariant&) = delete;
};

TEST(KernelVariantsTest, EveryVariantGivesTheSameBytes) {
    // Noise reaches every byte value; 61 columns leave a ragged end to every row.
    cv::Mat noise(37, 61, CV_8UC4);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    struct Chain {
        std::string name;
        std::function<Image(const Image&)> chain;
    };
    std::vector<Chain> chains = {
        {"curve", [](const Image& i) { return Imaging::temperatureAndTint(i, {7000, 0}, {6500, 0}); }},
        {"matrix", [](const Image& i) { return Imaging::colorControls(i, 1.4f, -0.05f, 1.3f); }},
        {"matrix, curve", [](const Image& i) { return Imaging::photoEffectInstant(i); }},
        // Levels below 0 and above the top, so the tables reach past both ends.
        {"saturating matrix, curve", [](const Image& i) {
             return Imaging::temperatureAndTint(Imaging::colorControls(i, 1.3f, 0.f, 1.06f), {6000, 0}, {5000, 0});
         }},
        // Too strong for 16-bit levels: clamped and read in the usual tables.
        {"strong matrix, curve", [](const Image& i) {
             return Imaging::temperatureAndTint(Imaging::colorControls(i, 1.f, 0.f, 6.f), {7000, 0}, {6500, 0});
         }},
        {"grey matrix, curve", [](const Image& i) { return Imaging::photoEffectNoir(i); }},
        {"curve, matrix", [](const Image& i) { return Imaging::colorControls(Imaging::exposureAdjust(i, 0.5f), 0.7f, 0, 1); }},
        {"curve, matrix, curve", [](const Image& i) { return Imaging::photoEffectNoir(Imaging::exposureAdjust(i, -0.4f)); }},
        {"posterized", [](const Image& i) { return Imaging::colorPosterize(Imaging::colorControls(i, 1.35f, 0.02f, 1.15f), 6); }},
    };
    // Matrices then a curve, from strong to faint: their fixed-point
    // coefficients take every shift from 9 to 16 (each halving of the
    // strongest coefficient adds one).
    for (int shift = 9; shift <= 16; ++shift) {
        const float strongest = 0.9f * 16383.f / (2047.f / 255.f * static_cast<float>(1 << shift));
        Imaging::ColorMatrix matrix;
        matrix.m = {{{strongest, -0.2f * strongest, 0.1f * strongest, 0.05f},
                     {-0.1f * strongest, strongest, -0.1f * strongest, 0.05f},
                     {0.2f * strongest, -0.1f * strongest, strongest, 0.05f}}};
        chains.push_back({"matrix of strength " + std::to_string(strongest) + ", curve", [matrix](const Image& i) {
                              return Imaging::temperatureAndTint(i.adjusted(matrix), {6000, 0}, {5000, 0});
                          }});
    }
    const std::vector<FixedPointKernel::Variant> variants = FixedPointKernel::variantsOnThisMachine();
    ASSERT_FALSE(variants.empty());
    EXPECT_EQ(variants.front(), FixedPointKernel::Variant::portable);
    // Opaque pictures, as cameras give, take a path of their own in some variants.
    cv::Mat opaque = noise.clone();
    cv::Mat alpha(opaque.size(), CV_8UC1, cv::Scalar(255));
    cv::mixChannels(std::vector<cv::Mat>{alpha}, std::vector<cv::Mat>{opaque}, {0, 3});
    for (const cv::Mat& picture : {noise, opaque}) {
        for (const auto& chain : chains) {
            cv::Mat portable;
            {
                const ForcedVariant forced(FixedPointKernel::Variant::portable);
                portable = chain.chain(Image(picture)).render().clone();
            }
            for (const auto variant : variants) {
                const ForcedVariant forced(variant);
                EXPECT_EQ(FixedPointKernel::variant(), variant);
                const cv::Mat rendered = chain.chain(Image(picture)).render();
                EXPECT_EQ(cv::norm(rendered, portable, cv::NORM_INF), 0)
                    << chain.name << ", variant " << FixedPointKernel::nameOf(variant) << (picture.data == opaque.data ? ", opaque" : "");
                if (picture.data != opaque.data) continue;
                // The opaque path gives the colours every variant gives the same picture with other alpha.
                cv::Mat otherAlpha = chain.chain(Image(noise)).render().clone();
                cv::mixChannels(std::vector<cv::Mat>{alpha}, std::vector<cv::Mat>{otherAlpha}, {0, 3});
                EXPECT_EQ(cv::norm(rendered, otherAlpha, cv::NORM_INF), 0) << chain.name << ", variant " << FixedPointKernel::nameOf(variant);
            }
        }
    }
}

// Mean and largest difference per channel value, and the share of values off
// by more than `step`.
struct Difference {
    double mean = 0;
    double largest = 0;
    double shareAbove = 0;
};

Difference differenceOf(const cv::Mat& a, const cv::Mat& b, int step) {
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    Difference d;
    d.mean = cv::mean(diff.reshape(1))[0];
    d.largest = cv::norm(diff, cv::NORM_INF);
    d.shareAbove = static_cast<double>(cv::countNonZero(diff.reshape(1) > step)) / static_cast<double>(diff.total() * 4);
    return d;
}

TEST(FastEffectsTest, LookAsTheyDidWithinTheirTolerance) {
    // Tolerances in 8-bit steps per channel value: the mean difference, and the
    // share of values more than `step` apart. Comic and watercolour are the
    // same arithmetic; bloom's screen in integers rounds differently by at most
    // one step; the remaps through cached fixed-point maps differ by rounding
    // at most. Soft ink and cartoon run their smooth colour stages and find
    // their outlines at half size: outlines move by a fraction of a pixel, and
    // along the edges between posterized tones a value may fall into the
    // neighbouring tone, so at most 1.5 % of the values differ by more than
    // 16 steps (by one tone at most), half a step on average. Crystallize
    // reads cells worked out once per size: the same pixels. Halftone adds its
    // screen coordinates up along a row: a pixel on a cell's very edge may
    // fall into the neighbouring cell.
    const struct {
        const char* id;
        cv::Mat (*previous)(const cv::Mat&);
        double mean;
        int step;
        double share;
    } rows[] = {
        {"comic", PreviousLooks::comic, 0.0, 0, 0.0},
        {"watercolour", PreviousLooks::watercolour, 0.0, 0, 0.0},
        {"bloom", PreviousLooks::bloom, 0.2, 1, 0.0},
        {"pinch", PreviousLooks::pinch, 0.05, 1, 0.001},
        {"twirl", PreviousLooks::twirl, 0.05, 1, 0.001},
        {"fisheye", PreviousLooks::fisheye, 0.05, 1, 0.001},
        {"kaleidoscope", PreviousLooks::kaleidoscope, 0.05, 1, 0.001},
        {"crystallize", PreviousLooks::crystallize, 0.0, 0, 0.0},
        {"halftone", PreviousLooks::halftone, 0.05, 1, 0.001},
        {"softInk", PreviousLooks::softInk, 0.5, 16, 0.015},
        {"cartoon", PreviousLooks::cartoon, 0.5, 16, 0.015},
    };
    // The scene, at an odd size too, and hard black shapes on white, whose
    // outlines are the darkest any picture gets.
    cv::Mat shapes(300, 400, CV_8UC4, cv::Scalar(255, 255, 255, 255));
    cv::circle(shapes, {120, 150}, 70, cv::Scalar(0, 0, 0, 255), cv::FILLED);
    cv::rectangle(shapes, cv::Rect(230, 60, 120, 90), cv::Scalar(30, 60, 200, 255), cv::FILLED);
    cv::line(shapes, {20, 280}, {380, 200}, cv::Scalar(0, 0, 0, 255), 3);
    const cv::Mat pictures[] = {LooksTest::testPicture({640, 360}, true), LooksTest::testPicture({333, 201}, false), shapes};
    for (const cv::Mat& picture : pictures) {
        for (const auto& row : rows) {
            const Difference d = differenceOf(rendered(row.id, picture), row.previous(picture), row.step);
            EXPECT_LE(d.mean, row.mean) << row.id << " at " << picture.size();
            EXPECT_LE(d.shareAbove, row.share) << row.id << " at " << picture.size() << ", largest " << d.largest;
        }
    }
}

TEST(FastEffectsTest, CachedMapsBelongToTheirSizeAndSettings) {
    // Each size keeps its own maps: alternating sizes gives what each gave alone.
    const cv::Mat small = LooksTest::testPicture({320, 180}, false);
    const cv::Mat large = LooksTest::testPicture({480, 270}, false);
    for (const char* id : {"pinch", "twirl", "fisheye", "kaleidoscope", "bulge", "crystallize"}) {
        const cv::Mat first = rendered(id, small).clone();
        const cv::Mat other = rendered(id, large).clone();
        EXPECT_EQ(cv::norm(rendered(id, small), first, cv::NORM_INF), 0) << id;
        EXPECT_EQ(cv::norm(rendered(id, large), other, cv::NORM_INF), 0) << id;
    }
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST(FastEffectsTest, ASteadyStreamOfFramesTakesNoFreshMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator hands out fresh pages for every allocation";
#endif
    // One fresh 1080p BGRA buffer costs about 2,000 page faults.
    const cv::Mat frame = LooksTest::testPicture({1920, 1080}, false);
    for (const char* id : {"comic", "cartoon", "softInk", "watercolour", "bloom", "twirl", "pinch", "kaleidoscope", "fisheye", "halftone",
                           "crystallize"}) {
        // The first frames fill the pools and caches.
        for (int i = 0; i < 2; ++i) rendered(id, frame);
        const long before = minorFaults();
        constexpr int kFrames = 3;
        for (int i = 0; i < kFrames; ++i) rendered(id, frame);
        EXPECT_LT((minorFaults() - before) / kFrames, 200) << id;
    }
}

}  // namespace
