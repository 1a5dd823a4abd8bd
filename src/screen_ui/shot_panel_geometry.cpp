/*
 * Computes positions, sizes and scales for the screenshot panels from the arguments alone, with no
 * stored state. The preview functions switch on the corner, with bottom right as the fallback
 * after each switch. The scrolling bar is the one search: outsideRegion() tries the sides of the
 * region within a given frame, and scrollingBarPlacement() runs it on the visible frame, then on
 * the display, before settling for a place over the region.
 */
#include "screen_ui/shot_panel_geometry.h"

#include <algorithm>
#include <cmath>

namespace ShotPanelGeometry {

namespace {

constexpr qreal kPreviewMargin = 18;
constexpr qreal kPinMaxWidth = 560;
constexpr qreal kPinMaxHeight = 420;
constexpr qreal kPinGap = 20;
constexpr qreal kPinCascade = 26;
constexpr int kPinCascadeLength = 6;
constexpr qreal kEdgeInset = 24;
constexpr qreal kCaptureBarLift = 92;
constexpr qreal kScrollingGap = 16;

}  // namespace

QPointF previewOrigin(PreviewCorner corner, QSizeF panel, const QRectF& vf) {
    const qreal left = vf.left() + kPreviewMargin;
    // QRectF's right() is exactly left plus width, without the one-unit shortfall of QRect, so the
    // margins need no correction.
    const qreal right = vf.right() - panel.width() - kPreviewMargin;
    const qreal top = vf.top() + kPreviewMargin;
    const qreal bottom = vf.bottom() - panel.height() - kPreviewMargin;
    switch (corner) {
    case PreviewCorner::bottomLeft: return {left, bottom};
    case PreviewCorner::topRight: return {right, top};
    case PreviewCorner::topLeft: return {left, top};
    case PreviewCorner::centre:
        return {vf.center().x() - panel.width() / 2, vf.center().y() - panel.height() / 2};
    case PreviewCorner::bottomRight: break;
    }
    return {right, bottom};
}

Qt::Alignment stackAlignment(PreviewCorner corner) {
    switch (corner) {
    case PreviewCorner::bottomLeft: return Qt::AlignBottom | Qt::AlignLeft;
    case PreviewCorner::topRight: return Qt::AlignTop | Qt::AlignRight;
    case PreviewCorner::topLeft: return Qt::AlignTop | Qt::AlignLeft;
    case PreviewCorner::centre: return Qt::AlignCenter;
    case PreviewCorner::bottomRight: break;
    }
    return Qt::AlignBottom | Qt::AlignRight;
}

QPointF stackStep(PreviewCorner corner, PreviewStack stack) {
    // A pile moves straight up by 3 points per card, whatever the corner.
    if (stack == PreviewStack::piled) return {0, -3};
    switch (corner) {
    case PreviewCorner::bottomLeft: return {9, -9};
    case PreviewCorner::topRight: return {-9, 9};
    case PreviewCorner::topLeft: return {9, 9};
    case PreviewCorner::centre: return {0, -11};
    case PreviewCorner::bottomRight: break;
    }
    return {-9, -9};
}

// Piled cards stop shrinking at depth 2 but keep stepping: depth 3 gives scale 0.97 and offset (0,
// -9). In other stacks both grow with depth: depth 3 at the bottom right gives 0.88 and (-27,
// -27). That scale has no lower limit and reaches 0 at depth 25, so depth has to stay small.
CardPlacement cardPlacement(PreviewCorner corner, PreviewStack stack, int depth) {
    const qreal scale = stack == PreviewStack::piled ? 1 - std::min(depth, 2) * 0.015 : 1 - depth * 0.04;
    return {scale, stackStep(corner, stack) * depth};
}

qreal leavingSlide(PreviewCorner corner) {
    switch (corner) {
    case PreviewCorner::bottomLeft:
    case PreviewCorner::topLeft: return -40;
    case PreviewCorner::centre: return 0;
    case PreviewCorner::bottomRight:
    case PreviewCorner::topRight: break;
    }
    return 40;
}

// The tighter limit wins. For 1920 × 1080 the width asks for about 0.292 and the height for 0.389,
// so the pin is 560 × 315. Starting from 1 prevents enlargement, and the size checks keep a zero
// side out of the division.
QSize pinSize(QSizeF image) {
    qreal scale = 1;
    if (image.width() > 1) scale = std::min(scale, kPinMaxWidth / image.width());
    if (image.height() > 1) scale = std::min(scale, kPinMaxHeight / image.height());
    return {static_cast<int>(std::round(image.width() * scale)), static_cast<int>(std::round(image.height() * scale))};
}

QPointF pinOrigin(QPointF pointer, QSizeF panel, const std::optional<QRectF>& vf, int pinnedBefore) {
    if (!vf) return {0, 0};
    // The remainder restarts the cascade: with 7 panels already pinned, 7 % 6 = 1 gives an offset
    // of 26, the same as with one.
    const qreal offset = (pinnedBefore % kPinCascadeLength) * kPinCascade;
    return {std::min(pointer.x() + kPinGap + offset, vf->right() - panel.width() - kEdgeInset),
            std::min(pointer.y() + kPinGap + offset, vf->bottom() - panel.height() - kEdgeInset)};
}

QPointF captureBarOrigin(QSizeF panel, const QRectF& vf) {
    return {vf.center().x() - panel.width() * 0.5, vf.bottom() - kCaptureBarLift - panel.height()};
}

namespace {

// The value kept within [low, high]; low wins when the range is empty.
qreal keptWithin(qreal value, qreal low, qreal high) { return std::max(std::min(value, high), low); }

// The first side of the region with room for the panel inside `frame`.
std::optional<QPointF> outsideRegion(const QRectF& region, QSizeF panel, const QRectF& frame) {
    // Centred on the region, then pulled into the frame. With a region centre 50 below the frame's
    // top and a panel 300 high, the centred position of -100 becomes 24.
    const qreal besideY = keptWithin(region.center().y() - panel.height() * 0.5, frame.top() + kEdgeInset,
                                     frame.bottom() - panel.height() - kEdgeInset);
    // The side tests ask only for the 16 point gap and the panel itself, not the 24 point inset. A
    // region ending at 1000 with a panel 186 wide needs a frame reaching at least 1202.
    if (region.right() + kScrollingGap + panel.width() <= frame.right()) return QPointF(region.right() + kScrollingGap, besideY);
    if (frame.left() <= region.left() - kScrollingGap - panel.width()) {
        return QPointF(region.left() - kScrollingGap - panel.width(), besideY);
    }
    const qreal acrossX = keptWithin(region.center().x() - panel.width() * 0.5, frame.left() + kEdgeInset,
                                     frame.right() - panel.width() - kEdgeInset);
    if (region.bottom() + kScrollingGap + panel.height() <= frame.bottom()) {
        return QPointF(acrossX, region.bottom() + kScrollingGap);
    }
    if (frame.top() <= region.top() - kScrollingGap - panel.height()) {
        return QPointF(acrossX, region.top() - kScrollingGap - panel.height());
    }
    return std::nullopt;
}

}  // namespace

ScrollingBarPlacement scrollingBarPlacement(const QRectF& region, QSizeF panel, const QRectF& vf,
                                            const QRectF& display) {
    // The order matters: any side free in the visible frame is preferred to a better-ranked side
    // that is free only on the whole display.
    if (const auto origin = outsideRegion(region, panel, vf)) return {*origin, false};
    if (const auto origin = outsideRegion(region, panel, display)) return {*origin, false};
    // Over the region, against the lower of its bottom and the frame's.
    const qreal x = keptWithin(region.center().x() - panel.width() * 0.5, vf.left() + kEdgeInset,
                               vf.right() - panel.width() - kEdgeInset);
    // A region may run past the visible frame, so the higher of the two bottoms counts. With the
    // region ending at 2000, the frame at 1000 and a panel 300 high, y is 676. The outer maximum
    // lets the top inset win in a short frame.
    const qreal y = std::max(std::min(region.bottom(), vf.bottom()) - panel.height() - kEdgeInset, vf.top() + kEdgeInset);
    return {{x, y}, true};
}

QPointF scrollingBarOrigin(const QRectF& region, QSizeF panel, const QRectF& vf, const QRectF& display) {
    return scrollingBarPlacement(region, panel, vf, display).origin;
}

QString frameCountText(int frames) {
    return frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames);
}

}  // namespace ShotPanelGeometry
