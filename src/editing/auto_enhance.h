#pragma once

#include "editing/image_adjustments.h"

#include <QImage>
#include <QString>

#include <optional>

// The editor's Auto button: measures a photo on a tiny copy of it, turns the
// measurements into the five tone and colour values of a recipe, and says in
// one short sentence what it found. Pure functions, safe on any thread; the
// editor runs them on the main thread, on its proxy of the photo as stored.
namespace AutoEnhance {

// Measurements of a photo, each between 0 and 1.
struct Analysis {
    double meanLuminance = 0;      // mean luminance of all pixels
    double contrastSpread = 0;     // highest minus lowest pixel luminance
    double saturation = 0;         // mean of the per-pixel saturation
    double clippedHighlights = 0;  // fraction of pixels with luminance above 0.97
    double clippedShadows = 0;     // fraction of pixels with luminance below 0.03

    friend bool operator==(const Analysis&, const Analysis&) = default;
};

// The pixel size of the copy a picture of `size` is measured on: scaled so
// that its longer side is 64 (small pictures are enlarged too), each side
// rounded up to a whole pixel.
QSize measuringSize(QSize size);

// Measures an (A)RGB32 picture (any other format is converted first) on its
// 64-pixel copy, with Rec. 709 luminance of the sRGB values; alpha is
// ignored. None for an empty picture.
std::optional<Analysis> analyse(const QImage& image);

// `keeping` with exposure, contrast, saturation, highlights and shadows
// derived from the analysis; its other seven fields are copied unchanged.
ImageAdjustments adjustments(const Analysis& analysis, const ImageAdjustments& keeping);

// One short fixed sentence describing the analysed photo. "Already well
// balanced" exactly when `adjustments` changes none of its five fields.
QString summary(const Analysis& analysis);

}  // namespace AutoEnhance
