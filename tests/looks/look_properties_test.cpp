/*
 * Checks properties that the looks must have whatever their exact colours are: size and format,
 * identity rows, symmetry, block size, number of levels, and the direction of a colour shift.
 * Tests that concern the whole catalogue walk the list from allLooks, which wraps filters, effects
 * and styles as functions of one shape. The others fetch a single look by id and feed it a picture
 * made to show its property. Results are compared with the input, with a flipped copy of
 * themselves or with simple statistics, so no stored reference pictures are needed.
 */
#include "looks/look_recipes.h"
#include "support/media/test_picture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

struct Look {
    QString id;
    std::function<cv::Mat(const cv::Mat&)> apply;
};

// The kind goes in front of the id because ids repeat between catalogues: "none" is both a filter
// and an effect. The lambdas capture their preset by copy, so they stay usable after the loops
// have ended.
std::vector<Look> allLooks() {
    std::vector<Look> rows;
    for (const FilterPreset& filter : FilterPreset::all()) rows.push_back({QStringLiteral("filter ") + filter.id, [filter](const cv::Mat& image) { return Looks::render(filter, image); }});
    for (const CreativeEffect& effect : CreativeEffect::all()) rows.push_back({QStringLiteral("effect ") + effect.id, [effect](const cv::Mat& image) { return Looks::render(effect, image); }});
    for (const PhotographicStyle& style : PhotographicStyle::all()) {
        rows.push_back({QStringLiteral("style ") + style.id, [style](const cv::Mat& image) { return Looks::render(style, image); }});
    }
    return rows;
}

// The largest difference in any channel of any pixel, alpha included, so 0 means identical
// pictures. Both pictures must have the same size and type.
double maxDifference(const cv::Mat& a, const cv::Mat& b) { return cv::norm(a, b, cv::NORM_INF); }

TEST(LookPropertiesTest, EveryLookKeepsTheSizeAndFormat) {
    const auto looks = allLooks();
    ASSERT_EQ(looks.size(), 40u);
    // Odd sizes catch rounding in the tiling, cropping and block effects.
    for (const cv::Size size : {cv::Size(333, 201), cv::Size(64, 97)}) {
        const cv::Mat picture = LooksTest::testPicture(size, false);
        for (const Look& look : looks) {
            const cv::Mat out = look.apply(picture);
            EXPECT_EQ(out.size(), picture.size()) << look.id.toStdString();
            EXPECT_EQ(out.type(), CV_8UC4) << look.id.toStdString();
        }
    }
}

TEST(LookPropertiesTest, IdentityRowsLeaveThePictureAlone) {
    const cv::Mat picture = LooksTest::testPicture({160, 90}, true);
    // Exactly 0 is asked for: an identity row may not even round a value differently.
    EXPECT_EQ(maxDifference(Looks::render(FilterPreset::preset(QStringLiteral("none")), picture), picture), 0);
    EXPECT_EQ(maxDifference(Looks::render(CreativeEffect::effect(QStringLiteral("none")), picture), picture), 0);
    EXPECT_EQ(maxDifference(Looks::render(PhotographicStyle::style(QStringLiteral("standard")), picture), picture), 0);
}

TEST(LookPropertiesTest, BuildsPassOtherFormatsThroughUntouched) {
    const cv::Mat threeChannel(20, 30, CV_8UC3, cv::Scalar(10, 20, 30));
    for (const Look& look : allLooks()) {
        const cv::Mat out = look.apply(threeChannel);
        // The same data pointer shows that a picture that is not BGRA comes back as it is, without
        // conversion or a copy. This holds for every look in the list.
        EXPECT_EQ(out.data, threeChannel.data) << look.id.toStdString();
    }
}

TEST(LookPropertiesTest, EveryCatalogueLookHasARecipeThatChangesThePicture) {
    const cv::Mat picture = LooksTest::testPicture({200, 120}, true);
    for (const Look& look : allLooks()) {
        // These strings must match the prefixed ids that allLooks builds. If an identity row were
        // renamed, it would no longer be skipped and would fail below for changing nothing.
        if (look.id == QLatin1String("filter none") || look.id == QLatin1String("effect none") ||
            look.id == QLatin1String("style standard")) {
            continue;
        }
        EXPECT_GT(maxDifference(look.apply(picture), picture), 0) << look.id.toStdString();
    }
}

TEST(LookPropertiesTest, MonoFamilyHasNoColour) {
    const cv::Mat picture = LooksTest::testPicture({200, 120}, true);
    for (const char* id : {"mono", "silvertone", "noir"}) {
        const cv::Mat out = Looks::render(FilterPreset::preset(QLatin1String(id)), picture);
        std::vector<cv::Mat> channels;
        cv::split(out, channels);
        // The comparison yields a mask that is set where two channels differ, so a count of 0
        // means blue equals green in every pixel; the next line adds red.
        EXPECT_EQ(cv::countNonZero(channels[0] != channels[1]), 0) << id;
        EXPECT_EQ(cv::countNonZero(channels[1] != channels[2]), 0) << id;
        EXPECT_GT(maxDifference(out, picture), 0) << id;
    }
}

TEST(LookPropertiesTest, PosterizeGivesAtMostSixLevelsPerChannel) {
    cv::Mat ramp(64, 256, CV_8UC4);
    // Each channel runs through all 256 values: blue upwards, green downwards, and red in steps of
    // 7, which share no factor with 256 and so repeat no value. Columns are uniform, so reading
    // row 0 is enough.
    for (int x = 0; x < 256; ++x) ramp.col(x).setTo(cv::Scalar(x, 255 - x, (x * 7) % 256, 255));
    const cv::Mat out = Looks::render(CreativeEffect::effect(QStringLiteral("posterize")), ramp);
    for (int channel = 0; channel < 3; ++channel) {
        std::set<int> levels;
        for (int x = 0; x < out.cols; ++x) levels.insert(out.at<cv::Vec4b>(0, x)[channel]);
        EXPECT_LE(levels.size(), 6u) << channel;
        EXPECT_GE(levels.size(), 5u) << channel;  // really posterized, not flattened
    }
}

TEST(LookPropertiesTest, PixelsAreFourteenPixelBlocksAlignedOnTheCentre) {
    // A 280 × 196 picture: its centre (140, 98) = (10 × 14, 7 × 14), so blocks start at multiples of 14.
    cv::Mat noise(196, 280, CV_8UC4);
    cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
    const cv::Mat out = Looks::render(CreativeEffect::effect(QStringLiteral("pixellate")), noise);
    // 280 and 196 are 20 and 14 whole blocks, so the rectangle never reaches past the picture.
    for (int by = 0; by < out.rows; by += 14) {
        for (int bx = 0; bx < out.cols; bx += 14) {
            const cv::Mat block = out(cv::Rect(bx, by, 14, 14));
            // A block filled with its own top-left colour; any other colour inside the real block
            // shows up as a difference.
            const cv::Mat first(14, 14, CV_8UC4, cv::Scalar(block.at<cv::Vec4b>(0, 0)));
            ASSERT_EQ(cv::norm(block, first, cv::NORM_INF), 0) << bx << "," << by;
        }
    }
    // Uniform blocks alone would also fit a flat picture or blocks of 28, so the colour must
    // change at the first boundary in each direction.
    EXPECT_NE(out.at<cv::Vec4b>(0, 13), out.at<cv::Vec4b>(0, 14));
    EXPECT_NE(out.at<cv::Vec4b>(13, 0), out.at<cv::Vec4b>(14, 0));
}

TEST(LookPropertiesTest, MirrorIsLeftRightSymmetricAndKeepsTheLeftHalf) {
    // With 201 columns the middle one, column 100, is its own mirror image. The kept half is then
    // columns 0 to 99, the same as for 200.
    for (const int width : {200, 201}) {
        const cv::Mat picture = LooksTest::testPicture({width, 80}, false);
        const cv::Mat out = Looks::render(CreativeEffect::effect(QStringLiteral("mirror")), picture);
        cv::Mat flipped;
        cv::flip(out, flipped, 1);
        EXPECT_EQ(maxDifference(out, flipped), 0) << width;
        EXPECT_EQ(maxDifference(out.colRange(0, width / 2), picture.colRange(0, width / 2)), 0) << width;
    }
}

TEST(LookPropertiesTest, KaleidoscopeReflectsAboutItsFirstWedge) {
    // With angle 0 the first wedge starts at the horizontal through the centre and
    // the last one is its reflection, so the picture is symmetric top to bottom.
    const cv::Mat picture = LooksTest::testPicture({240, 160}, true);
    const cv::Mat out = Looks::render(CreativeEffect::effect(QStringLiteral("kaleidoscope")), picture);
    cv::Mat flipped;
    cv::flip(out, flipped, 0);
    // The L1 norm adds up all channels, so this is the summed channel difference of an average
    // pixel. Up to 2 levels are allowed for interpolation.
    EXPECT_LE(cv::norm(out, flipped, cv::NORM_L1) / out.total(), 2.0);
    // The result must also be far from the input, so a barely changed picture does not pass.
    EXPECT_GT(cv::norm(out, picture, cv::NORM_L1) / out.total(), 20.0);
}

cv::Scalar meanOf(const cv::Mat& image) { return cv::mean(image); }

TEST(LookPropertiesTest, WarmLooksWarmAndCoolLooksCool) {
    // Red and blue start out equal, so any gap between them comes from the look.
    const cv::Mat grey(32, 32, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    const struct {
        const char* kind;
        const char* id;
        int sign;  // of red minus blue
    } rows[] = {{"style", "warm", 1}, {"style", "cool", -1}, {"style", "richContrast", -1},
                {"filter", "vividWarm", 1}, {"filter", "vividCool", -1}};
    for (const auto& row : rows) {
        const cv::Mat out = QLatin1String(row.kind) == QLatin1String("style")
                                ? Looks::render(PhotographicStyle::style(QLatin1String(row.id)), grey)
                                : Looks::render(FilterPreset::preset(QLatin1String(row.id)), grey);
        const cv::Scalar mean = meanOf(out);
        // The sign turns both directions into one test: for a cool look with red 126 and blue 131,
        // -1 × (126 - 131) = 5 passes.
        EXPECT_GT(row.sign * (mean[2] - mean[0]), 1.0) << row.id;  // B, G, R order
    }
}

TEST(LookPropertiesTest, VibrantSaturatesAndDramaticAddsContrast) {
    const cv::Mat picture = LooksTest::testPicture({160, 90}, false);
    // The mean of the HSV saturation channel, which runs from 0 to 255 for 8-bit pictures, so the
    // + 5 below is in those steps.
    const auto saturationOf = [](const cv::Mat& bgra) {
        cv::Mat bgr, hsv;
        cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
        cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
        return cv::mean(hsv)[1];
    };
    EXPECT_GT(saturationOf(Looks::render(PhotographicStyle::style(QStringLiteral("vibrant")), picture)), saturationOf(picture) + 5);
    cv::Scalar before, after, beforeDev, afterDev;
    cv::meanStdDev(picture, before, beforeDev);
    cv::meanStdDev(Looks::render(FilterPreset::preset(QStringLiteral("dramatic")), picture), after, afterDev);
    // Contrast is measured as the spread of the green channel, which must grow by more than a
    // fifth: from 40 to above 48, for example.
    EXPECT_GT(afterDev[1], beforeDev[1] * 1.2);
}

}  // namespace
