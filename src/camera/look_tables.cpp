/*
 * Turns look ids into picture operations for filters, creative effects and photographic styles.
 * Filters and effects are plain functions from Image to Image, listed in constant tables; run-time
 * copies of those tables, built on first use, wrap each function for callers holding a cv::Mat.
 * The apply() methods of both go back to the constant table by id, so colour stages can stay
 * queued, and use the stored build only for an id the table lacks. Styles hold just numbers, which
 * one shared apply() turns into white balance and colour stages.
 */
#include "camera/look_tables.h"

#include "imaging/blur_filters.h"
#include "imaging/color_filters.h"
#include "imaging/compositing.h"
#include "imaging/distortion_filters.h"
#include "imaging/stylize_filters.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>

using imaging::Image;

namespace {

using Recipe = Image (*)(const Image&);

cv::Point2f centreOf(const Image& image) { return {image.width() / 2.f, image.height() / 2.f}; }
float shortSide(const Image& image) { return static_cast<float>(std::min(image.width(), image.height())); }

// Renders a recipe for callers that want pixels; anything but a BGRA image
// passes through untouched, so a build never fails.
std::function<cv::Mat(const cv::Mat&)> renderedBy(Recipe recipe) {
    return [recipe](const cv::Mat& image) {
        // The Mat returned here shares its pixels with the argument, because copying a cv::Mat
        // copies only its header.
        if (image.empty() || image.type() != CV_8UC4) return image;
        return recipe(Image(image)).render();
    };
}

// Gives "none" a real recipe, so table rows can be called without a null check.
Image identity(const Image& image) { return image; }

// ---- Filters ----

Image vivid(const Image& image) { return imaging::colorControls(image, 1.35f, 0.f, 1.08f); }

// The order of the two temperatures sets the direction: a first value above the second warms, as
// positive warmth does in PhotographicStyle::apply. Here that is 6000 against 5000; vividCool has
// 6500 against 8000.
Image vividWarm(const Image& image) {
    return imaging::temperatureAndTint(imaging::colorControls(image, 1.3f, 0.f, 1.06f), {6000, 0}, {5000, 0});
}

Image vividCool(const Image& image) {
    return imaging::temperatureAndTint(imaging::colorControls(image, 1.3f, 0.f, 1.06f), {6500, 0}, {8000, 0});
}

// The numbers are saturation, an offset and contrast, so colours fade by 8 percent while contrast
// rises by 35.
Image dramatic(const Image& image) { return imaging::colorControls(image, 0.92f, -0.04f, 1.35f); }

struct FilterRow {
    const char* id;
    const char* name;
    Recipe recipe;
};

// The size must match filterTable(), which indexes these rows by its own length. Listing fewer
// than 11 rows would still compile and leave a null recipe at the end.
constexpr std::array<FilterRow, 11> kFilterRows{{
    {"none", "Original", identity},
    {"vivid", "Vivid", vivid},
    {"vividWarm", "Vivid Warm", vividWarm},
    {"vividCool", "Vivid Cool", vividCool},
    {"dramatic", "Dramatic", dramatic},
    {"mono", "Mono", imaging::photoEffectMono},
    {"silvertone", "Silvertone", imaging::photoEffectTonal},
    {"noir", "Noir", imaging::photoEffectNoir},
    {"instant", "Instant", imaging::photoEffectInstant},
    {"process", "Process", imaging::photoEffectProcess},
    {"transfer", "Transfer", imaging::photoEffectTransfer},
}};

// ---- Helpers of the illustrated effects ----

// Smooth, flat colour areas: blur, open up shadows and highlights, then fewer tones.
Image flattenedBase(const Image& image, double blurRadius, float levels, float saturation, float contrast) {
    // The blur has to precede the posterize step: noise still in the picture would flip between
    // neighbouring tones and speckle the flat areas.
    Image base = imaging::gaussianBlurClamped(image, blurRadius);
    base = imaging::highlightShadowAdjust(base, 0.75f, 0.85f);
    base = imaging::colorControls(base, 1.f, 0.06f, 0.88f);
    base = imaging::colorControls(base, saturation, 0.f, contrast);
    return imaging::colorPosterize(base, levels);
}

// Dark outlines of `source` multiplied onto `base`; strength below 1 pales them.
// Blur and luma are both linear, so the luma is taken first and everything
// after it runs on one grey channel.
Image inkLines(const Image& base, const Image& source, double strength, double radius) {
    const cv::Mat grey = imaging::gaussianBlurClamped(imaging::lumaPlane(source), radius);
    const cv::Mat lines = imaging::mapPlane(imaging::edgesOfPlane(grey, 2.2f), [strength](const Image& edges) {
        // A gamma above 1 pushes weak edges towards black and the inversion then makes them nearly
        // white, so the multiplication leaves flat areas alone and darkens the strong outlines.
        Image inked = imaging::colorInvert(imaging::gammaAdjust(edges, 2.6f));
        // Lifts the lines off black by half the missing strength: 0.72 gives an offset of 0.14,
        // 0.9 gives 0.05, and 1.0 skips the stage.
        if (strength < 1.0) inked = imaging::colorControls(inked, 1.f, static_cast<float>((1.0 - strength) * 0.5), 1.f);
        return inked;
    });
    if (lines.empty()) return base;
    return imaging::multiplyByPlane(lines, base);
}

// ---- Effects ----

Image army(const Image& image) { return imaging::affineTile(image, 0.14); }
Image crowd(const Image& image) { return imaging::affineTile(image, 0.33); }
Image kaleidoscope(const Image& image) { return imaging::kaleidoscope(image, centreOf(image), 12, 0.f); }

// The left half, and beside it the same half flipped, so the picture is
// left-right symmetric.
Image mirror(const Image& image) {
    if (image.empty()) return image;
    // Flipping needs real pixels, so stages queued on the image are run here. The clone keeps the
    // source half separate from the picture being written.
    const cv::Mat src = image.render();
    cv::Mat out = src.clone();
    const int half = src.cols / 2;
    if (half > 0) {
        // A view into `out`; its size and type already match the flipped half, so cv::flip writes
        // straight into the picture. With an odd width the middle column stays: at 5 columns half
        // is 2, columns 3 and 4 receive 1 and 0, and column 2 is kept.
        cv::Mat right = out(cv::Rect(src.cols - half, 0, half, src.rows));
        cv::flip(src(cv::Rect(0, 0, half, src.rows)), right, 1);
    }
    return Image(out);
}

// The radius is a share of the short side, so the effect keeps its proportions at any resolution:
// 1920 by 1080 gives 486 around (960, 540).
Image bulge(const Image& image) {
    return imaging::bumpDistortion(image, centreOf(image), 0.45f * shortSide(image), 0.5f);
}
Image pinch(const Image& image) {
    return imaging::pinchDistortion(image, centreOf(image), 0.5f * shortSide(image), 0.5f);
}
Image twirl(const Image& image) {
    return imaging::twirlDistortion(image, centreOf(image), 0.5f * shortSide(image), 2.5f);
}
Image fisheye(const Image& image) { return imaging::holeDistortion(image, centreOf(image), 0.12f * shortSide(image)); }

Image xray(const Image& image) {
    Image out = imaging::colorInvert(image);
    out = imaging::photoEffectMono(out);
    out = imaging::colorMonochrome(out, {0.62f, 0.79f, 1.0f}, 0.85f);
    return imaging::colorControls(out, 1.f, 0.05f, 1.45f);
}

Image comic(const Image& image) { return imaging::comicEffect(image); }
Image edges(const Image& image) { return imaging::edges(image, 6.f); }
Image posterize(const Image& image) { return imaging::colorPosterize(image, 6.f); }
// The imaging:: prefix is what keeps this from naming the function itself; the wrappers for edges,
// kaleidoscope and crystallize-like stages follow the same qualified style.
Image thermal(const Image& image) { return imaging::thermal(image); }

// Starts from imaging::xRay, not from the xray() recipe above, so changing that recipe does not
// alter this one. The tint is strongest in green.
Image nightVision(const Image& image) {
    return imaging::colorMonochrome(imaging::xRay(image), {0.38f, 1.0f, 0.42f}, 0.9f);
}

// The outlines are taken from the original picture, not the flattened one, so the steps between
// posterized tones do not become lines of their own.
Image softInk(const Image& image) { return inkLines(flattenedBase(image, 3, 10, 1.45f, 1.05f), image, 0.72, 2.4); }
// A harder version of softInk: 7 levels instead of 10, more blur, and lines lifted less from
// black.
Image cartoon(const Image& image) { return inkLines(flattenedBase(image, 4, 7, 1.6f, 1.08f), image, 0.9, 3.2); }

// Blur and luma are both linear, so the luma is taken first and the edges are
// found on one grey channel.
Image sketch(const Image& image) {
    const cv::Mat grey = imaging::gaussianBlurClamped(imaging::lumaPlane(image), 1.8);
    // The same edge, gamma and inversion chain as inkLines, but the plane itself becomes the
    // picture instead of being multiplied onto one.
    const Image out = imaging::imageFromPlane(imaging::edgesOfPlane(grey, 3.f), [](const Image& edges) {
        return imaging::sepiaTone(imaging::colorInvert(imaging::gammaAdjust(edges, 2.2f)), 0.28f);
    });
    return out.empty() ? image : out;
}

// The median goes first because it removes specks while keeping edges; blurring first would spread
// them into blotches.
Image watercolour(const Image& image) {
    Image out = imaging::medianFilter(image);
    out = imaging::gaussianBlurClamped(out, 2.5);
    return imaging::colorControls(out, 1.3f, 0.06f, 0.94f);
}

Image crt(const Image& image) {
    imaging::Stripes stripes;
    stripes.color0 = {1, 1, 1, 1};
    // Multiplying by the white stripes changes nothing, so the darkening comes from this colour
    // alone.
    stripes.color1 = {0, 0, 0, 0.55f};
    stripes.width = 2;
    stripes.sharpness = 1;
    stripes.center = {0, 0};
    return imaging::multiplyStripes(image, stripes);
}

Image halftone(const Image& image) {
    imaging::Halftone screen;
    screen.center = centreOf(image);
    screen.width = 6;
    screen.sharpness = 0.7f;
    return imaging::cmykHalftone(image, screen);
}

// The cell size is a fixed number, unlike the distortion radii, so a smaller copy of the same
// picture looks coarser. The same holds for pixels().
Image crystal(const Image& image) { return imaging::crystallize(image, 12.f, centreOf(image)); }
Image pixels(const Image& image) { return imaging::pixellate(image, 14.f, centreOf(image)); }
Image dream(const Image& image) { return imaging::bloom(image, 18, 1.1f); }

struct EffectRow {
    const char* id;
    const char* name;
    CreativeEffect::Group group;
    Recipe recipe;
};

using G = CreativeEffect::Group;
// Lookups compare the id, which can differ from both the name and the function: "bloom" is shown
// as Dream and runs dream(). Row order decides the order within a group, not the order of the
// groups.
constexpr std::array<EffectRow, 24> kEffectRows{{
    {"none", "None", G::none, identity},
    {"army", "Army", G::multiply, army},
    {"crowd", "Crowd", G::multiply, crowd},
    {"kaleidoscope", "Kaleidoscope", G::multiply, kaleidoscope},
    {"mirror", "Mirror", G::multiply, mirror},
    {"bulge", "Bulge", G::distort, bulge},
    {"pinch", "Pinch", G::distort, pinch},
    {"twirl", "Twirl", G::distort, twirl},
    {"fisheye", "Fisheye", G::distort, fisheye},
    {"xray", "X-Ray", G::stylize, xray},
    {"comic", "Comic", G::stylize, comic},
    {"edges", "Edges", G::stylize, edges},
    {"posterize", "Posterize", G::stylize, posterize},
    {"thermal", "Thermal", G::stylize, thermal},
    {"nightVision", "Night Vision", G::stylize, nightVision},
    {"softInk", "Soft Ink", G::illustrated, softInk},
    {"cartoon", "Cartoon", G::illustrated, cartoon},
    {"sketch", "Sketch", G::illustrated, sketch},
    {"watercolour", "Watercolour", G::illustrated, watercolour},
    {"crt", "CRT", G::retro, crt},
    {"halftone", "Halftone", G::retro, halftone},
    {"crystallize", "Crystal", G::retro, crystal},
    {"pixellate", "Pixels", G::retro, pixels},
    {"bloom", "Dream", G::retro, dream},
}};

// The match is exact, including case. The pointer leads into a constant table, so it stays valid;
// null means that the id belongs to a caller's own look.
template <typename Row, std::size_t N>
const Row* rowWithId(const std::array<Row, N>& rows, const QString& id) {
    for (const Row& row : rows) {
        if (id == QLatin1String(row.id)) return &row;
    }
    return nullptr;
}

const std::array<FilterPreset, 11>& filterTable() {
    // Built on the first call, once even when threads race for it, and independent of the
    // initialisation order of other files.
    static const std::array<FilterPreset, 11> table = [] {
        std::array<FilterPreset, 11> rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows[i] = {QLatin1String(kFilterRows[i].id), QLatin1String(kFilterRows[i].name), renderedBy(kFilterRows[i].recipe)};
        }
        return rows;
    }();
    return table;
}

const std::array<CreativeEffect, 24>& effectTable() {
    static const std::array<CreativeEffect, 24> table = [] {
        std::array<CreativeEffect, 24> rows;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const EffectRow& row = kEffectRows[i];
            rows[i] = {QLatin1String(row.id), QLatin1String(row.name), row.group, renderedBy(row.recipe)};
        }
        return rows;
    }();
    return table;
}

// The three numbers are warmth in kelvin, contrast and saturation, in that order; colorControls
// takes saturation before contrast.
const std::array<PhotographicStyle, 5>& styleTable() {
    static const std::array<PhotographicStyle, 5> table{{
        {QStringLiteral("standard"), QStringLiteral("Standard"), 0, 1.0, 1.0},
        {QStringLiteral("richContrast"), QStringLiteral("Rich Contrast"), -150, 1.16, 1.05},
        {QStringLiteral("vibrant"), QStringLiteral("Vibrant"), 0, 1.06, 1.28},
        {QStringLiteral("warm"), QStringLiteral("Warm"), 420, 1.02, 1.04},
        {QStringLiteral("cool"), QStringLiteral("Cool"), -420, 1.02, 0.98},
    }};
    return table;
}

// A look that is not a table row (a caller's own build) renders through its build.
Image applyBuild(const std::function<cv::Mat(const cv::Mat&)>& build, const Image& image) {
    // Calling an empty std::function would throw, so a look without a build leaves the picture as
    // it is.
    if (!build || image.empty()) return image;
    // Rendering ends the queued pass here; stages added afterwards start from the pixels the build
    // returned.
    const cv::Mat out = build(image.render());
    if (out.empty() || out.type() != CV_8UC4) return image;
    return Image(out);
}

}  // namespace

// ---- FilterPreset ----

std::span<const FilterPreset> FilterPreset::all() { return filterTable(); }

const FilterPreset& FilterPreset::preset(const QString& id) {
    for (const FilterPreset& row : filterTable()) {
        if (row.id == id) return row;
    }
    // Unknown ids get the first row, so "none" has to stay at the top of the table.
    return filterTable().front();
}

Image FilterPreset::apply(const Image& image) const {
    // The id wins over the stored build: a preset made by a caller with the id "vivid" runs the
    // table's recipe and its own build is ignored.
    if (const FilterRow* row = rowWithId(kFilterRows, id)) return row->recipe(image);
    return applyBuild(build, image);
}

// ---- CreativeEffect ----

std::span<const CreativeEffect> CreativeEffect::all() { return effectTable(); }

const CreativeEffect& CreativeEffect::effect(const QString& id) {
    for (const CreativeEffect& row : effectTable()) {
        if (row.id == id) return row;
    }
    return effectTable().front();
}

const std::vector<std::pair<CreativeEffect::Group, std::vector<CreativeEffect>>>& CreativeEffect::grouped() {
    static const auto sections = [] {
        std::vector<std::pair<Group, std::vector<CreativeEffect>>> result;
        for (const Group group : kAllEffectGroups) {
            std::vector<CreativeEffect> effects;
            for (const CreativeEffect& row : effectTable()) {
                // Leaving out "none" empties its group, which the check below then drops. Five
                // sections with 23 effects remain, the first holding army, crowd, kaleidoscope and
                // mirror.
                if (row.group == group && row.id != QLatin1String("none")) effects.push_back(row);
            }
            if (!effects.empty()) result.emplace_back(group, std::move(effects));
        }
        return result;
    }();
    return sections;
}

Image CreativeEffect::apply(const Image& image) const {
    if (const EffectRow* row = rowWithId(kEffectRows, id)) return row->recipe(image);
    return applyBuild(build, image);
}

QString toRaw(CreativeEffect::Group group) {
    switch (group) {
    case CreativeEffect::Group::none: return QStringLiteral("None");
    case CreativeEffect::Group::multiply: return QStringLiteral("Multiply");
    case CreativeEffect::Group::distort: return QStringLiteral("Distort");
    case CreativeEffect::Group::stylize: return QStringLiteral("Stylize");
    case CreativeEffect::Group::illustrated: return QStringLiteral("Illustrated");
    case CreativeEffect::Group::retro: return QStringLiteral("Retro");
    }
    // Reached only by a value outside the enumerators, for instance one cast from an integer.
    return {};
}

// Searches through toRaw(), so the two directions cannot drift apart. Case matters: "None" gives
// Group::none, while "none" gives nullopt.
std::optional<CreativeEffect::Group> effectGroupFromRaw(const QString& raw) {
    for (const CreativeEffect::Group group : kAllEffectGroups) {
        if (toRaw(group) == raw) return group;
    }
    return std::nullopt;
}

// ---- PhotographicStyle ----

std::span<const PhotographicStyle> PhotographicStyle::all() { return styleTable(); }

const PhotographicStyle& PhotographicStyle::style(const QString& id) {
    for (const PhotographicStyle& row : styleTable()) {
        if (row.id == id) return row;
    }
    return styleTable().front();
}

Image PhotographicStyle::apply(const Image& image) const {
    if (id == QLatin1String("standard")) return image;
    Image out = image;
    // Positive warmth raises the first temperature above the fixed 6500: "warm" maps 6920 to 6500,
    // "cool" maps 6080 to 6500. "vibrant" has no warmth and skips the stage.
    if (warmth != 0) out = imaging::temperatureAndTint(out, {6500 + warmth, 0}, {6500, 0});
    // Exact comparison works because 1 is stored exactly; a style with warmth alone gets no
    // needless second stage.
    if (contrast != 1 || saturation != 1) {
        out = imaging::colorControls(out, static_cast<float>(saturation), 0.f, static_cast<float>(contrast));
    }
    return out;
}

cv::Mat PhotographicStyle::apply(const cv::Mat& image) const {
    if (image.empty() || image.type() != CV_8UC4) return image;
    return apply(Image(image)).render();
}
