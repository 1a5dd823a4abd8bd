/*
 * Turns colour pools, given in units of the area, into radial gradients and fills the area with
 * them one after another. Both glows() and gradient() rely on place(), so listed and painted glows
 * have the same centres and radii.
 */
#include "ui/painting/glow_painter.h"

#include <QPainter>

namespace GlowPainter {

// In an area of 800 by 600, a centre of (0.5, 0.25) lands on (400, 150); a radius of 0.5 with a
// reach of 900 gives 450.
Glow place(const ColourPool& pool, const QSizeF& area, double reach) {
    return Glow{QPointF(pool.centre.x() * area.width(), pool.centre.y() * area.height()), pool.radius * reach};
}

std::vector<Glow> glows(const std::vector<ColourPool>& pools, const QSizeF& area, double reach) {
    std::vector<Glow> placed;
    placed.reserve(pools.size());
    for (const ColourPool& pool : pools) placed.push_back(place(pool, area, reach));
    return placed;
}

QRadialGradient gradient(const ColourPool& pool, const QRectF& area, double reach) {
    const Glow glow = place(pool, area.size(), reach);
    QRadialGradient gradient(area.topLeft() + glow.centre, glow.radius);
    QColor clear = pool.color;
    clear.setAlphaF(0.0f);
    gradient.setColorAt(0.0, pool.color);
    gradient.setColorAt(1.0, clear);
    return gradient;
}

QPainter::CompositionMode blendMode(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QPainter::CompositionMode_Plus : QPainter::CompositionMode_SourceOver;
}

void paint(QPainter& painter, const std::vector<ColourPool>& pools, const QRectF& area, double reach,
           ColorScheme scheme) {
    painter.save();
    painter.setCompositionMode(blendMode(scheme));
    // Past its radius a gradient carries on with its transparent end colour, so filling the whole
    // area changes nothing there.
    for (const ColourPool& pool : pools) painter.fillRect(area, gradient(pool, area, reach));
    painter.restore();
}

}  // namespace GlowPainter
