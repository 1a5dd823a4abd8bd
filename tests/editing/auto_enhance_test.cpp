/*
 * Pins down the automatic enhancement from pixels to words. A picture is reduced to a small
 * measured copy and analysed, the analysis is turned into five adjustment values laid over an
 * existing recipe, and the same analysis is put into one sentence. Some tests start from a
 * synthetic image; others build an Analysis by hand, so that a threshold can be hit exactly
 * without finding a picture that measures so. The tests share no state and can run in any order.
 */
#include "editing/auto_enhance.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using AutoEnhance::Analysis;

// One colour throughout means that scaling down changes no pixel, so the expected measurements
// follow from the colour alone.
QImage filled(QSize size, QRgb colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(AutoEnhance, PlainPicturesMeasureAndAdjustAsExpected) {
    const struct {
        const char* name;
        QRgb colour;
        // The braces fill this by position, here and in the tests below: mean luminance, contrast
        // spread, saturation, clipped highlights, clipped shadows. Reordering the struct's fields
        // would silently change what the rows mean.
        Analysis analysis;
        float exposure, contrast, saturation, highlights, shadows;
        const char* summary;
    } table[] = {
        {"grey 128", qRgb(128, 128, 128), {128 / 255.0, 0, 0, 0, 0}, float(std::log2(0.45 / (128 / 255.0))), 1.25f,
         1.2f, 1, 0, "Flat — little separation between tones"},
        {"black", qRgb(0, 0, 0), {0, 0, 0, 0, 1}, 1.5f, 1.25f, 1.2f, 1, 0.45f, "Underexposed with crushed shadows"},
        {"white", qRgb(255, 255, 255), {1, 0, 0, 1, 0}, float(0.4 * std::log2(0.45)), 1.25f, 1.2f, 0.55f, 0,
         "Bright, with some blown highlights"},
    };
    // Grey 128 has a mean of 0.502, so its exposure is log2(0.45 / 0.502), about -0.158. Black
    // would need an endless lift and stops at 1.5. White expects only 0.4 of the full log2(0.45),
    // about -0.461 instead of -1.152.
    for (const auto& row : table) {
        const auto analysis = AutoEnhance::analyse(filled({320, 240}, row.colour));
        // An assertion rather than an expectation, because the lines below dereference the result.
        ASSERT_TRUE(analysis) << row.name;
        EXPECT_NEAR(analysis->meanLuminance, row.analysis.meanLuminance, 1e-9) << row.name;
        EXPECT_NEAR(analysis->contrastSpread, row.analysis.contrastSpread, 1e-9) << row.name;
        EXPECT_NEAR(analysis->saturation, row.analysis.saturation, 1e-9) << row.name;
        EXPECT_EQ(analysis->clippedHighlights, row.analysis.clippedHighlights) << row.name;
        EXPECT_EQ(analysis->clippedShadows, row.analysis.clippedShadows) << row.name;

        const ImageAdjustments recipe = AutoEnhance::adjustments(*analysis, {});
        EXPECT_NEAR(recipe.exposure, row.exposure, 1e-5) << row.name;
        EXPECT_NEAR(recipe.contrast, row.contrast, 1e-6) << row.name;
        EXPECT_NEAR(recipe.saturation, row.saturation, 1e-6) << row.name;
        EXPECT_NEAR(recipe.highlights, row.highlights, 1e-6) << row.name;
        EXPECT_NEAR(recipe.shadows, row.shadows, 1e-6) << row.name;
        EXPECT_EQ(AutoEnhance::summary(*analysis), QString::fromUtf8(row.summary)) << row.name;
    }
    // These repeat some results as plain decimals, so a mistake in the table's own log2
    // expressions would show.
    EXPECT_NEAR(AutoEnhance::analyse(filled({64, 64}, qRgb(128, 128, 128)))->meanLuminance, 0.502, 0.001);
    EXPECT_NEAR(AutoEnhance::adjustments({128 / 255.0, 0, 0, 0, 0}, {}).exposure, -0.158, 0.001);
    // A mean of 0 still gets the full lift of 1.5, even with every pixel counted as a clipped
    // highlight.
    EXPECT_NEAR(AutoEnhance::adjustments({0, 0, 0, 1, 0}, {}).exposure, 1.5, 1e-6) << "clipped highlights alone";
    EXPECT_NEAR(AutoEnhance::adjustments({1, 0, 0, 1, 0}, {}).exposure, -0.461, 0.001);
}

// Inside 0.42 to 0.48, ends included, exposure stays 0; outside it aims at 0.45, not at the nearer
// edge. A mean of 0.3 gives log2(0.45 / 0.3) = 0.585, while 0.01 would give about 5.5 and is held
// at 1.5. The other four measurements sit at neutral values.
TEST(AutoEnhance, ExposureFollowsTheMeanOutsideTheComfortBand) {
    const struct {
        double mean;
        double exposure;
    } table[] = {{0.3, std::log2(1.5)}, {0.42, 0}, {0.48, 0}, {0.45, 0}, {0.6, std::log2(0.75)}, {0.01, 1.5}};
    for (const auto& row : table) {
        const Analysis analysis{row.mean, 0.8, 0.3, 0, 0};
        EXPECT_NEAR(AutoEnhance::adjustments(analysis, {}).exposure, row.exposure, 1e-6) << row.mean;
    }
    EXPECT_NEAR(AutoEnhance::adjustments({0.3, 0.8, 0.3, 0, 0}, {}).exposure, 0.585, 0.001);
}

TEST(AutoEnhance, FactorsAtTheirThresholdsStayNeutral) {
    const struct {
        const char* name;
        Analysis analysis;
        float contrast, saturation, highlights, shadows;
    } table[] = {
        {"saturation exactly 0.2", {0.45, 0.8, 0.2, 0, 0}, 1, 1, 1, 0},
        {"saturation exactly 0.5", {0.45, 0.8, 0.5, 0, 0}, 1, 1, 1, 0},
        {"spread exactly 0.5", {0.45, 0.5, 0.3, 0, 0}, 1, 1, 1, 0},
        {"saturation 0.6", {0.45, 0.8, 0.6, 0, 0}, 1, 0.94f, 1, 0},
        {"saturation 0.1", {0.45, 0.8, 0.1, 0, 0}, 1, 1.1f, 1, 0},
        {"spread 0.2", {0.45, 0.2, 0.3, 0, 0}, 1.15f, 1, 1, 0},
        {"highlights 0.04, shadows 0.06", {0.45, 0.8, 0.3, 0.04, 0.06}, 1, 1, 1, 0},
        {"highlights 0.1, shadows 0.1", {0.45, 0.8, 0.3, 0.1, 0.1}, 1, 1, 0.7f, 0.2f},
    };
    for (const auto& row : table) {
        const ImageAdjustments recipe = AutoEnhance::adjustments(row.analysis, {});
        EXPECT_NEAR(recipe.contrast, row.contrast, 1e-6) << row.name;
        EXPECT_NEAR(recipe.saturation, row.saturation, 1e-6) << row.name;
        EXPECT_NEAR(recipe.highlights, row.highlights, 1e-6) << row.name;
        EXPECT_NEAR(recipe.shadows, row.shadows, 1e-6) << row.name;
    }
}

TEST(AutoEnhance, TheFirstSummaryRuleThatHoldsSpeaks) {
    // A balanced photo, then each rule just past its threshold (and each
    // earlier rule just short of its own).
    const struct {
        Analysis analysis;
        const char* summary;
    } table[] = {
        {{0.45, 0.8, 0.3, 0, 0}, "Already well balanced"},
        {{0.45, 0.8, 0.3, 0.15, 0.2501}, "Underexposed with crushed shadows"},
        {{0.45, 0.8, 0.3, 0.1501, 0.25}, "Bright, with some blown highlights"},
        {{0.2999, 0.8, 0.3, 0.15, 0.25}, "Dark overall"},
        {{0.7201, 0.8, 0.3, 0, 0}, "Bright overall"},
        {{0.3, 0.2999, 0.3, 0, 0}, "Flat — little separation between tones"},
        {{0.72, 0.3, 0.1499, 0, 0}, "Muted colour"},
        {{0.72, 0.3, 0.15, 0.15, 0.25}, "Underexposed with crushed shadows"},
    };
    // In the last row each measurement sits on its limit, so no measured rule holds. The sentence
    // then comes from the corrections, where lifted shadows are named before the lowered exposure
    // that a mean of 0.72 also brings.
    for (const auto& row : table)
        EXPECT_EQ(AutoEnhance::summary(row.analysis), QString::fromUtf8(row.summary)) << row.summary;
}

TEST(AutoEnhance, BalancedIsSaidExactlyWhenAutoChangesNothing) {
    // Photos past a correction's threshold but short of every measured rule
    // name the correction Auto makes; only an unchanged recipe is balanced.
    const struct {
        const char* name;
        Analysis analysis;
        const char* summary;
    } table[] = {
        {"centre of every band", {0.45, 0.8, 0.3, 0, 0}, "Already well balanced"},
        {"every factor at its threshold", {0.42, 0.5, 0.2, 0.04, 0.06}, "Already well balanced"},
        {"a little dark", {0.35, 0.8, 0.3, 0, 0}, "Dark overall"},
        {"a little bright", {0.6, 0.8, 0.3, 0, 0}, "Bright overall"},
        {"some shadows", {0.45, 0.8, 0.3, 0, 0.1}, "Underexposed with crushed shadows"},
        {"some highlights", {0.45, 0.8, 0.3, 0.1, 0}, "Bright, with some blown highlights"},
        {"a little flat", {0.45, 0.4, 0.3, 0, 0}, "Flat — little separation between tones"},
        {"a little muted", {0.45, 0.8, 0.18, 0, 0}, "Muted colour"},
        {"very saturated", {0.45, 0.8, 0.6, 0, 0}, "Strong colour"},
    };
    for (const auto& row : table) {
        const QString said = AutoEnhance::summary(row.analysis);
        EXPECT_EQ(said, QString::fromUtf8(row.summary)) << row.name;
        // Ties the sentence to the recipe in both directions. The comparison is with a default
        // recipe, so a correction left at neutral has to equal the default value exactly.
        EXPECT_EQ(said == QStringLiteral("Already well balanced"),
                  AutoEnhance::adjustments(row.analysis, {}) == ImageAdjustments{})
            << row.name;
    }
}

// Small pictures are scaled up too, and the shorter side rounds up: 100 by 30 gives 19.2, hence
// 20, and 1000 by 3 gives 0.192, hence 1 and never 0.
TEST(AutoEnhance, PicturesAreMeasuredWithTheirLongerSideAt64) {
    const struct {
        QSize size;
        QSize measured;
    } table[] = {{{4000, 3000}, {64, 48}}, {{10, 5}, {64, 32}}, {{3000, 4000}, {48, 64}}, {{64, 64}, {64, 64}},
                 {{1000, 3}, {64, 1}}, {{100, 30}, {64, 20}}};
    for (const auto& row : table)
        EXPECT_EQ(AutoEnhance::measuringSize(row.size), row.measured) << row.size.width() << "×" << row.size.height();
    EXPECT_FALSE(AutoEnhance::analyse(QImage()));

    // Half black, half white: the copy keeps both halves whole.
    QImage split = filled({4000, 3000}, qRgb(0, 0, 0));
    // Writes whole 32-bit pixels, which the RGB32 format of the filled image allows. The edge at
    // column 2000 falls exactly between measured columns 31 and 32 of 64, so no measured pixel has
    // to mix black and white and the shares can be compared exactly.
    for (int y = 0; y < 3000; ++y) std::fill_n(reinterpret_cast<QRgb*>(split.scanLine(y)) + 2000, 2000, qRgb(255, 255, 255));
    const auto analysis = AutoEnhance::analyse(split);
    ASSERT_TRUE(analysis);
    EXPECT_NEAR(analysis->meanLuminance, 0.5, 1e-9);
    EXPECT_EQ(analysis->contrastSpread, 1.0);
    EXPECT_EQ(analysis->clippedShadows, 0.5);
    EXPECT_EQ(analysis->clippedHighlights, 0.5);

    // Saturation is (max − min) ÷ max, averaged.
    EXPECT_NEAR(AutoEnhance::analyse(filled({20, 20}, qRgb(200, 100, 50)))->saturation, 0.75, 1e-9);
}

TEST(AutoEnhance, TheOtherSevenFieldsAreKept) {
    ImageAdjustments keeping;
    keeping.temperature = 4800;
    keeping.tint = -7;
    keeping.sharpness = 0.3f;
    keeping.vignette = 0.6f;
    keeping.filterID = QStringLiteral("mono");
    keeping.crop = ImageAdjustments::UnitRect{0.1, 0.2, 0.5, 0.6};
    keeping.rotationQuarters = -3;
    // Above the 1.5 that the lift stops at, so this value surviving in the result could not be
    // mistaken for a computed one.
    keeping.exposure = 2;
    const ImageAdjustments recipe = AutoEnhance::adjustments({0.1, 0.2, 0.05, 0.2, 0.3}, keeping);
    // Taking the five computed values from the result itself leaves the comparison to judge only
    // the fields that must be carried over.
    ImageAdjustments expected = keeping;
    expected.exposure = recipe.exposure;
    expected.contrast = recipe.contrast;
    expected.saturation = recipe.saturation;
    expected.highlights = recipe.highlights;
    expected.shadows = recipe.shadows;
    EXPECT_EQ(recipe, expected);
    EXPECT_NE(recipe.exposure, 2.f) << "the five are replaced";
}

}  // namespace
