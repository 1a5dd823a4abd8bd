/*
 * Draws translucent rounded shapes in two steps: a fill in the scheme's material colour, then a
 * hairline over its rim. The public paint functions differ in radius and hairline width and share
 * one helper, which saves and restores the painter so the caller's pen, brush and hints survive.
 */
#include "ui/painting/glass_painter.h"

#include "ui/painting/palette.h"

#include <QPainter>

#include <algorithm>

namespace {

// A stroke of the given width lying wholly inside the shape.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, double width, const QColor& color) {
    // A pen is centred on its path, so half the stroke would fall outside. For a width of 0.5 the
    // path moves in by 0.25 and the radius shrinks by as much, which keeps both curves concentric.
    const double inset = width / 2;
    const QRectF inner = rect.adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(GlassPainter::roundedPath(inner, std::max(radius - inset, 0.0)));
}

void paintGlass(QPainter& painter, const QRectF& rect, double radius, double hairlineWidth, ColorScheme scheme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(GlassPainter::roundedPath(rect, radius), GlassPainter::materialColor(scheme));
    strokeInside(painter, rect, radius, hairlineWidth, Palette::hairline().resolved(scheme));
    painter.restore();
}

}  // namespace

namespace GlassPainter {

QColor materialColor(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor::fromRgbF(0.16f, 0.16f, 0.17f, 0.55f)
                                       : QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.62f);
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    // At most half the shorter side: a 100 by 20 rectangle asked for radius 32 gets 10, the same
    // as a capsule.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    return path;
}

QPainterPath capsulePath(const QRectF& rect) { return roundedPath(rect, std::min(rect.width(), rect.height()) / 2); }

void paintCapsule(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
    paintGlass(painter, rect, std::min(rect.width(), rect.height()) / 2, 0.5, scheme);
}

void paintPanel(QPainter& painter, const QRectF& rect, double radius, ColorScheme scheme) {
    paintGlass(painter, rect, radius, 0.5, scheme);
}

void paintNav(QPainter& painter, const QRectF& rect, ColorScheme scheme) {
    paintGlass(painter, rect, kNavRadius, 0.8, scheme);
}

}  // namespace GlassPainter
