/*
 * Turns a strength into a tone curve and filter amounts, then runs the curve, noise reduction and
 * colour controls over the picture in that order.
 */
#include "looks/night_mode.h"

#include "imaging/blur_filters.h"
#include "imaging/color_filters.h"

#include <algorithm>

namespace NightMode {

Settings settings(double strength) {
    const float s = static_cast<float>(std::min(strength, 1.0));
    Settings result;
    // At strength 1 the inputs 0, 0.25, 0.5 and 0.75 come out as 0.06, 0.41, 0.6 and 0.79, while
    // white stays at 1.
    result.curve = {{{0.f, 0.06f * s}, {0.25f, 0.25f + 0.16f * s}, {0.5f, 0.5f + 0.1f * s}, {0.75f, 0.75f + 0.04f * s}, {1.f, 1.f}}};
    result.noiseLevel = 0.012f * s;
    result.sharpness = 0.42f;
    result.saturation = 1.f + 0.12f * s;
    result.contrast = 1.f + 0.04f * s;
    return result;
}

Imaging::Image apply(const Imaging::Image& image, double strength) {
    if (strength <= 0.01 || image.empty()) return image;
    const Settings night = settings(strength);
    Imaging::Image out = Imaging::toneCurve(image, night.curve);
    out = Imaging::noiseReduction(out, night.noiseLevel, night.sharpness);
    return Imaging::colorControls(out, night.saturation, 0.f, night.contrast);
}

cv::Mat apply(const cv::Mat& image, double strength) {
    // A picture of another pixel type comes back sharing the caller's pixels.
    if (image.empty() || image.type() != CV_8UC4) return image;
    return apply(Imaging::Image(image), strength).render();
}

}  // namespace NightMode
