/*
 * Checks that a recipe of picture edits turns a BGRA cv::Mat into the expected one. The helpers
 * build small pictures with recognisable halves and corner, and recipes that differ from neutral
 * in named fields; the tests pass both to apply() and read back sizes, chosen pixels or the buffer
 * address. A neutral recipe must hand back the input's own buffer, while a colour edit must give a
 * new one. Size checks are ASSERTs where a pixel read or a norm follows, as both rely on the
 * dimensions.
 */
#include "editing/image_adjustments.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Channels are in OpenCV's blue, green, red, alpha order, so red has its 255 in the third place.
const cv::Vec4b kRed(0, 0, 255, 255), kBlue(255, 0, 0, 255), kGreen(0, 255, 0, 255), kGrey(128, 128, 128, 255);

// A picture whose top half is red and bottom half blue, with a green pixel in
// its top-left corner, so every crop and turn can be told apart.
cv::Mat marked(int width, int height) {
    cv::Mat image(height, width, CV_8UC4, cv::Scalar(kBlue));
    image.rowRange(0, height / 2).setTo(cv::Scalar(kRed));
    image.at<cv::Vec4b>(0, 0) = kGreen;
    return image;
}

ImageAdjustments with(const std::function<void(ImageAdjustments&)>& change) {
    ImageAdjustments recipe;
    change(recipe);
    return recipe;
}

TEST(ImageAdjustments, NeutralStagesAreSkippedAndReturnTheInputItself) {
    const cv::Mat input = marked(64, 48);
    const struct {
        const char* recipe;
        ImageAdjustments adjustments;
    } table[] = {
        {"neutral", ImageAdjustments{}},
        {"6500 K, tint 0", with([](auto& r) { r.temperature = 6500; r.tint = 0; })},
        {"sharpness −1", with([](auto& r) { r.sharpness = -1; })},
        {"vignette −0.5", with([](auto& r) { r.vignette = -0.5f; })},
        {"filter none", with([](auto& r) { r.filterID = QStringLiteral("none"); })},
        {"an id no preset has", with([](auto& r) { r.filterID = QStringLiteral("no-such-filter"); })},
        {"four quarter turns", with([](auto& r) { r.rotationQuarters = 4; })},
        {"minus eight quarter turns", with([](auto& r) { r.rotationQuarters = -8; })},
    };
    for (const auto& row : table) {
        const cv::Mat out = row.adjustments.apply(input);
        // Comparing addresses is stricter than comparing pixels: a cv::Mat copy shares its
        // source's buffer, while a clone with equal pixels would fail here.
        EXPECT_EQ(out.data, input.data) << row.recipe << ": the same pixels, no stage run";
        EXPECT_EQ(out.size(), input.size()) << row.recipe;
    }
}

TEST(ImageAdjustments, ColourStagesRunWhenAnyOfTheirFieldsLeavesNeutral) {
    // Three bands give the stages something to act on: columns 0 to 15 are coloured, 16 to 23 stay
    // grey and 24 to 31 are almost white. On grey alone, saturation 0 would have no colour to
    // remove.
    cv::Mat input(32, 32, CV_8UC4, cv::Scalar(kGrey));
    input.colRange(0, 16).setTo(cv::Scalar(40, 90, 200, 255));
    input.colRange(24, 32).setTo(cv::Scalar(235, 240, 245, 255));
    const struct {
        const char* recipe;
        ImageAdjustments adjustments;
    } table[] = {
        {"tint 10 at 6500 K", with([](auto& r) { r.tint = 10; })},
        {"5000 K", with([](auto& r) { r.temperature = 5000; })},
        {"exposure +1", with([](auto& r) { r.exposure = 1; })},
        {"shadows 0.3, highlights 1", with([](auto& r) { r.shadows = 0.3f; })},
        {"highlights 0.5", with([](auto& r) { r.highlights = 0.5f; })},
        {"contrast 1.5", with([](auto& r) { r.contrast = 1.5f; })},
        {"saturation 0", with([](auto& r) { r.saturation = 0; })},
        {"filter mono", with([](auto& r) { r.filterID = QStringLiteral("mono"); })},
    };
    for (const auto& row : table) {
        const cv::Mat out = row.adjustments.apply(input);
        ASSERT_EQ(out.size(), input.size()) << row.recipe;
        EXPECT_NE(out.data, input.data) << row.recipe;
        // NORM_INF is the largest difference in a single channel: one value moved by 3 passes, a
        // whole picture off by 2 does not.
        EXPECT_GT(cv::norm(out, input, cv::NORM_INF), 2.0) << row.recipe << " changed no pixel";
        EXPECT_EQ(cv::norm(input.col(20), cv::Mat(input.rows, 1, CV_8UC4, cv::Scalar(kGrey)), cv::NORM_INF), 0.0)
            << "the input is never written";
    }
}

// Negative counts must be folded into 0 to 3, since C++ gives -1 % 4 as -1 where three turns are
// meant. One clockwise turn of the 6 × 4 picture swaps its sides and carries the corner to x = 3,
// the last column of the new width; three turns carry it to y = 5, the last row.
TEST(ImageAdjustments, QuarterTurnsCountModuloFourAndTurnClockwise) {
    const cv::Mat input = marked(6, 4);
    const struct {
        std::int64_t quarters;
        int turns;
        cv::Size size;
        cv::Point green;  // where the top-left corner went
    } table[] = {
        {1, 1, {4, 6}, {3, 0}},
        {5, 1, {4, 6}, {3, 0}},
        {2, 2, {6, 4}, {5, 3}},
        {-1, 3, {4, 6}, {0, 5}},
        {3, 3, {4, 6}, {0, 5}},
        {4, 0, {6, 4}, {0, 0}},
    };
    for (const auto& row : table) {
        const ImageAdjustments recipe = with([&](auto& r) { r.rotationQuarters = row.quarters; });
        EXPECT_EQ(recipe.effectiveQuarterTurns(), row.turns) << row.quarters;
        const cv::Mat out = recipe.apply(input);
        ASSERT_EQ(out.size(), row.size) << row.quarters;
        EXPECT_EQ(out.at<cv::Vec4b>(row.green), kGreen) << row.quarters;
    }
    EXPECT_NE(with([](auto& r) { r.rotationQuarters = 4; }), ImageAdjustments{}) << "4 turns is still an edit";
}

TEST(ImageAdjustments, CropIsInUnitCoordinatesWithYUpAndComesBeforeTheTurns) {
    const cv::Mat input = marked(400, 300);
    const struct {
        const char* crop;
        ImageAdjustments::UnitRect rect;
        std::int64_t quarters;
        cv::Size size;
        cv::Vec4b centre;
    } table[] = {
        {"lower half", {0, 0, 1, 0.5}, 0, {400, 150}, kBlue},
        {"upper half", {0, 0.5, 1, 0.5}, 0, {400, 150}, kRed},
        {"16:9, one turn", {0, 0.125, 1, 0.75}, 1, {225, 400}, kBlue},
        {"the whole extent", {0, 0, 1, 1}, 0, {400, 300}, kBlue},
        {"negative width, same area", {1, 0, -1, 0.5}, 0, {400, 150}, kBlue},
        {"reaching past the edge", {0.5, -0.5, 1, 1}, 0, {200, 150}, kBlue},
    };
    for (const auto& row : table) {
        const ImageAdjustments recipe = with([&](auto& r) {
            r.crop = row.rect;
            r.rotationQuarters = row.quarters;
        });
        const cv::Mat out = recipe.apply(input);
        ASSERT_EQ(out.size(), row.size) << row.crop;
        // Samples three quarters of the way down the middle column. In the turned row that is
        // column 112, once crop row 224 − 112 = 112. Blue begins at picture row 150, so the crop's
        // top edge, 0.125 × 300 = 37.5, has to land on row 38, not 37.
        EXPECT_EQ(out.at<cv::Vec4b>(out.rows / 2 + out.rows / 4, out.cols / 2), row.centre) << row.crop;
    }
    const ImageAdjustments sixteenNine = with([](auto& r) {
        r.crop = ImageAdjustments::UnitRect{0, 0.125, 1, 0.75};
        r.rotationQuarters = 1;
    });
    // The crop keeps 0.75 × 1440 = 1080 rows, so the turned picture is 1080 × 1920 and both
    // products are 17280.
    const cv::Mat portrait = sixteenNine.apply(marked(1920, 1440));
    EXPECT_EQ(portrait.cols * 16, portrait.rows * 9) << "a 16:9 crop turned once is 9:16";
    EXPECT_TRUE(with([](auto& r) { r.crop = ImageAdjustments::UnitRect{2, 2, 1, 1}; }).apply(input).empty())
        << "a crop outside the picture leaves nothing";
}

// Each change touches one field, so a comparison that forgets that field fails here. A new field
// needs its own entry. Setting a default UnitRect also counts as an edit: it differs from a crop
// that was never set.
TEST(ImageAdjustments, EqualityIsFieldByField) {
    const ImageAdjustments neutral;
    EXPECT_EQ(neutral, ImageAdjustments{});
    const std::function<void(ImageAdjustments&)> changes[] = {
        [](auto& r) { r.exposure = 0.1f; },   [](auto& r) { r.contrast = 1.1f; },
        [](auto& r) { r.saturation = 0.9f; }, [](auto& r) { r.highlights = 0.9f; },
        [](auto& r) { r.shadows = 0.1f; },    [](auto& r) { r.temperature = 6400; },
        [](auto& r) { r.tint = -1; },         [](auto& r) { r.sharpness = 0.2f; },
        [](auto& r) { r.vignette = 0.2f; },   [](auto& r) { r.filterID = QStringLiteral("mono"); },
        [](auto& r) { r.crop = ImageAdjustments::UnitRect{}; },
        [](auto& r) { r.rotationQuarters = 1; },
    };
    for (const auto& change : changes) EXPECT_NE(with(change), neutral);
    EXPECT_EQ(with([](auto& r) { r.crop = ImageAdjustments::UnitRect{0, 0.1, 1, 0.8}; }),
              with([](auto& r) { r.crop = ImageAdjustments::UnitRect{0, 0.1, 1, 0.8}; }));
}

}  // namespace
