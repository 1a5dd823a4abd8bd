/*
 * Composes a round badge off screen, a translucent accent disc with a tinted symbol centred on it,
 * and returns it as a pixmap.
 */
#include "ui/sheets/sheet_badge.h"

#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>
#include <QWidget>

QPixmap sheetBadge(const QWidget* widget, const QString& symbol, int side, int glyph) {
    const double ratio = widget->devicePixelRatioF();
    // Allocated in device pixels, so side 34 at ratio 2 gives 68; once the ratio is set, the
    // drawing below works in logical units.
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor disc = Palette::accent();
    disc.setAlphaF(0.18f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0, 0, side, side));
    const QPixmap mark = SymbolIcons::tinted(symbol, QSize(glyph, glyph), Palette::accentInk(widget, disc), ratio);
    painter.drawPixmap(QPointF((side - glyph) / 2.0, (side - glyph) / 2.0), mark);
    return pixmap;
}
