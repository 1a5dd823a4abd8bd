/*
 * Turns filter parameters into a colour matrix, a tone function or one followed by the other, and
 * passes them to Image::adjusted; no pixel is walked here. Matrices mix channels and add an
 * offset, while a tone function sees a single channel's value. Looks that colour by brightness
 * therefore apply the luma matrix first, which makes the three channels equal, and then give each
 * channel its own curve. Values are sRGB-encoded with 0 to 1 as the nominal range; only exposure
 * and white balance go to linear light and back.
 */
#include "imaging/color_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Imaging {
namespace {

// The weights sum to 1, which is what keeps greys unchanged in saturationMatrix and white's
// luminance unchanged in temperatureAndTint.
constexpr float kLumaR = 0.2126f, kLumaG = 0.7152f, kLumaB = 0.0722f;

// The sRGB decoding curve, with a straight piece near black. Negative input becomes 0; input above
// 1 carries on along the power curve.
float toLinear(float v) {
    v = std::max(v, 0.f);
    return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// Inverse of toLinear for values from 0 up. Results above 1 are not clipped here.
float toEncoded(float v) {
    v = std::max(v, 0.f);
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.f / 2.4f) - 0.055f;
}

// The clamp matters: outside 0 to 1 the cubic would turn back on itself.
float smoothstep(float x) {
    x = std::clamp(x, 0.f, 1.f);
    return x * x * (3.f - 2.f * x);
}

// Blends the identity with a smoothstep: k = 0 keeps contrast, k = 1 is a strong S.
float sCurve(float x, float k) { return (1.f - k) * x + k * smoothstep(x); }

// Mixes the identity with luma: 1 leaves colours alone, 0 gives grey, above 1 exaggerates. Each
// row sums to 1, so greys stay put; at 0.5 the red row is 0.6063, 0.3576, 0.0361.
ColorMatrix saturationMatrix(float saturation) {
    ColorMatrix matrix;
    const float luma[3] = {kLumaR, kLumaG, kLumaB};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            matrix.m[row][col] = (1.f - saturation) * luma[col] + (row == col ? saturation : 0.f);
        }
        matrix.m[row][3] = 0.f;
    }
    return matrix;
}

ColorMatrix lumaMatrix() { return saturationMatrix(0.f); }

// Sets just the diagonal and the offset column; the other entries stay as a default ColorMatrix
// has them.
ColorMatrix scaleOffsetMatrix(float scale, float offset) {
    ColorMatrix matrix;
    for (int row = 0; row < 3; ++row) {
        matrix.m[row][row] = scale;
        matrix.m[row][3] = offset;
    }
    return matrix;
}

// A monotone cubic through the points (Fritsch–Carlson), flat outside them.
class MonotoneCurve {
public:
    // Sorts the points by x, equal ones keeping their given order, then picks a slope for each so
    // that no segment overshoots its end points. A single point gets slope 0 and makes a constant
    // curve.
    explicit MonotoneCurve(std::span<const cv::Point2f> points) : points_(points.begin(), points.end()) {
        std::stable_sort(points_.begin(), points_.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
        const std::size_t n = points_.size();
        slopes_.assign(n, 0.f);
        if (n < 2) return;
        std::vector<float> secants(n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const float dx = points_[i + 1].x - points_[i].x;
            secants[i] = dx > 0 ? (points_[i + 1].y - points_[i].y) / dx : 0.f;
        }
        slopes_[0] = secants[0];
        slopes_[n - 1] = secants[n - 2];
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // Where the curve turns or runs flat on one side, a zero slope keeps the peak or dip
            // at the point itself.
            slopes_[i] = secants[i - 1] * secants[i] <= 0 ? 0.f : (secants[i - 1] + secants[i]) / 2.f;
        }
        for (std::size_t i = 0; i + 1 < n; ++i) {
            if (secants[i] == 0.f) {
                slopes_[i] = slopes_[i + 1] = 0.f;
                continue;
            }
            // Slopes measured against the segment's secant must stay within a circle of radius 3
            // for the cubic to be monotone. With secants 1 and 9 the first segment starts with
            // slopes 1 and 5, length 5.1, and they shrink to about 0.59 and 2.94.
            const float a = slopes_[i] / secants[i], b = slopes_[i + 1] / secants[i];
            const float length = std::hypot(a, b);
            if (length > 3.f) {
                slopes_[i] = 3.f * a / length * secants[i];
                slopes_[i + 1] = 3.f * b / length * secants[i];
            }
        }
    }

    // Without points the curve is the identity.
    float operator()(float x) const {
        if (points_.empty()) return x;
        if (x <= points_.front().x) return points_.front().y;
        if (x >= points_.back().x) return points_.back().y;
        // The search needs no bounds check, since x is already known to lie below the last point.
        std::size_t i = 0;
        while (x > points_[i + 1].x) ++i;
        const float h = points_[i + 1].x - points_[i].x;
        if (h <= 0) return points_[i + 1].y;
        const float t = (x - points_[i].x) / h, t2 = t * t, t3 = t2 * t;
        // Cubic Hermite form; the slopes are per unit of x, so h rescales them to the segment's
        // own 0 to 1.
        return (2 * t3 - 3 * t2 + 1) * points_[i].y + (t3 - 2 * t2 + t) * h * slopes_[i] +
               (-2 * t3 + 3 * t2) * points_[i + 1].y + (t3 - t2) * h * slopes_[i + 1];
    }

private:
    std::vector<cv::Point2f> points_;
    std::vector<float> slopes_;
};

// Piecewise-linear palette through colour stops at ascending positions.
struct PaletteStop {
    float at;
    cv::Vec3f rgb;
};

// Needs at least one stop, and strictly ascending positions or the division could be by zero. For
// thermal's green at 0.6, t is 0.5 between 0.10 and 0.55, giving 0.325.
float paletteChannel(std::span<const PaletteStop> stops, int channel, float x) {
    if (x <= stops.front().at) return stops.front().rgb[channel];
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (x <= stops[i].at) {
            const float t = (x - stops[i - 1].at) / (stops[i].at - stops[i - 1].at);
            return stops[i - 1].rgb[channel] + t * (stops[i].rgb[channel] - stops[i - 1].rgb[channel]);
        }
    }
    return stops.back().rgb[channel];
}

}  // namespace

Image colorControls(const Image& image, float saturation, float brightness, float contrast) {
    // The last offset makes contrast pivot on mid-grey: at contrast 1.2 it is -0.1, and 0.5 × 1.2
    // - 0.1 is 0.5 again.
    const ColorMatrix matrix =
        saturationMatrix(saturation).then(scaleOffsetMatrix(1.f, brightness)).then(scaleOffsetMatrix(contrast, 0.5f - 0.5f * contrast));
    return image.adjusted(matrix);
}

// Linear sRGB colour of a black body, scaled to green 1. Polynomials give its chromaticity x and
// y, which become XYZ at Y = 1 and then RGB. The clamp holds the temperature to the range the
// polynomials were fitted for.
cv::Vec3d whiteOfTemperature(double kelvin) {
    const double t = std::clamp(kelvin, 1667.0, 25000.0);
    const double t2 = t * t, t3 = t2 * t;
    const double x = t <= 4000 ? -0.2661239e9 / t3 - 0.2343589e6 / t2 + 0.8776956e3 / t + 0.179910
                               : -3.0258469e9 / t3 + 2.1070379e6 / t2 + 0.2226347e3 / t + 0.240390;
    double y;
    if (t <= 2222) y = -1.1063814 * x * x * x - 1.34811020 * x * x + 2.18555832 * x - 0.20219683;
    else if (t <= 4000) y = -0.9549476 * x * x * x - 1.37418593 * x * x + 2.09137015 * x - 0.16748867;
    else y = 3.0817580 * x * x * x - 5.87338670 * x * x + 3.75112997 * x - 0.37001483;
    const double X = x / y, Y = 1.0, Z = (1.0 - x - y) / y;
    const double r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    const double g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    const double b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
    return {r / g, 1.0, b / g};
}

Image temperatureAndTint(const Image& image, WhitePoint neutral, WhitePoint targetNeutral) {
    // White-balance gains in linear light, normalised to keep the luminance of white.
    const cv::Vec3d from = whiteOfTemperature(neutral.temperature);
    const cv::Vec3d to = whiteOfTemperature(targetNeutral.temperature);
    cv::Vec3d gains(to[0] / from[0], to[1] / from[1], to[2] / from[2]);
    // A tint difference of 100 doubles green against the other two. This must come before the
    // luminance division, so that tint does not brighten the picture either.
    gains[1] *= std::pow(2.0, (targetNeutral.tint - neutral.tint) / 100.0);
    const double luminance = kLumaR * gains[0] + kLumaG * gains[1] + kLumaB * gains[2];
    gains /= luminance;
    return image.adjusted(ToneCurves::smooth([gains](int channel, float v) {
        return toEncoded(toLinear(v) * static_cast<float>(gains[channel]));
    }));
}

// Each ev doubles linear light: an encoded 0.5 is 0.214 linear, and one ev takes it to 0.428,
// encoded about 0.686.
Image exposureAdjust(const Image& image, float ev) {
    const float gain = std::exp2(ev);
    return image.adjusted(ToneCurves::same([gain](float v) { return toEncoded(toLinear(v) * gain); }));
}

Image toneCurve(const Image& image, std::span<const cv::Point2f> points) {
    const MonotoneCurve curve(points);
    return image.adjusted(ToneCurves::same([&curve](float v) { return curve(v); }));
}

// Works on the encoded values directly. Negatives are cut to 0 because a fractional power of them
// is NaN.
Image gammaAdjust(const Image& image, float power) {
    return image.adjusted(ToneCurves::same([power](float v) { return std::pow(std::max(v, 0.f), power); }));
}

Image colorInvert(const Image& image) { return image.adjusted(scaleOffsetMatrix(-1.f, 1.f)); }

Image colorPosterize(const Image& image, float levels) {
    // At least two levels, or the division by count - 1 would fail. With four, 0.6 falls in step 2
    // and becomes 2/3; the min keeps 1.0 in the top step instead of opening a fifth.
    const float count = std::max(2.f, std::round(levels));
    return image.adjusted(ToneCurves::fromFunction([count](int, float v) {
        return std::min(std::floor(v * count), count - 1.f) / (count - 1.f);
    }));
}

Image colorMonochrome(const Image& image, cv::Vec3f color, float intensity) {
    ColorMatrix tinted = lumaMatrix();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Reads the luma weight from the very entry it overwrites, then blends the tinted luma
            // with the identity by intensity.
            tinted.m[row][col] = intensity * color[row] * tinted.m[row][col] + (row == col ? 1.f - intensity : 0.f);
        }
    }
    return image.adjusted(tinted);
}

Image sepiaTone(const Image& image, float intensity) {
    // The rows sum to 1.351, 1.203 and 0.937, so at full intensity white goes above 1 in red and
    // green.
    constexpr float sepia[3][3] = {{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}};
    ColorMatrix matrix;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            matrix.m[row][col] = intensity * sepia[row][col] + (row == col ? 1.f - intensity : 0.f);
        }
    }
    return image.adjusted(matrix);
}

Image highlightShadowAdjust(const Image& image, float shadowAmount, float highlightAmount) {
    return image.adjusted(ToneCurves::same([shadowAmount, highlightAmount](float v) {
        // Both terms vanish at 0 and 1, so black and white stay fixed. The lift peaks at v = 1/3,
        // where amount 1 adds 0.148; the hold-back peaks at 2/3, where highlight amount 0 takes
        // off 0.222. Shadow 0 with highlight 1 changes nothing.
        const float lift = shadowAmount * v * (1.f - v) * (1.f - v);
        const float holdBack = 1.5f * (1.f - highlightAmount) * v * v * (1.f - v);
        return v + lift - holdBack;
    }));
}

Image photoEffectMono(const Image& image) { return image.adjusted(lumaMatrix()); }

Image photoEffectTonal(const Image& image) {
    // Compresses the range to 0.03 to 0.97, so neither full black nor full white remains.
    return image.adjusted(lumaMatrix()).adjusted(ToneCurves::same([](float v) { return 0.03f + 0.94f * sCurve(v, 0.2f); }));
}

Image photoEffectNoir(const Image& image) {
    return image.adjusted(lumaMatrix()).adjusted(ToneCurves::same([](float v) {
        // The power darkens the midtones before the strong S: 0.5 drops to 0.435, then to about
        // 0.41.
        return sCurve(std::pow(std::max(v, 0.f), 1.2f), 0.8f);
    }));
}

Image photoEffectInstant(const Image& image) {
    return image.adjusted(saturationMatrix(0.85f)).adjusted(ToneCurves::smooth([](int channel, float v) {
        // Black lifts to (0.07, 0.05, 0.10) and white drops to (0.98, 0.95, 0.88): bluish shadows,
        // warm highlights.
        const float faded[3] = {0.07f + 0.91f * std::pow(std::max(v, 0.f), 0.92f), 0.05f + 0.9f * v, 0.1f + 0.78f * v};
        return faded[channel];
    }));
}

Image photoEffectProcess(const Image& image) {
    return image.adjusted(saturationMatrix(0.85f)).adjusted(ToneCurves::smooth([](int channel, float v) {
        // Blue starts highest, at 0.14, and ends lowest, at 0.90, which cools the shadows most.
        const float cooled[3] = {0.02f + 0.9f * sCurve(v, 0.3f), 0.05f + 0.92f * std::pow(std::max(v, 0.f), 0.95f),
                                 0.14f + 0.76f * v};
        return cooled[channel];
    }));
}

Image photoEffectTransfer(const Image& image) {
    return image.adjusted(saturationMatrix(0.9f)).adjusted(ToneCurves::smooth([](int channel, float v) {
        // White ends at (1.00, 0.96, 0.83), so the warmth grows towards the highlights.
        const float warmed[3] = {0.05f + 0.95f * std::pow(std::max(v, 0.f), 0.88f), 0.03f + 0.93f * sCurve(v, 0.2f),
                                 0.03f + 0.8f * sCurve(std::pow(std::max(v, 0.f), 1.1f), 0.3f)};
        return warmed[channel];
    }));
}

Image thermal(const Image& image) {
    static const std::array<PaletteStop, 6> stops{{
        {0.00f, {0.02f, 0.0f, 0.30f}},
        {0.25f, {0.45f, 0.0f, 0.62f}},
        {0.50f, {0.90f, 0.10f, 0.22f}},
        {0.70f, {1.00f, 0.55f, 0.00f}},
        {0.88f, {1.00f, 0.92f, 0.20f}},
        {1.00f, {1.00f, 1.00f, 0.90f}},
    }};
    // Luma becomes the palette position, so equal brightness gets equal colour whatever the hue
    // was.
    return image.adjusted(lumaMatrix()).adjusted(ToneCurves::smooth([](int channel, float v) {
        return paletteChannel(stops, channel, v);
    }));
}

Image xRay(const Image& image) {
    return image.adjusted(lumaMatrix()).adjusted(ToneCurves::smooth([](int channel, float v) {
        // Inverts before the S curve; white ends near black at (0, 0.02, 0.06), and dark areas
        // turn pale blue.
        const float inverted = sCurve(1.f - v, 0.3f);
        const float tint[3] = {0.88f * inverted, 0.95f * inverted + 0.02f, inverted * 0.96f + 0.06f};
        return tint[channel];
    }));
}

}  // namespace Imaging
