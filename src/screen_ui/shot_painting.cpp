/*
 * Holds the drawing helpers for buttons and the two image steps behind a card's picture: filled()
 * crops a shot to an exact pixel size and blurred() softens the result. The painter helpers save
 * and restore the painter, so a caller's pen, brush and font survive. Both image helpers hand back
 * premultiplied ARGB.
 */
#include "screen_ui/shot_painting.h"

#include "core/cover_placement.h"
#include "imaging/codecs/bgra_image.h"
#include "ui/painting/fonts.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace ShotPainting {

QFont font(double pointSize, QFont::Weight weight) { return pixelFont(QFont(), pointSize, weight); }

void circleButton(QPainter& painter, const QRectF& rect, const QString& symbol, double glyphPoints,
                  const QColor& glyph, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(rect);
    const int box = SymbolIcons::glyphBox(glyphPoints);
    // The glyph is rendered at the device's pixel density and drawn into a box measured in logical
    // units, which keeps it sharp on scaled screens.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = SymbolIcons::tinted(symbol, QSize(box, box), glyph, ratio);
    const QRectF target(rect.center().x() - box / 2.0, rect.center().y() - box / 2.0, box, box);
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.restore();
}

void capsuleButton(QPainter& painter, const QRectF& rect, const QString& title, const QFont& font,
                   const QColor& text, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const qreal radius = rect.height() / 2;
    painter.drawRoundedRect(rect, radius, radius);
    painter.setFont(font);
    painter.setPen(text);
    painter.drawText(rect, Qt::AlignCenter, title);
    painter.restore();
}

QImage filled(const QImage& picture, QSize size) {
    // A missing picture or empty size yields black of at least 1 × 1, so callers get an image they
    // can paint.
    if (picture.isNull() || size.isEmpty()) {
        QImage blank(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::black);
        return blank;
    }
    return coverCrop(picture, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage blurred(const QImage& picture, double radius) {
    QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.isNull() || radius <= 0) return source;
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    const cv::Mat in = Codecs::constMatView(source);
    // `out` is a view of result's pixels with matching size and type, so the blur lands in the
    // image returned below. The zero kernel size lets OpenCV derive it from sigma: a radius of 10
    // gives a sigma of 5.
    cv::Mat out = Codecs::matView(result);
    // A blur "radius" reaches about two standard deviations.
    cv::GaussianBlur(in, out, cv::Size(0, 0), radius / 2.0, radius / 2.0, cv::BORDER_REPLICATE);
    return result;
}

}  // namespace ShotPainting
