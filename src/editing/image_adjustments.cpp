#include "editing/image_adjustments.h"

#include "core/look_catalogue.h"
#include "imaging/color_filters.h"
#include "imaging/image.h"
#include "looks/look_recipes.h"

#include <opencv2/core.hpp>

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcEditing, "com.renholt.tamsel.editing")

// The pixel rectangle of a unit crop on a top-down picture, clipped to it.
cv::Rect pixelRect(const ImageAdjustments::UnitRect& unit, cv::Size size) {
    // A rectangle given with a negative width or height covers the same area.
    const double x0 = std::min(unit.x, unit.x + unit.width), x1 = std::max(unit.x, unit.x + unit.width);
    const double y0 = std::min(unit.y, unit.y + unit.height), y1 = std::max(unit.y, unit.y + unit.height);
    const auto edge = [](double value) {
        return static_cast<int>(std::clamp(std::round(value), -1e9, 1e9));
    };
    const int left = edge(x0 * size.width), right = edge(x1 * size.width);
    // The unit rectangle's y points up; the picture's rows run down.
    const int top = edge((1.0 - y1) * size.height), bottom = edge((1.0 - y0) * size.height);
    return cv::Rect(left, top, right - left, bottom - top) & cv::Rect(cv::Point(0, 0), size);
}

// The editor brings these two stages; until then a recipe cannot ask for
// them, and one that does is rendered without them, said once per stage.
void skipUnbuiltStage(std::once_flag& once, const char* stage) {
    std::call_once(once, [stage] { qCWarning(lcEditing, "The %s stage is not available; it was skipped.", stage); });
}

}  // namespace

int ImageAdjustments::effectiveQuarterTurns() const { return static_cast<int>(((rotationQuarters % 4) + 4) % 4); }

cv::Mat ImageAdjustments::apply(const cv::Mat& bgra) const {
    if (bgra.empty() || bgra.type() != CV_8UC4) return bgra;
    cv::Mat pixels = bgra;

    if (crop) {
        const cv::Rect rect = pixelRect(*crop, pixels.size());
        if (rect.empty()) return {};
        pixels = pixels(rect);
    }

    if (const int turns = effectiveQuarterTurns(); turns != 0) {
        static constexpr cv::RotateFlags kTurns[] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180,
                                                     cv::ROTATE_90_COUNTERCLOCKWISE};
        cv::Mat turned;
        cv::rotate(pixels, turned, kTurns[turns - 1]);
        pixels = turned;
    }

    // The colour stages queue up and run in one pass when rendered.
    Imaging::Image image(pixels);
    bool coloured = false;
    if (temperature != 6500 || tint != 0) {
        image = Imaging::temperatureAndTint(image, {6500, 0}, {temperature, tint});
        coloured = true;
    }
    if (exposure != 0) {
        image = Imaging::exposureAdjust(image, exposure);
        coloured = true;
    }
    if (highlights != 1 || shadows != 0) {
        image = Imaging::highlightShadowAdjust(image, shadows, highlights);
        coloured = true;
    }
    if (contrast != 1 || saturation != 1) {
        image = Imaging::colorControls(image, saturation, 0.f, contrast);
        coloured = true;
    }
    if (filterID != QLatin1String("none")) {
        // An id no preset has finds the identity preset.
        const FilterPreset& preset = FilterPreset::preset(filterID);
        if (preset.id != QLatin1String("none")) {
            image = Looks::apply(preset, image);
            coloured = true;
        }
    }
    if (sharpness > 0) {
        static std::once_flag once;
        skipUnbuiltStage(once, "sharpening");
    }
    if (vignette > 0) {
        static std::once_flag once;
        skipUnbuiltStage(once, "vignette");
    }
    return coloured ? image.render() : pixels;
}
