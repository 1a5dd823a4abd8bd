/*
 * Fills a rounded plate and lets QLabel write the text over it.
 */
#include "ui/controls/plate_label.h"

#include "ui/painting/glass_painter.h"
#include "ui/painting/ink.h"
#include "ui/painting/palette.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

PlateLabel::PlateLabel(const Plate& plate, QWidget* parent) : QLabel(parent), plate_(plate) {
    setContentsMargins(plate.padding);
    recolour();
}

void PlateLabel::paintEvent(QPaintEvent* event) {
    {
        // This painter must end with its block, because QLabel opens its own on the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // With radius 0, a plate of 60 by 20 gets 10, half its shorter side.
        const double radius = plate_.radius > 0 ? plate_.radius : std::min(box.width(), box.height()) / 2;
        painter.fillPath(GlassPainter::roundedPath(box, radius), plate_.fill);
    }
    QLabel::paintEvent(event);
}

void PlateLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) recolour();
}

void PlateLabel::recolour() { setInk(this, plate_.ink.resolved(Palette::colorSchemeOf(this))); }
