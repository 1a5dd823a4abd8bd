#pragma once

#include "core/preference_choices.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// Where the screenshot panels go and how the preview cards stack, as plain
// functions of their inputs. Every rectangle is in desktop points with y
// growing downwards, as the toolkit has it.
namespace ShotPanelGeometry {

// The preview panel's origin at the corner of the visible frame, 18 points
// from both edges; the centre corner centres it.
QPointF previewOrigin(PreviewCorner corner, QSizeF panel, const QRectF& visibleFrame);
// Where the stack sits in the panel: against the corner's edges.
Qt::Alignment stackAlignment(PreviewCorner corner);
// How far each older card steps away from the corner.
QPointF stackStep(PreviewCorner corner, PreviewStack stack);

struct CardPlacement {
    qreal scale = 1;  // about the card's centre
    QPointF offset;

    friend bool operator==(const CardPlacement&, const CardPlacement&) = default;
};
// A card at `depth` (0 for the newest shot).
CardPlacement cardPlacement(PreviewCorner corner, PreviewStack stack, int depth);
// How far a leaving card slides sideways, towards its side of the screen.
qreal leavingSlide(PreviewCorner corner);

// A pinned panel's size: the shot fitted into 560 × 420 points, never enlarged.
QSize pinSize(QSizeF image);
// A pinned panel's top-left corner: below and right of the pointer, each of the
// `pinnedBefore` panels moving it 26 points further (starting over after six),
// kept 24 points inside the right and bottom edges of the visible frame. With no
// screen it stays at the origin.
QPointF pinOrigin(QPointF pointer, QSizeF panel, const std::optional<QRectF>& visibleFrame, int pinnedBefore);

// The capture bar: centred on the visible frame, its bottom 92 points above the frame's bottom.
QPointF captureBarOrigin(QSizeF panel, const QRectF& visibleFrame);

// Where the scrolling capture bar stands, and whether it has to stand over
// the captured region.
struct ScrollingBarPlacement {
    QPointF origin;
    // No room anywhere outside the region: the bar lies over it, against its
    // bottom edge, and the capture must leave the bar's part out of its frames.
    bool coversRegion = false;

    friend bool operator==(const ScrollingBarPlacement&, const ScrollingBarPlacement&) = default;
};

// The scrolling capture bar outside the captured region (desktop points), 16
// points away from it: right of it, else left, else below, else above. Beside
// the region it is vertically centred on it, below or above horizontally
// centred on it, and kept 24 points inside the visible frame, the top and left
// edges winning when the frame is too small. Only when the visible frame has
// no room does it stand on the rest of the display (over a desktop panel);
// only when the display has none either does it cover the region.
ScrollingBarPlacement scrollingBarPlacement(const QRectF& region, QSizeF panel, const QRectF& visibleFrame,
                                            const QRectF& display);
// Where that placement puts the bar's top-left corner.
QPointF scrollingBarOrigin(const QRectF& region, QSizeF panel, const QRectF& visibleFrame, const QRectF& display);

// "1 frame", else "<n> frames".
QString frameCountText(int frames);

}  // namespace ShotPanelGeometry
