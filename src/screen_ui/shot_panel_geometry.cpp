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

PreviewCorner previewCorner(const QString& raw) { return previewCornerFromRaw(raw).value_or(PreviewCorner::bottomRight); }

PreviewStack previewStack(const QString& raw) {
    return raw == QLatin1String("piled") ? PreviewStack::piled : PreviewStack::fanned;
}

QPointF previewOrigin(PreviewCorner corner, QSizeF panel, const QRectF& vf) {
    const qreal left = vf.left() + kPreviewMargin;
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

QSize pinSize(QSizeF image) {
    qreal scale = 1;
    if (image.width() > 1) scale = std::min(scale, kPinMaxWidth / image.width());
    if (image.height() > 1) scale = std::min(scale, kPinMaxHeight / image.height());
    return {static_cast<int>(std::round(image.width() * scale)), static_cast<int>(std::round(image.height() * scale))};
}

QPointF pinOrigin(QPointF pointer, QSizeF panel, const std::optional<QRectF>& vf, int pinnedBefore) {
    if (!vf) return {0, 0};
    const qreal offset = (pinnedBefore % kPinCascadeLength) * kPinCascade;
    return {std::min(pointer.x() + kPinGap + offset, vf->right() - panel.width() - kEdgeInset),
            std::min(pointer.y() + kPinGap + offset, vf->bottom() - panel.height() - kEdgeInset)};
}

QPointF captureBarOrigin(QSizeF panel, const QRectF& vf) {
    return {vf.center().x() - panel.width() * 0.5, vf.bottom() - kCaptureBarLift - panel.height()};
}

QPointF scrollingBarOrigin(const QRectF& region, QSizeF panel, const QRectF& vf) {
    qreal x = vf.center().x() - panel.width() * 0.5;
    if (region.right() + kScrollingGap + panel.width() <= vf.right()) {
        x = region.right() + kScrollingGap;
    } else if (vf.left() <= region.left() - kScrollingGap - panel.width()) {
        x = region.left() - kScrollingGap - panel.width();
    }
    qreal y = region.center().y() - panel.height() * 0.5;
    y = std::min(y, vf.bottom() - panel.height() - kEdgeInset);
    y = std::max(y, vf.top() + kEdgeInset);  // the top edge wins on a short frame
    return {x, y};
}

QString frameCountText(int frames) {
    return frames == 1 ? QStringLiteral("1 frame") : QStringLiteral("%1 frames").arg(frames);
}

}  // namespace ShotPanelGeometry
