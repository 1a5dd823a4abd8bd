/*
 * Scales a photo to a copy of at most 64 pixels a side, gathers tone and colour figures from it,
 * and maps them to five corrections by fixed thresholds. The figures travel as an Analysis from
 * analyse to adjustments and summary. Both work from the same corrections, so the recipe and the
 * sentence agree. No state is held between calls.
 */
#include "editing/auto_enhance.h"

#include "editing/photo_reader.h"
#include "imaging/codecs/bgra_image.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace AutoEnhance {

namespace {

constexpr int kMeasuringSide = 64;

}  // namespace

QSize measuringSize(QSize size) {
    // Guards the divisions below; the invalid size returned here makes analyse give none.
    if (size.isEmpty()) return {};
    const double scale = std::min(double(kMeasuringSide) / size.width(), double(kMeasuringSide) / size.height());
    // Rounded up, less a hair so that an exact 64 stays 64 despite rounding.
    const auto side = [scale](int length) { return int(std::ceil(length * scale - 1e-9)); };
    // Rounding up keeps a thin side at one pixel or more: 4000 × 20 becomes 64 × 1, from 0.32.
    return {side(size.width()), side(size.height())};
}

std::optional<Analysis> analyse(const QImage& image) {
    const QSize size = measuringSize(image.size());
    if (size.width() < 1 || size.height() < 1) return std::nullopt;
    QImage source = image;
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32)
        source.convertTo(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

    const cv::Mat pixels = Codecs::constMatView(source);
    cv::Mat small;
    const bool shrinking = size.width() < image.width() || size.height() < image.height();
    // Area averaging lets the whole picture count when shrinking; linear sampling would look at
    // only a few neighbours of each point and skip the rest.
    cv::resize(pixels, small, cv::Size(size.width(), size.height()), 0, 0,
               shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);

    // The extremes start at opposite ends so that the first pixel sets both.
    double lowest = 1, highest = 0, luminanceSum = 0, saturationSum = 0;
    long highlights = 0, shadows = 0;
    for (int row = 0; row < small.rows; ++row) {
        const auto* pixel = small.ptr<cv::Vec4b>(row);
        for (int column = 0; column < small.cols; ++column) {
            // Both 32-bit formats lie in memory as blue, green, red, alpha on a little-endian
            // machine.
            const double b = pixel[column][0] / 255.0, g = pixel[column][1] / 255.0, r = pixel[column][2] / 255.0;
            const double l = 0.2126 * r + 0.7152 * g + 0.0722 * b;
            lowest = std::min(lowest, l);
            highest = std::max(highest, l);
            // Counted on the scaled copy, so a small blown speck in a large photo is averaged with
            // its surroundings first.
            if (l > 0.97) ++highlights;
            if (l < 0.03) ++shadows;
            luminanceSum += l;
            const double most = std::max({r, g, b}), least = std::min({r, g, b});
            // Black counts as unsaturated, which also avoids 0 ÷ 0; red 1 with green and blue 0.5
            // gives 0.5.
            saturationSum += most > 0 ? (most - least) / most : 0;
        }
    }
    const double count = double(small.rows) * small.cols;
    return Analysis{luminanceSum / count, highest - lowest, saturationSum / count, highlights / count,
                    shadows / count};
}

namespace {

// The five corrections, worked in doubles; the recipe and the sentence both
// come from here so that the sentence never calls a photo balanced while
// Auto still changes it.
struct Corrections {
    double exposure = 0;
    double contrast = 1;
    double saturation = 1;
    double highlights = 1;
    double shadows = 0;

    // Exact comparison works because a rule that does not apply leaves its field at the default.
    bool changeNothing() const {
        return exposure == 0 && contrast == 1 && saturation == 1 && highlights == 1 && shadows == 0;
    }
};

Corrections correctionsFor(const Analysis& analysis) {
    Corrections corrections;
    // A mean from about 0.41 to 0.49 is left alone.
    if (std::abs(analysis.meanLuminance - 0.45) > 0.04) {
        // In stops: a mean of 0.2 gives log2(2.25), about 1.17. The floor of 0.02 keeps the
        // logarithm finite for a black photo, which then ends at the 1.5 limit.
        double exposure = std::log2(0.45 / std::max(analysis.meanLuminance, 0.02));
        // Softened in both directions: a mean of 0.9 asks for -1 stop and gets -0.4.
        if (analysis.clippedHighlights > 0.05) exposure *= 0.4;
        corrections.exposure = std::clamp(exposure, -1.5, 1.5);
    }
    // A spread of 0.3 gives 1.1.
    if (analysis.contrastSpread < 0.5)
        corrections.contrast = std::min((0.5 - analysis.contrastSpread) * 0.5 + 1, 1.28);
    if (analysis.saturation < 0.2)
        corrections.saturation = std::min(0.2 - analysis.saturation + 1, 1.25);
    else if (analysis.saturation > 0.5)
        corrections.saturation = 0.94;
    // A fraction of 0.1 gives 0.7; the floor of 0.55 is reached at 0.15.
    if (analysis.clippedHighlights > 0.04)
        corrections.highlights = std::max(1 - 3 * analysis.clippedHighlights, 0.55);
    // A fraction of 0.1 gives 0.2; the cap of 0.45 is reached at 0.225.
    if (analysis.clippedShadows > 0.06) corrections.shadows = std::min(2 * analysis.clippedShadows, 0.45);
    return corrections;
}

// The sentence for a correction too small for the measured rules below,
// in the same order as those rules.
QString smallCorrection(const Corrections& corrections) {
    // Expects at least one correction that is not neutral, so what falls through to the last line
    // can only be lowered saturation.
    if (corrections.shadows > 0) return QStringLiteral("Underexposed with crushed shadows");
    if (corrections.highlights < 1) return QStringLiteral("Bright, with some blown highlights");
    if (corrections.exposure > 0) return QStringLiteral("Dark overall");
    if (corrections.exposure < 0) return QStringLiteral("Bright overall");
    if (corrections.contrast > 1) return QStringLiteral("Flat — little separation between tones");
    if (corrections.saturation > 1) return QStringLiteral("Muted colour");
    return QStringLiteral("Strong colour");
}

}  // namespace

ImageAdjustments adjustments(const Analysis& analysis, const ImageAdjustments& keeping) {
    const Corrections corrections = correctionsFor(analysis);
    ImageAdjustments recipe = keeping;
    // The neutral 0 and 1 convert to float exactly, and they replace whatever `keeping` held in
    // these fields.
    recipe.exposure = float(corrections.exposure);
    recipe.contrast = float(corrections.contrast);
    recipe.saturation = float(corrections.saturation);
    recipe.highlights = float(corrections.highlights);
    recipe.shadows = float(corrections.shadows);
    return recipe;
}

QString summary(const Analysis& analysis) {
    // The first match wins. Each limit here lies beyond the matching one in correctionsFor, so an
    // early sentence never names something Auto leaves alone.
    if (analysis.clippedShadows > 0.25) return QStringLiteral("Underexposed with crushed shadows");
    if (analysis.clippedHighlights > 0.15) return QStringLiteral("Bright, with some blown highlights");
    if (analysis.meanLuminance < 0.3) return QStringLiteral("Dark overall");
    if (analysis.meanLuminance > 0.72) return QStringLiteral("Bright overall");
    if (analysis.contrastSpread < 0.3) return QStringLiteral("Flat — little separation between tones");
    if (analysis.saturation < 0.15) return QStringLiteral("Muted colour");
    // Milder cases land here: 0.1 of shadows clipped is under 0.25 but over the 0.06 that triggers
    // a correction, so smallCorrection names it.
    const Corrections corrections = correctionsFor(analysis);
    if (corrections.changeNothing()) return QStringLiteral("Already well balanced");
    return smallCorrection(corrections);
}

}  // namespace AutoEnhance
