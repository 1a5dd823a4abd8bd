/*
 * Tells whether settings differ from the neutral ones, and packs them into the context that the
 * look stages render with.
 */
#include "camera_ui/preview_look.h"

#include "core/look_catalogue.h"

bool PreviewLook::hasLook() const {
    return filterID != QStringLiteral("none") || effectID != QStringLiteral("none") || exposure != 0 ||
           styleID != QStringLiteral("standard") || nightStrength > 0;
}

CaptureContext PreviewLook::context() const {
    CaptureContext context;
    // Mirror, zoom and crop stay neutral here because Viewfinder flips, scales and crops when it
    // paints.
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
