#pragma once

#include "platform/desktop/color_scheme.h"
#include "ui/painting/backdrop.h"

#include <QPainter>
#include <QPointF>
#include <QRadialGradient>
#include <QRectF>
#include <QSizeF>

#include <vector>

// The colour pools of a backdrop as glows: each pool is a radial gradient
// from its colour to the same colour fully transparent, centred on the
// pool's unit centre in the painted area (not clamped: a centre beyond an
// edge lies outside), reaching `reach` × the pool's radius in points whatever
// the area's size. On the dark sheet glows are added one by one, in pool
// order, onto what lies beneath (the components add and stop at full
// intensity), so two equal pools give two glows. On the light sheet added
// light would be lost in its white: there each glow is laid over what lies
// beneath, so its colour tints the sheet.
namespace GlowPainter {

// How far a pool of radius 1 reaches on a backdrop tile of the settings
// screen and in the window's backdrop.
inline constexpr double kTileReach = 62;
inline constexpr double kWindowReach = 900;
// The strength of each glow, in the window and on its tile alike: at full
// strength a backdrop's pools add up to white on the dark sheet.
inline constexpr double kGlowOpacity = 0.34;

struct Glow {
    QPointF centre;  // in points from the area's top left corner
    double radius;   // in points, where the colour has faded to nothing
};

Glow place(const ColourPool& pool, const QSizeF& area, double reach);
// One glow per pool, in pool order.
std::vector<Glow> glows(const std::vector<ColourPool>& pools, const QSizeF& area, double reach);
QRadialGradient gradient(const ColourPool& pool, const QRectF& area, double reach);
// How a glow meets what lies beneath on the sheet of `scheme`: plus on the
// dark sheet, source-over on the light one.
QPainter::CompositionMode blendMode(ColorScheme scheme);
// Paints the glows of `pools` over `area` in the blend of `scheme`; the
// painter's opacity applies to each.
void paint(QPainter& painter, const std::vector<ColourPool>& pools, const QRectF& area, double reach,
           ColorScheme scheme);

}  // namespace GlowPainter
