/*
 * Paints the states of a thumbnail into a given frame: the picture, a failure symbol or loading
 * dots. The functions keep no state, and those that change the painter's settings restore them
 * before returning.
 */
#include "ui/thumbnail_painting.h"

#include <QIcon>
#include <QPainter>

namespace ThumbnailPainting {
namespace {

constexpr int kSymbolSize = 16;
constexpr int kDotSize = 5;
constexpr int kDotGap = 3;

}  // namespace

QColor hairline() { return QColor(255, 255, 255, 26); }
QColor dim() { return QColor(255, 255, 255, 115); }

void drawPicture(QPainter& painter, const QRect& frame, const QImage& picture, bool fill) {
    if (picture.isNull() || frame.isEmpty()) return;
    // A 400×200 picture in a 100×100 frame becomes 200×100 when filling and 100×50 when fitting.
    // No clip is set here, so a filling picture spills over the frame unless the caller has set
    // one.
    const QSize size = picture.size().scaled(frame.size(), fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(frame.center());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(target, picture);
    painter.restore();
}

void drawFailureSymbol(QPainter& painter, const QRect& frame, bool isVideo) {
    QRect symbol(0, 0, kSymbolSize, kSymbolSize);
    symbol.moveCenter(frame.center());
    const QIcon icon = QIcon::fromTheme(isVideo ? QStringLiteral("video-x-generic") : QStringLiteral("image-missing"));
    // The icon theme may lack the name; a struck-through rounded box, the same for movies and
    // photos, then takes its place.
    if (!icon.isNull()) {
        icon.paint(&painter, symbol);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(dim(), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(symbol.adjusted(1, 3, -1, -3), 2, 2);
    painter.drawLine(symbol.topLeft() + QPoint(1, 1), symbol.bottomRight() - QPoint(1, 1));
    painter.restore();
}

void drawLoadingDots(QPainter& painter, const QRect& frame) {
    // The row is 3 × 5 + 2 × 3 = 21 wide, so it starts 10 left of the centre, and each dot begins
    // 8 after the previous one.
    const int width = 3 * kDotSize + 2 * kDotGap;
    QPoint origin = frame.center() - QPoint(width / 2, kDotSize / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dim());
    for (int dot = 0; dot < 3; ++dot) {
        painter.drawEllipse(QRect(origin, QSize(kDotSize, kDotSize)));
        origin.rx() += kDotSize + kDotGap;
    }
    painter.restore();
}

}  // namespace ThumbnailPainting
