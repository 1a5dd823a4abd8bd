/*
 * Paints a fixed square: a rounded wash of the accent at 16 percent, then the symbol centred on
 * it, with both colours taken from the palette anew at each paint.
 */
#include "updates/sheets/update_icon_tile.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/palette.h"
#include "ui/painting/symbol_icons.h"

#include <QPainter>

UpdateIconTile::UpdateIconTile(Measures measures, QWidget* parent) : QWidget(parent), measures_(measures) {
    setFixedSize(measures.side, measures.side);
}

void UpdateIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = Palette::accent();
    wash.setAlphaF(0.16f);
    painter.fillPath(GlassPainter::roundedPath(QRectF(rect()), measures_.corner), wash);
    const int box = SymbolIcons::glyphBox(measures_.symbol);
    // The ink is chosen against the wash it lies on, and the pixmap is made for this screen's
    // pixel ratio.
    const QPixmap iris =
        SymbolIcons::tinted(QStringLiteral("camera.aperture"), QSize(box, box), Palette::accentInk(this, wash),
                            devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - box) / 2.0, (height() - box) / 2.0), iris);
}
