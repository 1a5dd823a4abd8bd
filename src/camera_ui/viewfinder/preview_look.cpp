#include "camera_ui/viewfinder/preview_look.h"

#include "core/look_catalogue.h"

#include <array>

namespace {

// Effects that change each pixel by its own colour alone.
constexpr std::array<const char*, 5> kPixelEffects{"none", "xray", "posterize", "thermal", "nightVision"};
// Effects whose outlines, blurs and colour areas look the same at a smaller
// scale. Not here: Edges (its lines grow brighter as the picture shrinks),
// CRT and Halftone (stripes and dots a few camera pixels apart, finer than a
// shrunken picture can hold), Crystallize and Pixellate (cells of a fixed
// number of camera pixels).
constexpr std::array<const char*, 6> kScaleFreeEffects{"comic",  "softInk",    "cartoon",
                                                       "sketch", "watercolour", "bloom"};
// Effects whose geometry is measured in fractions of the frame.
constexpr std::array<const char*, 8> kFrameRelativeEffects{"army",  "crowd", "kaleidoscope", "mirror",
                                                           "bulge", "pinch", "twirl",        "fisheye"};

template <std::size_t N>
bool listed(const std::array<const char*, N>& ids, const QString& id) {
    for (const char* listedID : ids)
        if (id == QLatin1String(listedID)) return true;
    return false;
}

}  // namespace

bool PreviewLook::hasLook() const {
    return filterID != QStringLiteral("none") || effectID != QStringLiteral("none") || exposure != 0 ||
           styleID != QStringLiteral("standard") || nightStrength > 0;
}

PreviewLook::RenderSize PreviewLook::renderSize() const {
    // Night mode reduces noise and the portrait blur finds the person, both
    // over the whole frame in pixels. An effect not known here is taken to
    // measure in pixels too.
    if (portraitBlur > 0 || nightStrength > 0) return RenderSize::camera;
    if (listed(kPixelEffects, effectID)) return RenderSize::view;
    if (listed(kFrameRelativeEffects, effectID)) return RenderSize::wholeFrameAtViewScale;
    if (listed(kScaleFreeEffects, effectID)) return RenderSize::viewWhenShrunk;
    return RenderSize::shownPartAtCameraSize;
}

CaptureContext PreviewLook::context() const {
    CaptureContext context;
    context.mirrored = false;
    context.zoom = 1;
    context.aspectRatio = std::nullopt;
    context.filterID = FilterPreset::preset(filterID).id;
    context.effectID = effectID;
    context.styleID = styleID;
    context.nightStrength = nightStrength;
    context.exposureBias = exposure;
    context.portraitBlur = portraitBlur;
    return context;
}
