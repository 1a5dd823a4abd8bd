/*
 * Tests the photo adjustment recipe: the crop an aspect preset gives, which stages run and in what
 * order, and what several of them do to pixels. The cases change a default recipe, apply it to
 * pictures of known colours, and check sizes, stage lists or sample pixels. Expected results are
 * worked out here or stated as relations, such as darker than the centre. The stage test also
 * watches Qt's messages through a handler that is installed for the whole process.
 */
#include "editing/image_adjustments.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Stage = ImageAdjustments::Stage;
using UnitRect = ImageAdjustments::UnitRect;

// Starts from a default recipe, so a case names just the fields it moves and the rest stay at
// their defaults.
ImageAdjustments with(const std::function<void(ImageAdjustments&)>& change) {
    ImageAdjustments recipe;
    change(recipe);
    return recipe;
}

// Colours are in OpenCV's order: blue, green, red, alpha. The size is width first, while at()
// below takes the row first.
cv::Mat flat(cv::Size size, cv::Vec4b colour) { return cv::Mat(size, CV_8UC4, cv::Scalar(colour)); }

// sRGB encoding of a linear value and back, on 0 … 1.
double toLinear(double encoded) {
    // The straight piece near black meets the power curve at 0.04045; the limit in toEncoded is
    // the same point in linear light, 0.04045 / 12.92 ≈ 0.0031308.
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}
double toEncoded(double linear) {
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Warnings and worse said while the object lives.
class WarningRecorder {
public:
    // Qt hands back the handler that was active, and the destructor reinstates it. Recorders must
    // therefore end in the reverse order of their creation.
    WarningRecorder() { previous_ = qInstallMessageHandler(&WarningRecorder::record); }
    ~WarningRecorder() { qInstallMessageHandler(previous_); }
    static QStringList& said() {
        // Qt takes a plain function pointer with no object attached, so the messages live in a
        // static list. It outlasts the recorder, which is why a test clears it before use.
        static QStringList messages;
        return messages;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Nothing is passed on to the previous handler: while a recorder lives, debug and info
        // messages are dropped and the others are just stored.
        if (type != QtDebugMsg && type != QtInfoMsg) said().append(message);
    }
    QtMessageHandler previous_ = nullptr;
};

TEST(AspectPreset, CentredCropIsTheLargestCentredRectangleOfItsRatio) {
    // Crops are fractions of the picture. For 1:1 on 1920 × 1080 the width is 1080 / 1920 =
    // 0.5625, and half of what remains, 0.21875, lies on the left.
    const struct {
        QSizeF size;
        const char* preset;
        UnitRect crop;
    } table[] = {
        {{1920, 1080}, "1:1", {0.21875, 0, 0.5625, 1}},
        {{1920, 1080}, "4:3", {0.125, 0, 0.75, 1}},
        {{1920, 1080}, "16:9", {0, 0, 1, 1}},
        {{4000, 3000}, "16:9", {0, 0.125, 1, 0.75}},
        {{3000, 4000}, "1:1", {0, 0.125, 1, 0.75}},
        {{3000, 2000}, "3:2", {0, 0, 1, 1}},
    };
    for (const auto& row : table) {
        const auto preset = AspectPreset::fromRaw(QString::fromUtf8(row.preset));
        ASSERT_TRUE(preset) << row.preset;
        const auto crop = preset->centredCrop(row.size);
        ASSERT_TRUE(crop) << row.preset;
        EXPECT_NEAR(crop->x, row.crop.x, 1e-12) << row.preset << " on " << row.size.width();
        EXPECT_NEAR(crop->y, row.crop.y, 1e-12) << row.preset << " on " << row.size.width();
        EXPECT_NEAR(crop->width, row.crop.width, 1e-12) << row.preset << " on " << row.size.width();
        EXPECT_NEAR(crop->height, row.crop.height, 1e-12) << row.preset << " on " << row.size.width();
    }
    EXPECT_FALSE(AspectPreset(AspectPreset::Kind::free).centredCrop({1920, 1080})) << "free crops nothing";
    // An empty size still yields a rectangle for a fixed ratio, unlike the free preset, which
    // yields none at all.
    EXPECT_EQ(AspectPreset(AspectPreset::Kind::square).centredCrop({0, 0}), UnitRect{}) << "no picture, whole crop";
    EXPECT_FALSE(AspectPreset::fromRaw(QStringLiteral("2:1")));
    EXPECT_FALSE(AspectPreset::fromRaw(QStringLiteral("free"))) << "raw values are exact";
}

TEST(AspectPreset, RawValuesComeInTheEditorsOrderAndReadBack) {
    QStringList raws;
    for (const AspectPreset preset : AspectPreset::allCases()) {
        raws.append(preset.raw());
        EXPECT_EQ(AspectPreset::fromRaw(preset.raw()), preset);
    }
    // The round trip above would pass in any order; this list fixes both the order and the exact
    // spelling.
    EXPECT_EQ(raws, (QStringList{"Free", "1:1", "4:3", "3:2", "16:9"}));
}

TEST(AspectPreset, ItsCropFedToTheRecipeGivesThePicturesShape) {
    const cv::Mat photo = flat({4000, 3000}, {90, 120, 150, 255});
    const struct {
        const char* preset;
        std::int64_t quarters;
        cv::Size size;
    } table[] = {{"1:1", 0, {3000, 3000}}, {"16:9", 1, {2250, 4000}}, {"4:3", 0, {4000, 3000}}};
    for (const auto& row : table) {
        const ImageAdjustments recipe = with([&](auto& r) {
            // The crop is measured on the unturned photo and the turn follows. 16:9 keeps 4000 ×
            // 2250 of 4000 × 3000, and one quarter turn makes that 2250 × 4000.
            r.crop = AspectPreset::fromRaw(QString::fromUtf8(row.preset))->centredCrop({4000, 3000});
            r.rotationQuarters = row.quarters;
        });
        EXPECT_EQ(recipe.apply(photo).size(), row.size) << row.preset;
    }
}

TEST(RecipeStages, OnlyStagesAwayFromNeutralRunInTheirFixedOrder) {
    const cv::Mat input = flat({48, 32}, {60, 120, 180, 255});
    const struct {
        const char* recipe;
        ImageAdjustments adjustments;
        std::vector<Stage> ran;
    } table[] = {
        {"neutral", {}, {}},
        {"tint 10 at 6500 K", with([](auto& r) { r.tint = 10; }), {Stage::whiteBalance}},
        {"6500 K, tint 0", with([](auto& r) { r.temperature = 6500; r.tint = 0; }), {}},
        {"highlights 1, shadows 0.3", with([](auto& r) { r.shadows = 0.3f; }), {Stage::highlightsAndShadows}},
        {"sharpness 0.5", with([](auto& r) { r.sharpness = 0.5f; }), {Stage::sharpening}},
        {"vignette 0.5", with([](auto& r) { r.vignette = 0.5f; }), {Stage::vignette}},
        {"sharpness −0.5", with([](auto& r) { r.sharpness = -0.5f; }), {}},
        {"an unknown filter", with([](auto& r) { r.filterID = QStringLiteral("no-such"); }), {}},
        {"everything",
         with([](auto& r) {
             // The fields are set in the reverse of the expected stage order, so the list below
             // cannot come from the order of assignment.
             r.vignette = 0.4f;
             r.sharpness = 0.3f;
             r.filterID = QStringLiteral("mono");
             r.saturation = 1.2f;
             r.highlights = 0.8f;
             r.exposure = 0.5f;
             r.temperature = 5000;
             r.rotationQuarters = 3;
             r.crop = UnitRect{0.1, 0.1, 0.8, 0.8};
         }),
         {Stage::crop, Stage::quarterTurns, Stage::whiteBalance, Stage::exposure, Stage::highlightsAndShadows,
          Stage::contrastAndSaturation, Stage::filterPreset, Stage::sharpening, Stage::vignette}},
    };
    const WarningRecorder recorder;
    WarningRecorder::said().clear();
    for (const auto& row : table) {
        // A fresh list for each row, so stages of an earlier recipe cannot show up in this one.
        std::vector<Stage> ran;
        const cv::Mat out = row.adjustments.apply(input, ran);
        EXPECT_EQ(ran, row.ran) << row.recipe;
        EXPECT_FALSE(out.empty()) << row.recipe;
    }
    EXPECT_TRUE(WarningRecorder::said().isEmpty()) << qPrintable(WarningRecorder::said().join('\n'));
}

TEST(RecipePixels, ExposureDoublesLinearLightAndSaturationZeroIsGrey) {
    const ImageAdjustments brighter = with([](auto& r) { r.exposure = 1; });
    for (const int value : {20, 60, 100, 150}) {
        const cv::Vec4b out = brighter.apply(flat({8, 8}, cv::Vec4b(value, value, value, 255))).at<cv::Vec4b>(4, 4);
        // One stop doubles linear light, not the stored value: 150 is about 0.305 linear, doubled
        // 0.61, which encodes to about 205. The inputs are dark enough that no doubled value
        // reaches white.
        const double expected = 255 * toEncoded(2 * toLinear(value / 255.0));
        for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(out[channel], expected, 1.0) << value;
    }
    const cv::Vec4b grey =
        with([](auto& r) { r.saturation = 0; }).apply(flat({8, 8}, {30, 140, 220, 255})).at<cv::Vec4b>(4, 4);
    // Equal channels are the whole claim; which grey comes out is left open, since that depends on
    // how the channels are weighted.
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
}

TEST(RecipePixels, WarmAndCoolTargetsShiftGreyInOppositeDirections) {
    const cv::Mat grey = flat({8, 8}, {128, 128, 128, 255});
    const auto blueLessRed = [&](float kelvin) {
        const cv::Vec4b out = with([&](auto& r) { r.temperature = kelvin; }).apply(grey).at<cv::Vec4b>(4, 4);
        // Blue minus red is 0 for the grey put in, so the sign of the result is the direction of
        // the shift.
        return int(out[0]) - int(out[2]);
    };
    const int at4000 = blueLessRed(4000), at9000 = blueLessRed(9000);
    EXPECT_NE(at4000, 0);
    EXPECT_NE(at9000, 0);
    // The product is negative just when the two shifts have opposite signs. Which target turns the
    // picture warmer is not pinned down.
    EXPECT_LT(at4000 * at9000, 0) << "4000 K: " << at4000 << ", 9000 K: " << at9000;
}

TEST(RecipePixels, SharpeningLeavesFlatAreasAndColourAloneAndOvershootsEdges) {
    const ImageAdjustments sharper = with([](auto& r) { r.sharpness = 0.8f; });
    const cv::Mat level = flat({40, 40}, {70, 110, 160, 255});
    EXPECT_EQ(cv::norm(sharper.apply(level), level, cv::NORM_INF), 0.0) << "a flat picture stays flat";

    // A vertical edge from a dark to a light colour, far from clipping; the
    // width is no multiple of four, so the last pixels of a row count too.
    cv::Mat edge = flat({42, 40}, {60, 80, 70, 255});
    // Columns 0 to 19 are dark, 20 to 38 light and 39 to 41 dark again. Of 42 columns, 40 fill
    // groups of four, so the second edge reaches into the two left over.
    edge.colRange(20, 42).setTo(cv::Scalar(150, 170, 160, 255));
    edge.colRange(39, 42).setTo(cv::Scalar(60, 80, 70, 255));
    const cv::Mat out = sharper.apply(edge);
    const cv::Vec4b darkSide = out.at<cv::Vec4b>(20, 19), lightSide = out.at<cv::Vec4b>(20, 20);
    EXPECT_LT(darkSide[1], 80) << "the dark side darkens at the edge";
    EXPECT_GT(lightSide[1], 170) << "the light side lightens at the edge";
    EXPECT_EQ(out.at<cv::Vec4b>(20, 2), edge.at<cv::Vec4b>(20, 2)) << "far from the edge nothing changes";
    EXPECT_LT(out.at<cv::Vec4b>(20, 39)[1], 80) << "an edge in the row's last pixels darkens too";
    EXPECT_GT(out.at<cv::Vec4b>(20, 38)[1], 170) << "and its light side lightens";
    for (int x = 0; x < out.cols; ++x) {
        const cv::Vec4b in = edge.at<cv::Vec4b>(20, x), got = out.at<cv::Vec4b>(20, x);
        // Adding one amount to blue, green and red keeps their differences, but clipping a single
        // channel at 0 or 255 would not. That is why the colours stay well inside the range.
        EXPECT_EQ(int(got[0]) - int(got[1]), int(in[0]) - int(in[1])) << "chroma kept at column " << x;
        EXPECT_EQ(int(got[2]) - int(got[1]), int(in[2]) - int(in[1])) << "chroma kept at column " << x;
        EXPECT_EQ(got[3], in[3]);
    }
}

TEST(RecipePixels, VignetteKeepsTheCentreAndDarkensTowardsTheCorners) {
    const cv::Mat grey = flat({400, 300}, {180, 180, 180, 255});
    const auto render = [&](float intensity) { return with([&](auto& r) { r.vignette = intensity; }).apply(grey); };
    // Above any 8-bit value, so the first intensity passes the comparison; after that each corner
    // must be darker than the one before.
    int lastCorner = 256;
    for (const float intensity : {0.2f, 0.5f, 1.0f}) {
        const cv::Mat out = render(intensity);
        // The picture is 400 wide and 300 high, so row 150, column 200 is its middle. The left
        // edge is 200 pixels from there and the corner 250, hence the expected order of
        // brightness.
        const int centre = out.at<cv::Vec4b>(150, 200)[1];
        const int edgeMiddle = out.at<cv::Vec4b>(150, 0)[1];
        const int corner = out.at<cv::Vec4b>(0, 0)[1];
        EXPECT_NEAR(centre, 180, 1) << intensity;
        EXPECT_LT(edgeMiddle, centre) << intensity;
        EXPECT_LT(corner, edgeMiddle) << intensity;
        EXPECT_LT(corner, lastCorner) << "darker with more intensity: " << intensity;
        EXPECT_GT(corner, 0) << "never black at radius 1.6";
        lastCorner = corner;
    }
}

}  // namespace
