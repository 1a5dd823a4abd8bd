#pragma once

#include "core/capture_context.h"

#include <QString>

// The look settings the live preview renders with: the last values the camera
// tab passed in. The preview leaves out the capture pipeline's mirror, zoom
// and aspect crop (the tab mirrors and zooms the whole view instead).
struct PreviewLook {
    // At which size the preview renders these looks so that they look as they
    // will in the capture.
    enum class RenderSize {
        // Every stage works on each pixel alone (filters, styles, exposure,
        // colour effects): the picture is scaled to the view first.
        view,
        // Some stage places things relative to the whole frame (tiles,
        // mirrors, distortions about the centre): the whole frame is rendered
        // at the view's scale, then cut to the view.
        wholeFrameAtViewScale,
        // An effect measures in pixels over a few neighbours, but looks the
        // same at the scales a window shrinks the frame to (outlines one or
        // two pixels wide, soft blurs, flat colours): scaled to the view
        // first, as `view`, when the view shows the frame smaller than the
        // camera made it, down to kScaleFreeDownTo; else (zoomed in, or a
        // small view) as `shownPartAtCameraSize`.
        viewWhenShrunk,
        // An effect measures in pixels but each pixel depends only on its
        // neighbours (blurs, outlines, cells and stripes placed from the
        // centre): the part of the frame shown, with a margin, is rendered
        // at the camera's size, then scaled to the view.
        shownPartAtCameraSize,
        // Night mode or the portrait blur, which read the whole frame: the
        // whole frame is rendered at the camera's size.
        camera,
    };

    // The smallest scale of the camera's pixels on screen at which a
    // `viewWhenShrunk` effect still looks as it does at the camera's size.
    static constexpr double kScaleFreeDownTo = 0.75;

    QString filterID = QStringLiteral("none");
    QString effectID = QStringLiteral("none");
    QString styleID = QStringLiteral("standard");
    double nightStrength = 0;
    float portraitBlur = 0;
    double exposure = 0;

    // Some look is on. Ids are compared exactly as given, so an id that names
    // no look still counts; a negative night strength counts as off. The
    // portrait blur is not a look.
    bool hasLook() const;
    // Frames must be rendered: a look is on or the portrait blur is.
    bool needsRendering() const { return hasLook() || portraitBlur > 0; }

    RenderSize renderSize() const;

    // The capture pipeline's settings for these looks, with no mirror, no
    // zoom and no aspect crop.
    CaptureContext context() const;

    friend bool operator==(const PreviewLook&, const PreviewLook&) = default;
};
