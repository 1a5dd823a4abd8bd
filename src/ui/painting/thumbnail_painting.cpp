/*
 * Paints what a thumbnail can show, its background, picture, failure symbol or busy dots, into the
 * caller's painter. The functions keep nothing between calls and don't call each other, so the
 * caller chooses which to run and in what order.
 */
#include "ui/painting/thumbnail_painting.h"

#include "core/cover_placement.h"
#include "ui/painting/palette.h"
#include "ui/controls/thinking_dots.h"

#include <QIcon>
#include <QPainter>

namespace ThumbnailPainting {
namespace {

constexpr int kSymbolSize = 16;
constexpr double kDotSize = 5;
constexpr double kDotGap = 3;

}  // namespace

void drawPlaceholder(QPainter& painter, const QRect& frame, ColorScheme scheme) {
    painter.fillRect(frame, Palette::hairline().resolved(scheme));
}

void drawPicture(QPainter& painter, const QRect& frame, const QImage& picture, bool fill) {
    // Nothing is drawn for a null picture or an empty frame, so whatever was painted there before
    // stays visible.
    if (picture.isNull() || frame.isEmpty()) return;
    QRectF target;
    if (fill) {
        target = coverRect(picture.size(), frame);
    } else {
        // A 400 by 200 picture in a 100 by 100 frame becomes 100 by 50, with 25 left free above
        // and below. The centre is taken from a QRectF because QRect::center() rounds to whole
        // pixels.
        target.setSize(QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatio));
        target.moveCenter(QRectF(frame).center());
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(target, picture);
    painter.restore();
}

void drawFailureSymbol(QPainter& painter, const QRect& frame, bool isVideo, ColorScheme scheme) {
    QRect symbol(0, 0, kSymbolSize, kSymbolSize);
    symbol.moveCenter(frame.center());
    // A theme without the named icon gives a null icon, and the struck-out box below is drawn
    // instead, the same for movies and photos.
    const QIcon icon = QIcon::fromTheme(isVideo ? QStringLiteral("video-x-generic") : QStringLiteral("image-missing"));
    if (!icon.isNull()) {
        icon.paint(&painter, symbol);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::dim().resolved(scheme), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The insets turn the 16 px square into a box 14 wide and 10 high.
    painter.drawRoundedRect(symbol.adjusted(1, 3, -1, -3), 2, 2);
    painter.drawLine(symbol.topLeft() + QPoint(1, 1), symbol.bottomRight() - QPoint(1, 1));
    painter.restore();
}

void drawBusyDots(QPainter& painter, const QRect& frame, double phase) {
    ThinkingDots::paint(painter, QRectF(frame).center(), kDotSize, kDotGap, Palette::accent(), phase);
}

}  // namespace ThumbnailPainting
