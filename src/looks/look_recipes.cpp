#include "looks/look_recipes.h"

#include "imaging/blur_filters.h"
#include "imaging/color_filters.h"
#include "imaging/compositing.h"
#include "imaging/distortion_filters.h"
#include "imaging/scratch_pool.h"
#include "imaging/stylize_filters.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

using Imaging::Image;

namespace {

using Recipe = Image (*)(const Image&);

cv::Point2f centreOf(const Image& image) { return {image.width() / 2.f, image.height() / 2.f}; }
float shortSide(const Image& image) { return static_cast<float>(std::min(image.width(), image.height())); }

Image identity(const Image& image) { return image; }

// ---- Filters ----

Image vivid(const Image& image) { return Imaging::colorControls(image, 1.35f, 0.f, 1.08f); }

Image vividWarm(const Image& image) {
    return Imaging::temperatureAndTint(Imaging::colorControls(image, 1.3f, 0.f, 1.06f), {6000, 0}, {5000, 0});
}

Image vividCool(const Image& image) {
    return Imaging::temperatureAndTint(Imaging::colorControls(image, 1.3f, 0.f, 1.06f), {6500, 0}, {8000, 0});
}

Image dramatic(const Image& image) { return Imaging::colorControls(image, 0.92f, -0.04f, 1.35f); }

struct RecipeRow {
    const char* id;
    Recipe recipe;
};

constexpr std::array<RecipeRow, 11> kFilterRecipes{{
    {"none", identity},
    {"vivid", vivid},
    {"vividWarm", vividWarm},
    {"vividCool", vividCool},
    {"dramatic", dramatic},
    {"mono", Imaging::photoEffectMono},
    {"silvertone", Imaging::photoEffectTonal},
    {"noir", Imaging::photoEffectNoir},
    {"instant", Imaging::photoEffectInstant},
    {"process", Imaging::photoEffectProcess},
    {"transfer", Imaging::photoEffectTransfer},
}};

// ---- Helpers of the illustrated effects ----

// Smooth, flat colour areas: blur, open up shadows and highlights, then fewer tones.
// The blur is made at a reduced size; the smooth colour stages run there too,
// where they cost a fraction, and only the posterizing runs at full size, so
// the edges between tones stay crisp.
Image flattenedBase(const Image& image, double blurRadius, float levels, float saturation, float contrast) {
    const cv::Mat src = image.render();
    const int factor = Imaging::blurReduction(src, blurRadius);
    Image base = factor == 1 ? Imaging::gaussianBlurClamped(Image(src), blurRadius) : Image(Imaging::reducedBlur(src, blurRadius, factor));
    base = Imaging::highlightShadowAdjust(base, 0.75f, 0.85f);
    base = Imaging::colorControls(base, 1.f, 0.06f, 0.88f);
    base = Imaging::colorControls(base, saturation, 0.f, contrast);
    if (factor > 1) {
        cv::Mat full = Imaging::scratch(src.size(), CV_8UC4);
        cv::resize(base.render(), full, src.size(), 0, 0, cv::INTER_LINEAR);
        base = Image(full);
    }
    return Imaging::colorPosterize(base, levels);
}

// Dark outlines of `source` multiplied onto `base`; strength below 1 pales them.
// Blur and luma are both linear, so the luma is taken first and everything
// after it runs on one grey channel. The outlines are found on the blurred
// luma at the reduced size the blur works at and scaled up once: they are
// soft already, so they look the same as outlines found at full size.
Image inkLines(const Image& base, const Image& source, double strength, double radius) {
    const cv::Mat luma = Imaging::lumaPlane(source);
    if (luma.empty()) return base;
    const int factor = luma.cols >= 64 && luma.rows >= 64 ? 2 : 1;
    const cv::Mat grey = factor == 1 ? Imaging::gaussianBlurClamped(luma, radius) : Imaging::reducedBlur(luma, radius, factor);
    // A gradient measured across pixels `factor` times as wide is `factor` times as steep.
    const float intensity = 2.2f / static_cast<float>(factor);
    cv::Mat lines = Imaging::mapPlane(Imaging::edgesOfPlane(grey, intensity), [strength](const Image& edges) {
        Image inked = Imaging::colorInvert(Imaging::gammaAdjust(edges, 2.6f));
        if (strength < 1.0) inked = Imaging::colorControls(inked, 1.f, static_cast<float>((1.0 - strength) * 0.5), 1.f);
        return inked;
    });
    if (lines.empty()) return base;
    if (lines.size() != luma.size()) {
        cv::Mat full = Imaging::scratch(luma.size(), CV_8UC1);
        cv::resize(lines, full, luma.size(), 0, 0, cv::INTER_LINEAR);
        lines = full;
    }
    return Imaging::multiplyByPlane(lines, base);
}

// ---- Effects ----

Image army(const Image& image) { return Imaging::affineTile(image, 0.14); }
Image crowd(const Image& image) { return Imaging::affineTile(image, 0.33); }
Image kaleidoscope(const Image& image) { return Imaging::kaleidoscope(image, centreOf(image), 12, 0.f); }

// The left half, and beside it the same half flipped, so the picture is
// left-right symmetric.
Image mirror(const Image& image) {
    if (image.empty()) return image;
    const cv::Mat src = image.render();
    cv::Mat out = Imaging::scratch(src.size(), CV_8UC4);
    src.copyTo(out);
    const int half = src.cols / 2;
    if (half > 0) {
        cv::Mat right = out(cv::Rect(src.cols - half, 0, half, src.rows));
        cv::flip(src(cv::Rect(0, 0, half, src.rows)), right, 1);
    }
    return Image(out);
}

Image bulge(const Image& image) {
    return Imaging::bumpDistortion(image, centreOf(image), 0.45f * shortSide(image), 0.5f);
}
Image pinch(const Image& image) {
    return Imaging::pinchDistortion(image, centreOf(image), 0.5f * shortSide(image), 0.5f);
}
Image twirl(const Image& image) {
    return Imaging::twirlDistortion(image, centreOf(image), 0.5f * shortSide(image), 2.5f);
}
Image fisheye(const Image& image) { return Imaging::holeDistortion(image, centreOf(image), 0.12f * shortSide(image)); }

Image xray(const Image& image) {
    Image out = Imaging::colorInvert(image);
    out = Imaging::photoEffectMono(out);
    out = Imaging::colorMonochrome(out, {0.62f, 0.79f, 1.0f}, 0.85f);
    return Imaging::colorControls(out, 1.f, 0.05f, 1.45f);
}

Image comic(const Image& image) { return Imaging::comicEffect(image); }
Image edges(const Image& image) { return Imaging::edges(image, 6.f); }
Image posterize(const Image& image) { return Imaging::colorPosterize(image, 6.f); }
Image thermal(const Image& image) { return Imaging::thermal(image); }

Image nightVision(const Image& image) {
    return Imaging::colorMonochrome(Imaging::xRay(image), {0.38f, 1.0f, 0.42f}, 0.9f);
}

// The input is rendered once: both the base and the outlines read it.
Image softInk(const Image& image) {
    const Image input(image.render());
    return inkLines(flattenedBase(input, 3, 10, 1.45f, 1.05f), input, 0.72, 2.4);
}
Image cartoon(const Image& image) {
    const Image input(image.render());
    return inkLines(flattenedBase(input, 4, 7, 1.6f, 1.08f), input, 0.9, 3.2);
}

// Blur and luma are both linear, so the luma is taken first and the edges are
// found on one grey channel.
Image sketch(const Image& image) {
    const cv::Mat grey = Imaging::gaussianBlurClamped(Imaging::lumaPlane(image), 1.8);
    const Image out = Imaging::imageFromPlane(Imaging::edgesOfPlane(grey, 3.f), [](const Image& edges) {
        return Imaging::sepiaTone(Imaging::colorInvert(Imaging::gammaAdjust(edges, 2.2f)), 0.28f);
    });
    return out.empty() ? image : out;
}

Image watercolour(const Image& image) {
    Image out = Imaging::medianFilter(image);
    out = Imaging::gaussianBlurClamped(out, 2.5);
    return Imaging::colorControls(out, 1.3f, 0.06f, 0.94f);
}

Image crt(const Image& image) {
    Imaging::Stripes stripes;
    stripes.color0 = {1, 1, 1, 1};
    stripes.color1 = {0, 0, 0, 0.55f};
    stripes.width = 2;
    stripes.sharpness = 1;
    stripes.center = {0, 0};
    return Imaging::multiplyStripes(image, stripes);
}

Image halftone(const Image& image) {
    Imaging::Halftone screen;
    screen.center = centreOf(image);
    screen.width = 6;
    screen.sharpness = 0.7f;
    return Imaging::cmykHalftone(image, screen);
}

Image crystal(const Image& image) { return Imaging::crystallize(image, 12.f, centreOf(image)); }
Image pixels(const Image& image) { return Imaging::pixellate(image, 14.f, centreOf(image)); }
Image dream(const Image& image) { return Imaging::bloom(image, 18, 1.1f); }

constexpr std::array<RecipeRow, 24> kEffectRecipes{{
    {"none", identity},
    {"army", army},
    {"crowd", crowd},
    {"kaleidoscope", kaleidoscope},
    {"mirror", mirror},
    {"bulge", bulge},
    {"pinch", pinch},
    {"twirl", twirl},
    {"fisheye", fisheye},
    {"xray", xray},
    {"comic", comic},
    {"edges", edges},
    {"posterize", posterize},
    {"thermal", thermal},
    {"nightVision", nightVision},
    {"softInk", softInk},
    {"cartoon", cartoon},
    {"sketch", sketch},
    {"watercolour", watercolour},
    {"crt", crt},
    {"halftone", halftone},
    {"crystallize", crystal},
    {"pixellate", pixels},
    {"bloom", dream},
}};

template <std::size_t N>
Recipe recipeFor(const std::array<RecipeRow, N>& rows, const QString& id) {
    for (const RecipeRow& row : rows) {
        if (id == QLatin1String(row.id)) return row.recipe;
    }
    return identity;
}

// Pixels for callers that want them; anything but a BGRA image passes through.
template <typename Look>
cv::Mat renderedWith(const Look& look, const cv::Mat& image) {
    if (image.empty() || image.type() != CV_8UC4) return image;
    return Looks::apply(look, Image(image)).render();
}

}  // namespace

namespace Looks {

Image apply(const FilterPreset& filter, const Image& image) { return recipeFor(kFilterRecipes, filter.id)(image); }

Image apply(const CreativeEffect& effect, const Image& image) { return recipeFor(kEffectRecipes, effect.id)(image); }

Image apply(const PhotographicStyle& style, const Image& image) {
    if (style.id == QLatin1String("standard")) return image;
    Image out = image;
    if (style.warmth != 0) out = Imaging::temperatureAndTint(out, {6500 + style.warmth, 0}, {6500, 0});
    if (style.contrast != 1 || style.saturation != 1) {
        out = Imaging::colorControls(out, static_cast<float>(style.saturation), 0.f, static_cast<float>(style.contrast));
    }
    return out;
}

cv::Mat render(const FilterPreset& filter, const cv::Mat& image) { return renderedWith(filter, image); }
cv::Mat render(const CreativeEffect& effect, const cv::Mat& image) { return renderedWith(effect, image); }
cv::Mat render(const PhotographicStyle& style, const cv::Mat& image) { return renderedWith(style, image); }

}  // namespace Looks
