/*
 * Turns an edit recipe into new pixels and supplies the aspect choices for its crop. A preset
 * becomes a centred crop in unit coordinates, which apply later maps to whole pixels. Geometry
 * comes first, crop then quarter turns, and the colour stages follow on what is left. Stages at
 * their neutral values are skipped, so a default recipe hands back the input's own pixels.
 */
#include "editing/image_adjustments.h"

#include "core/look_catalogue.h"
#include "imaging/color_filters.h"
#include "imaging/image.h"
#include "imaging/sharpen_luminance.h"
#include "imaging/vignette.h"
#include "looks/look_recipes.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace {


constexpr AspectPreset kPresets[] = {AspectPreset::Kind::free, AspectPreset::Kind::square,
                                     AspectPreset::Kind::fourThree, AspectPreset::Kind::threeTwo,
                                     AspectPreset::Kind::sixteenNine};

// The pixel rectangle of a unit crop on a top-down picture, clipped to it.
cv::Rect pixelRect(const ImageAdjustments::UnitRect& unit, cv::Size size) {
    // A rectangle given with a negative width or height covers the same area.
    const double x0 = std::min(unit.x, unit.x + unit.width), x1 = std::max(unit.x, unit.x + unit.width);
    const double y0 = std::min(unit.y, unit.y + unit.height), y1 = std::max(unit.y, unit.y + unit.height);
    // Rounds to a whole pixel, and clamps first because casting a double outside int's range is
    // undefined. At ±1e9 even the difference of two edges, at most 2e9, still fits an int.
    const auto edge = [](double value) {
        return static_cast<int>(std::clamp(std::round(value), -1e9, 1e9));
    };
    // Edges are rounded, not the width, so crops that meet at a unit coordinate meet at the same
    // pixel. With 1000 rows, y 0.5 and height 0.25 give rows 250 to 500.
    const int left = edge(x0 * size.width), right = edge(x1 * size.width);
    // The unit rectangle's y points up; the picture's rows run down.
    const int top = edge((1.0 - y1) * size.height), bottom = edge((1.0 - y0) * size.height);
    // A crop wholly outside the picture intersects to an empty rectangle, which apply checks for.
    return cv::Rect(left, top, right - left, bottom - top) & cv::Rect(cv::Point(0, 0), size);
}

}  // namespace

std::span<const AspectPreset> AspectPreset::allCases() { return kPresets; }

// The match is exact, case included: "free" finds nothing.
std::optional<AspectPreset> AspectPreset::fromRaw(const QString& raw) {
    for (const AspectPreset preset : kPresets)
        if (preset.raw() == raw) return preset;
    return std::nullopt;
}

QString AspectPreset::raw() const {
    switch (kind_) {
    case Kind::free: return QStringLiteral("Free");
    case Kind::square: return QStringLiteral("1:1");
    case Kind::fourThree: return QStringLiteral("4:3");
    case Kind::threeTwo: return QStringLiteral("3:2");
    case Kind::sixteenNine: return QStringLiteral("16:9");
    }
    return QStringLiteral("Free");
}

// Width over height; none for free, which centredCrop passes on as no crop.
std::optional<double> AspectPreset::ratio() const {
    switch (kind_) {
    case Kind::free: return std::nullopt;
    case Kind::square: return 1.0;
    case Kind::fourThree: return 4.0 / 3.0;
    case Kind::threeTwo: return 1.5;
    case Kind::sixteenNine: return 16.0 / 9.0;
    }
    return std::nullopt;
}

std::optional<ImageAdjustments::UnitRect> AspectPreset::centredCrop(QSizeF size) const {
    const std::optional<double> r = ratio();
    if (!r) return std::nullopt;
    // A picture without area has no better part to keep.
    if (!(size.width() > 0 && size.height() > 0)) return UnitRect{};
    // The picture's own ratio decides which side is trimmed. For 4000 × 3000, a square keeps 0.75
    // of the width from x 0.125, and 16:9 keeps 0.75 of the height from y 0.125.
    const double a = size.width() / size.height();
    if (a > *r) return UnitRect{(1 - *r / a) / 2, 0, *r / a, 1};
    return UnitRect{0, (1 - a / *r) / 2, 1, a / *r};
}

// C++'s remainder keeps the sign, so 4 is added before the second one: -1 becomes 3, and 7 also
// becomes 3.
int ImageAdjustments::effectiveQuarterTurns() const { return static_cast<int>(((rotationQuarters % 4) + 4) % 4); }

cv::Mat ImageAdjustments::apply(const cv::Mat& bgra) const {
    std::vector<Stage> ran;
    return apply(bgra, ran);
}

// Appends to `ran` without clearing it. The result may share memory with `bgra`, so callers must
// not write into it.
cv::Mat ImageAdjustments::apply(const cv::Mat& bgra, std::vector<Stage>& ran) const {
    if (bgra.empty() || bgra.type() != CV_8UC4) return bgra;
    cv::Mat pixels = bgra;

    if (crop) {
        ran.push_back(Stage::crop);
        const cv::Rect rect = pixelRect(*crop, pixels.size());
        // The crop is already recorded in `ran` here; exportPhoto reports the empty picture as a
        // failure.
        if (rect.empty()) return {};
        // A view into the same memory, not a copy, so its rows need not be contiguous.
        pixels = pixels(rect);
    }

    if (const int turns = effectiveQuarterTurns(); turns != 0) {
        ran.push_back(Stage::quarterTurns);
        static constexpr cv::RotateFlags kTurns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                                     cv::ROTATE_90_COUNTERCLOCKWISE};
        cv::Mat turned;
        // Turns run from 1 to 3 here, hence the index less one.
        cv::rotate(pixels, turned, kTurns[turns - 1]);
        pixels = turned;
    }

    // The colour stages queue up and run in one pass, before the first stage
    // that mixes neighbouring pixels or when rendered.
    Imaging::Image image(pixels);
    // Stays false while no colour stage is queued, so rendering can be skipped.
    bool coloured = false;
    if (temperature != 6500 || tint != 0) {
        ran.push_back(Stage::whiteBalance);
        image = Imaging::temperatureAndTint(image, {6500, 0}, {temperature, tint});
        coloured = true;
    }
    if (exposure != 0) {
        ran.push_back(Stage::exposure);
        image = Imaging::exposureAdjust(image, exposure);
        coloured = true;
    }
    if (highlights != 1 || shadows != 0) {
        ran.push_back(Stage::highlightsAndShadows);
        image = Imaging::highlightShadowAdjust(image, shadows, highlights);
        coloured = true;
    }
    if (contrast != 1 || saturation != 1) {
        ran.push_back(Stage::contrastAndSaturation);
        image = Imaging::colorControls(image, saturation, 0.f, contrast);
        coloured = true;
    }
    if (filterID != QLatin1String("none")) {
        // An id no preset has finds the identity preset.
        const FilterPreset& preset = FilterPreset::preset(filterID);
        // An unknown id is therefore neither recorded nor a reason to render.
        if (preset.id != QLatin1String("none")) {
            ran.push_back(Stage::filterPreset);
            image = Looks::apply(preset, image);
            coloured = true;
        }
    }
    if (sharpness > 0) {
        ran.push_back(Stage::sharpening);
        image = Imaging::sharpenLuminance(image, sharpness, 1.7);
        coloured = true;
    }
    if (vignette > 0) {
        ran.push_back(Stage::vignette);
        image = Imaging::vignette(image, vignette, 1.6f);
        coloured = true;
    }
    return coloured ? image.render() : pixels;
}
